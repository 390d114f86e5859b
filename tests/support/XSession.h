#pragma once

#include "ChildProcess.h"
#include "PrivateBus.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace markora::testing {

// A private X display for one end-to-end test: Xvfb on a free display number with RANDR,
// optionally a compositing manager, a window manager and virtual monitors, plus private
// home, configuration, data, cache and runtime folders and a private session bus for the
// application. Everything it starts is
// stopped by process id when it goes away.
class XSession {
public:
    struct Options {
        QSize size{1920, 1080};
        bool compositor = true;
        bool fading = false;         // the compositor fades windows in and out
        bool windowManager = false;  // openbox
        std::vector<QRect> monitors; // empty: the whole screen is one monitor
        bool sharedMemory = true;    // the server offers MIT-SHM
    };

    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts the display and its companions; on failure `error()` says why.
    bool start(const Options& options);
    QString error() const { return m_error; }

    QString display() const { return m_display; }
    // DISPLAY and the private XDG folders, for anything started on this display.
    std::map<QString, QString> environment() const;
    // Adds to (or replaces in) that environment for everything started from now on.
    void setEnvironment(const QString& name, const QString& value) { m_extraEnvironment[name] = value; }
    // A folder of the session's own, for files a test makes.
    QString folder() const;
    QString configHome() const;
    QString dataHome() const;
    QString runtimeDir() const;
    QString stateHome() const;

    // Starts the application under test; its output is kept in the session's folder.
    ChildProcess& launchMarkora(const QStringList& arguments = {},
                                const QString& logName = QStringLiteral("markora.log"));
    ChildProcess& launch(const QString& program, const QStringList& arguments,
                         const QString& logName);

    // Starts a system tray host filling `where` and waits until it owns the tray selection;
    // icons dock side by side from its left edge, each as tall as the tray.
    bool startSystemTray(const QRect& where);

    // Runs a tool (xdotool, xrandr, ...) against this display; returns its exit code.
    int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);
    int xdotool(const QStringList& arguments) { return run(QStringLiteral("xdotool"), arguments); }

    // The whole screen as the compositor shows it.
    QImage grabScreen();

    // Sets the monitors as RANDR virtual monitors, replacing any set before.
    bool setMonitors(const std::vector<QRect>& monitors);

    bool hasCompositor();

    static bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                          std::chrono::milliseconds step = std::chrono::milliseconds(25));

private:
    bool startServer(const Options& options);
    QString pathFor(const QString& name) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    // The session bus of everything started here.
    std::unique_ptr<PrivateBus> m_bus;
    QString m_display;
    QString m_error;
    std::vector<QString> m_monitorNames;
    std::map<QString, QString> m_extraEnvironment;
    // Stopped in reverse order of starting: clients before the server.
    std::vector<std::unique_ptr<ChildProcess>> m_children;
};

} // namespace markora::testing
