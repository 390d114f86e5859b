#include "WaylandSession.h"

#include "XSession.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MARKORA_EXECUTABLE
#error "MARKORA_EXECUTABLE must name the application under test"
#endif
#ifndef MARKORA_VIRTUAL_POINTER
#error "MARKORA_VIRTUAL_POINTER must name the virtual pointer tool"
#endif

namespace markora::testing {
namespace {

// The unprivileged user and group the compositor runs as when the tests run as root.
constexpr int compositorId = 65534;

bool runningAsRoot() {
    return ::geteuid() == 0;
}

} // namespace

WaylandSession::WaylandSession()
    : m_dir(std::make_unique<QTemporaryDir>()) {
    // The compositor's user must be able to pass through to its own folders.
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ExeGroup | QFile::ExeOther);
    for (const auto* sub : {"home", "config", "data", "cache", "runtime", "sway-runtime"})
        QDir(m_dir->path()).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(pathFor(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray swayRuntime = pathFor(QStringLiteral("sway-runtime")).toLocal8Bit();
    ::chmod(swayRuntime.constData(), 0700);
    if (runningAsRoot() && ::chown(swayRuntime.constData(), compositorId, compositorId) != 0)
        m_error = QStringLiteral("cannot hand the compositor's runtime folder to user 65534");
    if (m_bus.address().isEmpty())
        m_error = m_bus.error();
}

WaylandSession::~WaylandSession() {
    if (m_pointerInput >= 0)
        ::close(m_pointerInput);
    while (!m_children.empty()) {
        m_children.back()->stop();
        m_children.pop_back();
    }
}

QString WaylandSession::pathFor(const QString& name) const {
    return m_dir->filePath(name);
}

QString WaylandSession::logOf(const QString& name) const {
    QFile file(pathFor(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

std::map<QString, QString> WaylandSession::environment() const {
    std::map<QString, QString> env{
        {QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay},
        // Clients reach the compositor's socket by absolute path through WAYLAND_DISPLAY;
        // their own runtime folder stays private.
        {QStringLiteral("XDG_RUNTIME_DIR"), pathFor(QStringLiteral("runtime"))},
        {QStringLiteral("HOME"), pathFor(QStringLiteral("home"))},
        {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address()},
        {QStringLiteral("XDG_CACHE_HOME"), pathFor(QStringLiteral("cache"))},
        {QStringLiteral("XDG_CONFIG_HOME"), pathFor(QStringLiteral("config"))},
        {QStringLiteral("XDG_DATA_HOME"), pathFor(QStringLiteral("data"))},
        {QStringLiteral("XDG_STATE_HOME"), pathFor(QStringLiteral("state"))},
        {QStringLiteral("SWAYSOCK"), m_swaySocket},
        {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland")},
        {QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland")},
        {QStringLiteral("DISPLAY"), m_xwaylandDisplay}};
    return env;
}

QRect WaylandSession::layout() const {
    QRect bounds;
    for (const QRect& r : m_outputRects)
        bounds |= r;
    return bounds;
}

bool WaylandSession::start() {
    return start(Options{});
}

bool WaylandSession::start(const Options& options) {
    if (!m_error.isEmpty())
        return false;
    return startCompositor(options) && arrangeOutputs(options) && startPointer() &&
           startKeyboard() && startXwayland();
}

bool WaylandSession::startCompositor(const Options& options) {
    if (options.outputs.empty()) {
        m_error = QStringLiteral("a Wayland session needs at least one output");
        return false;
    }
    const QString configPath = pathFor(QStringLiteral("sway.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the compositor's configuration");
        return false;
    }
    // Xwayland starts on the first X client; no bar, no borders, no wallpaper process.
    config.write("xwayland enable\n"
                 "default_border none\n"
                 "default_floating_border none\n"
                 "focus_follows_mouse no\n"
                 "output * bg #204060 solid_color\n");
    config.close();
    QFile::setPermissions(configPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                          QFile::ReadOther);

    const QString swayRuntime = pathFor(QStringLiteral("sway-runtime"));
    ChildProcess::Options processOptions;
    processOptions.logPath = pathFor(QStringLiteral("sway.log"));
    processOptions.environment = {
        {QStringLiteral("XDG_RUNTIME_DIR"), swayRuntime},
        {QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless")},
        {QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1")},
        {QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman")},
        {QStringLiteral("WLR_HEADLESS_OUTPUTS"), QStringLiteral("1")},
        {QStringLiteral("WAYLAND_DISPLAY"), QString()},
        {QStringLiteral("DISPLAY"), QString()},
        {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address()},
        {QStringLiteral("HOME"), swayRuntime}};
    QString program = QStringLiteral("sway");
    QStringList arguments{QStringLiteral("--config"), configPath};
    if (runningAsRoot()) {
        arguments.prepend(program);
        arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups")} +
                    arguments;
        program = QStringLiteral("setpriv");
    }
    auto sway = std::make_unique<ChildProcess>();
    if (!sway->start(program, arguments, processOptions)) {
        m_error = QStringLiteral("could not start sway (is the sway package installed?)");
        return false;
    }
    m_children.push_back(std::move(sway));
    ChildProcess& compositor = *m_children.back();

    const bool ready = XSession::waitUntil(
        [&] {
            if (!compositor.isRunning())
                return true;
            const QDir dir(swayRuntime);
            const auto sockets = dir.entryList({QStringLiteral("wayland-*")}, QDir::System);
            const auto ipc = dir.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
            for (const QString& name : sockets)
                if (!name.endsWith(QLatin1String(".lock")))
                    m_waylandDisplay = dir.filePath(name);
            if (!ipc.isEmpty())
                m_swaySocket = dir.filePath(ipc.first());
            return !m_waylandDisplay.isEmpty() && !m_swaySocket.isEmpty();
        },
        std::chrono::seconds(30));
    if (!ready || !compositor.isRunning()) {
        m_error = QStringLiteral("sway did not start: ") + compositor.log();
        return false;
    }
    return XSession::waitUntil([&] { return swaymsg({QStringLiteral("-t"),
                                                     QStringLiteral("get_version")}) == 0; },
                               std::chrono::seconds(15)) ||
           (m_error = QStringLiteral("sway does not answer on its IPC socket"), false);
}

bool WaylandSession::arrangeOutputs(const Options& options) {
    // The headless backend starts with HEADLESS-1; each further output is created on demand.
    for (std::size_t i = 1; i < options.outputs.size(); ++i)
        if (swaymsg({QStringLiteral("create_output")}) != 0) {
            m_error = QStringLiteral("sway could not create another headless output");
            return false;
        }
    std::map<QString, QRect> wanted;
    for (std::size_t i = 0; i < options.outputs.size(); ++i) {
        const QRect& r = options.outputs[i];
        const QString name = QStringLiteral("HEADLESS-%1").arg(i + 1);
        wanted[name] = r;
        swaymsg({QStringLiteral("output"), name, QStringLiteral("mode"),
                 QStringLiteral("%1x%2").arg(r.width()).arg(r.height()), QStringLiteral("position"),
                 QString::number(r.x()), QString::number(r.y())});
    }
    if (!XSession::waitUntil([&] { return outputs() == wanted; }, std::chrono::seconds(15))) {
        m_error = QStringLiteral("the outputs did not take their layout");
        return false;
    }
    m_outputRects = options.outputs;
    return true;
}

bool WaylandSession::addOutput(const QRect& where) {
    const std::map<QString, QRect> before = outputs();
    if (swaymsg({QStringLiteral("create_output")}) != 0)
        return false;
    QString name;
    if (!XSession::waitUntil(
            [&] {
                for (const auto& [output, rect] : outputs())
                    if (!before.count(output))
                        name = output;
                return !name.isEmpty();
            },
            std::chrono::seconds(15)))
        return false;
    swaymsg({QStringLiteral("output"), name, QStringLiteral("mode"),
             QStringLiteral("%1x%2").arg(where.width()).arg(where.height()),
             QStringLiteral("position"), QString::number(where.x()), QString::number(where.y())});
    if (!XSession::waitUntil([&] { return outputs()[name] == where; }, std::chrono::seconds(15)))
        return false;
    m_outputRects.push_back(where);
    // The virtual pointer's extent is the layout it was started with: a new one covers the
    // grown layout, and the old one ends with its input.
    ::close(m_pointerInput);
    m_pointerInput = -1;
    m_pointerAcknowledged = 0;
    return startPointer();
}

std::map<QString, QRect> WaylandSession::outputs() {
    QByteArray json;
    if (swaymsg({QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_outputs")},
                &json) != 0)
        return {};
    std::map<QString, QRect> result;
    for (const QJsonValue& value : QJsonDocument::fromJson(json).array()) {
        const QJsonObject output = value.toObject();
        if (!output.value(QStringLiteral("active")).toBool())
            continue;
        const QJsonObject rect = output.value(QStringLiteral("rect")).toObject();
        result[output.value(QStringLiteral("name")).toString()] =
            QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                  rect.value(QStringLiteral("width")).toInt(),
                  rect.value(QStringLiteral("height")).toInt());
    }
    return result;
}

namespace {

QString focusedName(const QJsonObject& node) {
    if (node.value(QStringLiteral("focused")).toBool())
        return node.value(QStringLiteral("name")).toString();
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
            if (QString name = focusedName(child.toObject()); !name.isEmpty())
                return name;
    return {};
}

} // namespace

QString WaylandSession::focusedWindow() {
    QByteArray json;
    if (swaymsg({QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")}, &json) != 0)
        return {};
    return focusedName(QJsonDocument::fromJson(json).object());
}

bool WaylandSession::startPointer() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("pipe() failed");
        return false;
    }
    const QRect bounds = layout();
    auto pointer = std::make_unique<ChildProcess>();
    ChildProcess::Options processOptions;
    processOptions.environment = environment();
    processOptions.logPath = pathFor(QStringLiteral("pointer.log"));
    processOptions.stdinFd = fds[0];
    const bool started = pointer->start(
        QStringLiteral(MARKORA_VIRTUAL_POINTER),
        {QString::number(bounds.right() + 1), QString::number(bounds.bottom() + 1)},
        processOptions);
    ::close(fds[0]);
    if (!started) {
        ::close(fds[1]);
        m_error = QStringLiteral("could not start the virtual pointer");
        return false;
    }
    m_pointerInput = fds[1];
    m_children.push_back(std::move(pointer));
    m_pointer = m_children.back().get();
    if (!movePointer(bounds.center())) {
        m_error = QStringLiteral("the virtual pointer does not answer: ") + m_pointer->log();
        return false;
    }
    return true;
}

bool WaylandSession::sendPointerCommand(const QByteArray& command) {
    if (m_pointerInput < 0)
        return false;
    const QByteArray line = command + '\n';
    if (::write(m_pointerInput, line.constData(), static_cast<size_t>(line.size())) != line.size())
        return false;
    const int expected = ++m_pointerAcknowledged;
    return XSession::waitUntil(
        [&] {
            return m_pointer->log().count(QStringLiteral("ok\n")) >= expected ||
                   !m_pointer->isRunning();
        },
        std::chrono::seconds(10), std::chrono::milliseconds(5)) &&
           m_pointer->isRunning();
}

bool WaylandSession::movePointer(QPoint position) {
    return sendPointerCommand(
        QStringLiteral("move %1 %2").arg(position.x()).arg(position.y()).toLatin1());
}
bool WaylandSession::pressButton() {
    return sendPointerCommand("down");
}
bool WaylandSession::releaseButton() {
    return sendPointerCommand("up");
}
bool WaylandSession::arriveAt(QPoint position) {
    // Xwayland loses the first press after the pointer enters one of its windows unless a
    // motion within the window came between: arrive one pixel off, then step onto the point.
    return movePointer(position + QPoint(position.x() > 0 ? -1 : 1, 0)) && movePointer(position);
}

bool WaylandSession::click(QPoint position) {
    return arriveAt(position) && sendPointerCommand("click");
}

bool WaylandSession::drag(QPoint from, QPoint to, int steps) {
    if (!arriveAt(from) || !pressButton())
        return false;
    for (int i = 1; i <= steps; ++i)
        if (!movePointer(from + (to - from) * i / steps))
            return false;
    return releaseButton();
}

bool WaylandSession::startKeyboard() {
    // wtype sleeping for an hour holds its virtual keyboard open; while one exists the
    // seat keeps a keymap and keys typed by other wtype runs arrive.
    launch(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("3600000")},
           QStringLiteral("keyboard.log"));
    QByteArray seats;
    const bool ready = XSession::waitUntil(
        [&] {
            swaymsg({QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_inputs")},
                    &seats);
            return seats.contains("\"keyboard\"");
        },
        std::chrono::seconds(15));
    if (!ready)
        m_error = QStringLiteral("the held virtual keyboard did not appear: ") +
                  logOf(QStringLiteral("keyboard.log"));
    return ready;
}

bool WaylandSession::startXwayland() {
    // Only the compositor knows the display number it reserved for Xwayland; a command it
    // runs (as its own user) writes it into its runtime folder. Xwayland admits only the
    // compositor's user, so that command also admits ours.
    const QString file = pathFor(QStringLiteral("sway-runtime/xwayland-display"));
    const passwd* user = ::getpwuid(::geteuid());
    const QString admit = user && runningAsRoot()
                              ? QStringLiteral("xhost +si:localuser:%1 && ")
                                    .arg(QString::fromLocal8Bit(user->pw_name))
                              : QString();
    swaymsg({QStringLiteral("exec"),
             admit + QStringLiteral("printenv DISPLAY > $XDG_RUNTIME_DIR/xwayland-display.new && "
                                    "mv $XDG_RUNTIME_DIR/xwayland-display.new "
                                    "$XDG_RUNTIME_DIR/xwayland-display")});
    const bool known = XSession::waitUntil(
        [&] {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                return false;
            m_xwaylandDisplay = QString::fromLatin1(f.readAll().trimmed());
            return !m_xwaylandDisplay.isEmpty();
        },
        std::chrono::seconds(15));
    if (!known)
        m_error = QStringLiteral("sway did not name its Xwayland display");
    return known;
}

ChildProcess& WaylandSession::launch(const QString& program, const QStringList& arguments,
                                     const QString& logName,
                                     const std::map<QString, QString>& extraEnvironment) {
    auto child = std::make_unique<ChildProcess>();
    ChildProcess::Options options;
    options.environment = environment();
    for (const auto& [key, value] : extraEnvironment)
        options.environment[key] = value;
    options.logPath = pathFor(logName);
    child->start(program, arguments, options);
    m_children.push_back(std::move(child));
    return *m_children.back();
}

ChildProcess& WaylandSession::launchMarkora(const QStringList& arguments, const QString& logName) {
    return launch(QStringLiteral(MARKORA_EXECUTABLE), arguments, logName);
}

int WaylandSession::runMarkora(const QStringList& arguments, QByteArray* output) {
    return run(QStringLiteral(MARKORA_EXECUTABLE), arguments, output);
}

int WaylandSession::run(const QString& program, const QStringList& arguments,
                        QByteArray* output) {
    return runToCompletion(program, arguments, environment(), output);
}

int WaylandSession::swaymsg(const QStringList& arguments, QByteArray* output) {
    QByteArray ignored;
    return runToCompletion(QStringLiteral("swaymsg"),
                           QStringList{QStringLiteral("-s"), m_swaySocket} + arguments,
                           environment(), output ? output : &ignored);
}

bool WaylandSession::typeKeys(const QStringList& wtypeArguments) {
    // A fresh wtype keyboard sends its keymap first; keys sent at once can arrive under the
    // held keyboard's keymap (or not at all), so its keymap takes effect before the keys.
    return run(QStringLiteral("wtype"),
               QStringList{QStringLiteral("-s"), QStringLiteral("300")} + wtypeArguments) == 0;
}

QImage WaylandSession::grabScreen() {
    const QRect bounds = layout();
    // The software cursor is part of the picture: park it on the last pixel of the layout.
    movePointer(bounds.bottomRight());
    QByteArray png;
    if (run(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-")},
            &png) != 0)
        return {};
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

} // namespace markora::testing
