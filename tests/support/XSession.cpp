/*
 * Runs a private X display for one end-to-end test: start() opens a private session bus, starts
 * Xvfb and reads back its display number, then optionally starts openbox, a compositing manager
 * and RANDR virtual monitors, polling for each before going on. Every program goes through
 * launch() or run() with environment(), which points DISPLAY, HOME, the XDG folders and the bus
 * into the session's temporary folder. DISPLAY and the bus address stay empty until start() has
 * set them. Each launched ChildProcess is kept in m_children until the destructor stops them
 * newest first.
 */
#include "XSession.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#ifndef MARKORA_EXECUTABLE
#error "MARKORA_EXECUTABLE must name the application under test"
#endif

namespace markora::testing {
namespace {

// Tells whether any client owns _NET_WM_CM_S0, the selection a compositing manager for screen 0
// claims. An unreachable display or a failed atom lookup counts as no compositor.
bool compositorOwnsSelection(const QString& display) {
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    // xcb_connect hands back a connection object even when it fails, and that object must still be
    // disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const char name[] = "_NET_WM_CM_S0";
    auto* atomReply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    bool owned = false;
    if (atomReply) {
        auto* ownerReply = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atomReply->atom), nullptr);
        // A null reply, meaning the request failed, counts as unowned, as does XCB_NONE.
        owned = ownerReply && ownerReply->owner != XCB_NONE;
        // Both replies are allocated by xcb for the caller to free; free(nullptr) does nothing.
        free(ownerReply);
        free(atomReply);
    }
    xcb_disconnect(connection);
    return owned;
}

} // namespace

XSession::XSession()
    : m_dir(std::make_unique<QTemporaryDir>()) {
    // To look into a failure afterwards: the server's, the compositor's and the programs' logs.
    if (qEnvironmentVariableIsSet("MARKORA_KEEP_TEST_SESSIONS")) {
        // Kept folders are printed so a failed run's logs can be found afterwards.
        m_dir->setAutoRemove(false);
        std::fprintf(stderr, "X session kept in %s\n", qPrintable(m_dir->path()));
    }
    for (const auto* sub : {"home", "config", "data", "cache", "runtime"})
        QDir(m_dir->path()).mkpath(QString::fromLatin1(sub));
    // XDG_RUNTIME_DIR must be owner-only (0700) under the XDG base directory rules.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

XSession::~XSession() {
    // Newest first: clients go before the compositor and window manager, and Xvfb goes last.
    while (!m_children.empty()) {
        m_children.back()->stop();
        m_children.pop_back();
    }
}

QString XSession::pathFor(const QString& name) const {
    return m_dir->filePath(name);
}
QString XSession::configHome() const {
    return pathFor(QStringLiteral("config"));
}
QString XSession::dataHome() const {
    return pathFor(QStringLiteral("data"));
}
QString XSession::runtimeDir() const {
    return pathFor(QStringLiteral("runtime"));
}
QString XSession::stateHome() const {
    return pathFor(QStringLiteral("state"));
}

QString XSession::folder() const {
    return m_dir->path();
}

// Entries from setEnvironment() are applied afterwards, so they can override any default here,
// DISPLAY and QT_QPA_PLATFORM included.
std::map<QString, QString> XSession::environment() const {
    std::map<QString, QString> environment{
        {QStringLiteral("DISPLAY"), m_display},
        {QStringLiteral("HOME"), pathFor(QStringLiteral("home"))},
        {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus ? m_bus->address() : QString()},
        {QStringLiteral("XDG_CACHE_HOME"), pathFor(QStringLiteral("cache"))},
        {QStringLiteral("XDG_CONFIG_HOME"), configHome()},
        {QStringLiteral("XDG_DATA_HOME"), dataHome()},
        {QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir()},
        {QStringLiteral("XDG_STATE_HOME"), stateHome()},
        {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}};
    for (const auto& [name, value] : m_extraEnvironment)
        environment[name] = value;
    return environment;
}

bool XSession::startServer(const Options& options) {
    int fds[2];
    if (::pipe(fds) != 0) {
        m_error = QStringLiteral("pipe() failed");
        return false;
    }
    auto server = std::make_unique<ChildProcess>();
    ChildProcess::Options serverOptions;
    serverOptions.logPath = pathFor(QStringLiteral("xvfb.log"));
    // The write end goes to Xvfb through passFd; -displayfd 3 makes Xvfb write the display number
    // it picked to descriptor 3.
    serverOptions.passFd = fds[1];
    // With the default size this gives "1920x1080x24", a 24-bit screen 0.
    const QString geometry =
        QStringLiteral("%1x%2x24").arg(options.size.width()).arg(options.size.height());
    QStringList arguments{QStringLiteral("-displayfd"), QStringLiteral("3"),
                          QStringLiteral("-screen"),    QStringLiteral("0"),
                          geometry,                     QStringLiteral("+extension"),
                          QStringLiteral("RANDR"),      QStringLiteral("-noreset"),
                          QStringLiteral("-nolisten"),  QStringLiteral("tcp")};
    if (!options.sharedMemory)
        arguments << QStringLiteral("-extension") << QStringLiteral("MIT-SHM");
    const bool started = server->start(QStringLiteral("Xvfb"), arguments, serverOptions);
    ::close(fds[1]);
    if (!started) {
        ::close(fds[0]);
        m_error = QStringLiteral("could not start Xvfb (is the xvfb package installed?)");
        return false;
    }
    // Xvfb writes its display number to its -displayfd descriptor once it listens.
    const QString number =
        QString::fromLatin1(readLine(fds[0], std::chrono::seconds(15)).trimmed());
    ::close(fds[0]);
    // Kept even when no number arrived, so the destructor still stops a server that started but
    // never reported.
    m_children.push_back(std::move(server));
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb reported no display: ") + m_children.back()->log();
        return false;
    }
    // A reported "1" becomes ":1".
    m_display = QLatin1Char(':') + number;
    return true;
}

bool XSession::start(const Options& options) {
    m_bus = std::make_unique<PrivateBus>();
    if (m_bus->address().isEmpty()) {
        m_error = m_bus->error();
        return false;
    }
    if (!startServer(options))
        return false;
    // The wait's result is not checked: after at most 10 seconds start() goes on whether or not
    // openbox answered.
    if (options.windowManager) {
        launch(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")},
               QStringLiteral("openbox.log"));
        // openbox announces itself through _NET_SUPPORTING_WM_CHECK on the root window.
        waitUntil(
            [&] {
                QByteArray out;
                run(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, &out);
                // xprop prints "window id" only once the root property has been set.
                return out.contains("window id");
            },
            std::chrono::seconds(10));
    }
    if (options.compositor) {
        // Whole frames: picom 12 repainting only what changed sometimes leaves a window
        // black on Xvfb after one above it went, which no capture could then undo.
        QStringList arguments{QStringLiteral("--backend"), QStringLiteral("xrender"),
                              QStringLiteral("--config"), QStringLiteral("/dev/null"),
                              QStringLiteral("--no-use-damage")};
        if (options.fading)
            arguments << QStringLiteral("--fading");
        // picom 13 refuses a server without MIT-SHM; xcompmgr needs none.
        if (options.sharedMemory)
            launch(QStringLiteral("picom"), arguments, QStringLiteral("picom.log"));
        else
            launch(QStringLiteral("xcompmgr"), {}, QStringLiteral("xcompmgr.log"));
        // Success is judged by the selection owner, not by the process, so a manager that starts
        // but never claims the selection fails start().
        if (!waitUntil([&] { return hasCompositor(); }, std::chrono::seconds(10))) {
            m_error = QStringLiteral("the compositing manager did not start");
            return false;
        }
    }
    // Monitors come last, after any window manager and compositor are up.
    if (!options.monitors.empty() && !setMonitors(options.monitors)) {
        m_error = QStringLiteral("could not set virtual monitors");
        return false;
    }
    return true;
}

bool XSession::hasCompositor() {
    return compositorOwnsSelection(m_display);
}

bool XSession::setMonitors(const std::vector<QRect>& monitors) {
    // Monitors from an earlier call are deleted by name first, so a second call replaces rather
    // than adds.
    for (const auto& name : m_monitorNames)
        run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), name});
    m_monitorNames.clear();
    bool ok = true;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const QRect& r = monitors[i];
        const QString name = QStringLiteral("M%1").arg(i);
        // Physical size in millimetres at 96 dpi, so Qt reports a sensible DPI.
        const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                     .arg(r.width())
                                     .arg(r.width() * 254 / 960)
                                     .arg(r.height())
                                     .arg(r.height() * 254 / 960)
                                     .arg(r.x())
                                     .arg(r.y());
        // The first monitor takes Xvfb's output "screen" and the others take none. ok is combined
        // after the call, so every monitor is still tried after a failure, but the result is
        // false.
        ok = run(QStringLiteral("xrandr"),
                 {QStringLiteral("--setmonitor"), name, geometry,
                  i == 0 ? QStringLiteral("screen") : QStringLiteral("none")}) == 0 &&
             ok;
        // Recorded even when xrandr failed, so the next call tries to delete it as well.
        m_monitorNames.push_back(name);
    }
    return ok;
}

ChildProcess& XSession::launch(const QString& program, const QStringList& arguments,
                               const QString& logName) {
    auto child = std::make_unique<ChildProcess>();
    ChildProcess::Options options;
    options.environment = environment();
    options.logPath = pathFor(logName);
    // The result of start() is not looked at; the child is kept either way, and callers judge it
    // by isRunning() or its log.
    child->start(program, arguments, options);
    m_children.push_back(std::move(child));
    return *m_children.back();
}

bool XSession::startSystemTray(const QRect& where) {
    // The tray program's four arguments are the rectangle's x, y, width and height.
    ChildProcess& tray = launch(QStringLiteral(MARKORA_TEST_TRAY),
                                {QString::number(where.x()), QString::number(where.y()),
                                 QString::number(where.width()), QString::number(where.height())},
                                QStringLiteral("tray.log"));
    // It says "tray" once it owns the selection, so that an icon made after this docks.
    return waitUntil(
               [&] { return !tray.isRunning() || tray.log().contains(QStringLiteral("tray 0x")); },
               std::chrono::seconds(10)) &&
           tray.isRunning();
}

ChildProcess& XSession::launchMarkora(const QStringList& arguments, const QString& logName) {
    return launch(QStringLiteral(MARKORA_EXECUTABLE), arguments, logName);
}

int XSession::run(const QString& program, const QStringList& arguments, QByteArray* output) {
    // Runs synchronously with the current environment(), including any extra entries set so far.
    return runToCompletion(program, arguments, environment(), output);
}

QImage XSession::grabScreen() {
    QByteArray png;
    // ImageMagick's import captures the root window as PNG on standard output. A non-zero exit
    // yields a null image.
    if (run(QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")},
            &png) != 0)
        return {};
    // RGB32 drops any alpha channel, so every capture comes back in one format for pixel
    // comparison.
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

// Blocks the calling thread without processing Qt events. The condition is checked before the
// deadline, so it runs at least once even with a zero timeout, and once more after the last sleep.
// Example: 10 s with the default 25 ms step is about 400 checks.
bool XSession::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                         std::chrono::milliseconds step) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QThread::msleep(static_cast<unsigned long>(step.count()));
    }
}

} // namespace markora::testing
