#pragma once

#include "ChildProcess.h"
#include "PrivateBus.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace markora::testing {

// The outputs a session has unless told otherwise: two side by side. Markora's toolbar
// opens at the top of the first.
inline const QRect firstOutput(0, 0, 960, 720);
inline const QRect secondOutput(960, 0, 960, 720);
inline const QRect toolbarBand(0, 0, 960, 80);

// A private Wayland desktop for one end-to-end test: headless sway (pixman renderer) with
// outputs laid out as asked, a private configuration, and the input and screen tools the
// tests drive it with: a virtual pointer of ours, a virtual keyboard held open for the whole
// session (keys typed with wtype are lost without one) and grim for pixels. sway refuses to
// run as root, so as root it runs as the unprivileged user 65534 with a runtime folder of
// its own that root can reach. Everything it starts is stopped by process id.
class WaylandSession {
public:
    struct Options {
        std::vector<QRect> outputs{firstOutput, secondOutput};
    };

    WaylandSession();
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // Starts the compositor and the input tools; on failure `error()` says why.
    bool start(const Options& options);
    bool start();
    QString error() const { return m_error; }

    // WAYLAND_DISPLAY, sway's IPC socket and private XDG folders, for anything started on
    // this desktop. DISPLAY names its Xwayland server.
    std::map<QString, QString> environment() const;
    QString waylandDisplay() const { return m_waylandDisplay; }
    QString xwaylandDisplay() const { return m_xwaylandDisplay; }
    QRect layout() const;

    ChildProcess& launchMarkora(const QStringList& arguments = {},
                                const QString& logName = QStringLiteral("markora.log"));
    // A second invocation of Markora on this desktop, run to completion: its exit code.
    int runMarkora(const QStringList& arguments, QByteArray* output = nullptr);
    ChildProcess& launch(const QString& program, const QStringList& arguments,
                         const QString& logName,
                         const std::map<QString, QString>& extraEnvironment = {});

    int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);
    int swaymsg(const QStringList& arguments, QByteArray* output = nullptr);
    // Plugs in one more output at `where`, as a monitor connected while the session runs;
    // the pointer then reaches the grown layout.
    bool addOutput(const QRect& where);
    // The name (title) of the window sway gives the keyboard to; empty when none has it.
    QString focusedWindow();
    // Names and layout rectangles of the active outputs, as sway reports them.
    std::map<QString, QRect> outputs();

    // Pointer input in layout coordinates; each returns once the compositor has taken it.
    bool movePointer(QPoint position);
    bool pressButton();
    bool releaseButton();
    bool click(QPoint position);
    // Press at `from`, move in `steps` straight steps to `to`, release.
    bool drag(QPoint from, QPoint to, int steps = 12);
    // Keys through wtype, e.g. {"-M", "ctrl", "z", "-m", "ctrl"}.
    bool typeKeys(const QStringList& wtypeArguments);

    // The whole layout as the compositor shows it, the pointer moved off it first.
    QImage grabScreen();

    QString logOf(const QString& name) const;

private:
    bool startCompositor(const Options& options);
    bool arrangeOutputs(const Options& options);
    bool startPointer();
    bool startKeyboard();
    bool startXwayland();
    bool sendPointerCommand(const QByteArray& command);
    bool arriveAt(QPoint position);
    QString pathFor(const QString& name) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    // The session bus of everything started here.
    PrivateBus m_bus;
    QString m_error;
    QString m_waylandDisplay;
    QString m_xwaylandDisplay;
    QString m_swaySocket;
    std::vector<QRect> m_outputRects;
    int m_pointerInput = -1;
    int m_pointerAcknowledged = 0;
    ChildProcess* m_pointer = nullptr;
    // Stopped in reverse order of starting: clients before the compositor.
    std::vector<std::unique_ptr<ChildProcess>> m_children;
};

} // namespace markora::testing
