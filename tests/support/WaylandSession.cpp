#include "WaylandSession.h"

#include "XSession.h"
#include "shared/AppInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#ifndef MARKORA_EXECUTABLE
#error "MARKORA_EXECUTABLE must name the application under test"
#endif
#ifndef MARKORA_VIRTUAL_POINTER
#error "MARKORA_VIRTUAL_POINTER must name the virtual pointer tool"
#endif
// The KWin tools are built only where plasma-wayland-protocols is installed.
#ifndef MARKORA_FAKE_INPUT
#define MARKORA_FAKE_INPUT ""
#endif
#ifndef MARKORA_KWIN_SCREENSHOT
#define MARKORA_KWIN_SCREENSHOT ""
#endif
// The GNOME tool is built only where PipeWire's development files are installed.
#ifndef MARKORA_MUTTER_INPUT
#define MARKORA_MUTTER_INPUT ""
#endif

namespace markora::testing {
namespace {

// The unprivileged user and group the compositor runs as when the tests run as root.
constexpr int compositorId = 65534;

bool runningAsRoot() {
    return ::geteuid() == 0;
}

// Linux key codes of the key names the tests type.
int keyCode(const QString& name) {
    static const std::map<QString, int> named{
        {QStringLiteral("ctrl"), 29},  {QStringLiteral("shift"), 42},
        {QStringLiteral("alt"), 56},   {QStringLiteral("space"), 57},
        {QStringLiteral("Escape"), 1}, {QStringLiteral("Return"), 28}};
    if (const auto it = named.find(name); it != named.end())
        return it->second;
    if (name.size() != 1)
        return -1;
    // The letter keys in their rows of a US keyboard.
    static const QString rows[] = {QStringLiteral("qwertyuiop"), QStringLiteral("asdfghjkl"),
                                   QStringLiteral("zxcvbnm")};
    static const int firstCodes[] = {16, 30, 44};
    for (int row = 0; row < 3; ++row)
        if (const auto at = rows[row].indexOf(name.at(0).toLower()); at >= 0)
            return firstCodes[row] + static_cast<int>(at);
    return -1;
}

// Moves the windows KWin shows its outputs in to where the outputs lie in its layout, once
// there is one for each. KWin makes them in the outputs' order, all at the origin, and
// nothing else has a window on that display.
bool moveOutputWindows(const QString& display, const std::vector<QRect>& outputs) {
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::vector<xcb_window_t> windows;
    if (auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        windows.assign(children, children + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    // Window ids grow in the order the windows were made.
    std::sort(windows.begin(), windows.end());
    bool moved = windows.size() == outputs.size();
    for (std::size_t i = 0; moved && i < windows.size(); ++i) {
        const std::uint32_t position[] = {static_cast<std::uint32_t>(outputs[i].x()),
                                          static_cast<std::uint32_t>(outputs[i].y())};
        xcb_generic_error_t* error = xcb_request_check(
            connection,
            xcb_configure_window_checked(connection, windows[i],
                                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position));
        moved = !error;
        std::free(error);
    }
    xcb_disconnect(connection);
    return moved;
}

} // namespace

WaylandSession::WaylandSession()
    : m_dir(std::make_unique<QTemporaryDir>()) {
    // To look into a failure afterwards: the compositor's log, its configuration, the pictures.
    if (qEnvironmentVariableIsSet("MARKORA_KEEP_TEST_SESSIONS")) {
        m_dir->setAutoRemove(false);
        std::fprintf(stderr, "Wayland session kept in %s\n", qPrintable(m_dir->path()));
    }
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
        {QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland")},
        {QStringLiteral("DISPLAY"), m_xwaylandDisplay}};
    // GNOME offers no layer shell: Markora chooses its own way there, as on a user's desktop.
    if (m_compositor != Compositor::gnome)
        env[QStringLiteral("QT_QPA_PLATFORM")] = QStringLiteral("wayland");
    if (!m_xauthority.isEmpty())
        env[QStringLiteral("XAUTHORITY")] = m_xauthority;
    // What each desktop tells its programs about itself.
    if (m_compositor == Compositor::kwin) {
        env[QStringLiteral("XDG_CURRENT_DESKTOP")] = QStringLiteral("KDE");
        // Plasma 6 tells its programs which Plasma they run on, and KWin 6 finds the desktop
        // entries that admit our tools through Plasma's application menu.
        if (m_kwinMajorVersion >= 6) {
            env[QStringLiteral("KDE_SESSION_VERSION")] = QString::number(m_kwinMajorVersion);
            env[QStringLiteral("XDG_MENU_PREFIX")] = QStringLiteral("plasma-");
        }
    } else if (m_compositor == Compositor::gnome)
        env[QStringLiteral("XDG_CURRENT_DESKTOP")] = QStringLiteral("GNOME");
    else
        env[QStringLiteral("SWAYSOCK")] = m_swaySocket;
    if (m_systemBus)
        env[QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS")] = m_systemBus->address();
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
    m_compositor = options.compositor;
    installMarkora();
    if (m_compositor == Compositor::kwin)
        return startKWin(options) && startPointer() && startKdePortals();
    if (m_compositor == Compositor::gnome)
        return startGnomeShell(options) && startPipeWire() && startPointer() && leaveOverview() &&
               startGnomePortals();
    return startCompositor(options) && arrangeOutputs(options) && startPointer() &&
           startKeyboard() && startXwayland() && (!options.portals || startWlrPortals());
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
    processOptions.environment = {{QStringLiteral("XDG_RUNTIME_DIR"), swayRuntime},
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
    if (m_compositor != Compositor::sway) {
        m_error = QStringLiteral("only sway plugs in outputs while it runs");
        return false;
    }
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
    if (m_compositor == Compositor::kwin) {
        // KWin's virtual backend names its outputs Virtual-0, Virtual-1, … in layout order.
        std::map<QString, QRect> result;
        for (std::size_t i = 0; i < m_outputRects.size(); ++i)
            result[QStringLiteral("Virtual-%1").arg(i)] = m_outputRects[i];
        return result;
    }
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
    if (m_compositor != Compositor::sway)
        return {};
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
    const bool started =
        m_compositor == Compositor::kwin
            ? pointer->start(QStringLiteral(MARKORA_FAKE_INPUT), {}, processOptions)
        : m_compositor == Compositor::gnome
            ? pointer->start(QStringLiteral(MARKORA_MUTTER_INPUT), {}, processOptions)
            : pointer->start(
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
    // Mutter's remote desktop takes motion relative to a screen-cast stream, which must
    // have started first.
    if (m_compositor == Compositor::gnome &&
        !XSession::waitUntil(
            [&] {
                return !m_pointer->isRunning() ||
                       m_pointer->log().startsWith(QStringLiteral("ready"));
            },
            std::chrono::seconds(30))) {
        m_error = QStringLiteral("Mutter's remote desktop did not start: ") + m_pointer->log();
        return false;
    }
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
    return click(position, Button::left);
}

bool WaylandSession::click(QPoint position, Button button) {
    if (!arriveAt(position))
        return false;
    if (m_compositor == Compositor::gnome) {
        // Mutter's input takes a button by its Linux code, pressed (1) and released (0).
        const QByteArray code = button == Button::left    ? "272"
                                : button == Button::right ? "273"
                                                          : "274";
        return sendPointerCommand("button " + code + " 1") &&
               sendPointerCommand("button " + code + " 0");
    }
    const char* name = button == Button::left    ? "left"
                       : button == Button::right ? "right"
                                                 : "middle";
    return sendPointerCommand(QByteArray("click ") + name);
}

bool WaylandSession::scroll(QPoint position, int notches) {
    return arriveAt(position) && sendPointerCommand("wheel " + QByteArray::number(notches));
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
    if (m_compositor != Compositor::sway)
        return typeKWinKeys(wtypeArguments);
    // A fresh wtype keyboard sends its keymap first; keys sent at once can arrive under the
    // held keyboard's keymap (or not at all), so its keymap takes effect before the keys.
    return run(QStringLiteral("wtype"),
               QStringList{QStringLiteral("-s"), QStringLiteral("300")} + wtypeArguments) == 0;
}

QString WaylandSession::kwinCompositingType() {
    if (m_compositor != Compositor::kwin)
        return {};
    QString type;
    const bool known = XSession::waitUntil(
        [&] {
            QByteArray reply;
            if (run(QStringLiteral("dbus-send"),
                    {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                     QStringLiteral("--dest=org.kde.KWin"), QStringLiteral("/Compositor"),
                     QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                     QStringLiteral("string:org.kde.kwin.Compositing"),
                     QStringLiteral("string:compositingType")},
                    &reply) != 0)
                return false;
            // ... variant string "gl2"
            const QList<QByteArray> quoted = reply.split('"');
            type = quoted.size() >= 2 ? QString::fromLatin1(quoted[1]) : QString();
            return !type.isEmpty() && type != QStringLiteral("none");
        },
        std::chrono::seconds(20), std::chrono::milliseconds(200));
    return known ? type : QString();
}

QImage WaylandSession::grabScreen() {
    QByteArray png;
    if (m_compositor == Compositor::gnome) {
        // The screen-cast stream leaves the cursor out.
        const QString path = pathFor(QStringLiteral("screen.png"));
        QFile::remove(path);
        if (!sendPointerCommand(QStringLiteral("grab %1").arg(path).toLocal8Bit()))
            return {};
        return QImage(path, "PNG").convertToFormat(QImage::Format_RGB32);
    }
    if (m_kwinHost) {
        // KWin gives the X server its cursor apart from the outputs' pictures.
        return m_kwinHost->grabScreen().copy(layout());
    }
    if (m_compositor == Compositor::kwin) {
        // KWin leaves the cursor out of the picture.
        QByteArray errors;
        const int status = runToCompletion(QStringLiteral(MARKORA_KWIN_SCREENSHOT), {},
                                           environment(), &png, std::chrono::seconds(20), &errors);
        if (!m_dir->autoRemove())
            keepLastPicture(png, status, errors);
        if (status != 0)
            return {};
        return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
    }
    const QRect bounds = layout();
    // The software cursor is part of the picture: park it on the last pixel of the layout.
    movePointer(bounds.bottomRight());
    if (run(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-")},
            &png) != 0)
        return {};
    if (!m_dir->autoRemove())
        keepLastPicture(png, 0, {});
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

void WaylandSession::keepLastPicture(const QByteArray& png, int status,
                                     const QByteArray& errors) const {
    if (status == 0) {
        QFile file(pathFor(QStringLiteral("screen.png")));
        if (file.open(QIODevice::WriteOnly))
            file.write(png);
        return;
    }
    QFile log(pathFor(QStringLiteral("grab.log")));
    if (log.open(QIODevice::Append))
        log.write("status " + QByteArray::number(status) + ": " + errors + '\n');
}

bool WaylandSession::holdKey(const QString& name) {
    if (m_compositor != Compositor::sway)
        return sendKey(name, true);
    // Down while this wtype lives. Its new virtual keyboard first sends its keymap; a key
    // sent at once can arrive under the held keyboard's keymap (Space as Escape), so wtype
    // lets its keymap take effect before pressing.
    m_heldKeyboard = &launch(QStringLiteral("wtype"),
                             {QStringLiteral("-s"), QStringLiteral("300"), QStringLiteral("-P"),
                              name, QStringLiteral("-s"), QStringLiteral("600000")},
                             QStringLiteral("held-key.log"));
    return m_heldKeyboard->isRunning();
}

bool WaylandSession::releaseKey(const QString& name) {
    if (m_compositor != Compositor::sway)
        return sendKey(name, false);
    const bool released = typeKeys({QStringLiteral("-p"), name});
    if (m_heldKeyboard)
        m_heldKeyboard->stop();
    m_heldKeyboard = nullptr;
    return released;
}

bool WaylandSession::sendKey(const QString& name, bool pressed) {
    const int code = keyCode(name);
    return code >= 0 && sendPointerCommand(
                            QStringLiteral("key %1 %2").arg(code).arg(pressed ? 1 : 0).toLatin1());
}

bool WaylandSession::typeKWinKeys(const QStringList& words) {
    for (int i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        const bool takesName = word == QLatin1String("-M") || word == QLatin1String("-m") ||
                               word == QLatin1String("-P") || word == QLatin1String("-p") ||
                               word == QLatin1String("-k") || word == QLatin1String("-s");
        if (takesName && i + 1 >= words.size())
            return false;
        bool sent = true;
        if (word == QLatin1String("-M") || word == QLatin1String("-P"))
            sent = sendKey(words[++i], true);
        else if (word == QLatin1String("-m") || word == QLatin1String("-p"))
            sent = sendKey(words[++i], false);
        else if (word == QLatin1String("-k")) {
            const QString& key = words[++i];
            sent = sendKey(key, true) && sendKey(key, false);
        } else if (word == QLatin1String("-s"))
            ++i; // each key is acknowledged once KWin has taken it: no pause needed
        else
            for (const QChar c : word) {
                const QString key(c.toLower());
                const bool shifted = c.isUpper();
                sent = sent && (!shifted || sendKey(QStringLiteral("shift"), true)) &&
                       sendKey(key, true) && sendKey(key, false) &&
                       (!shifted || sendKey(QStringLiteral("shift"), false));
            }
        if (!sent)
            return false;
    }
    return true;
}

bool WaylandSession::busNameOwned(const QString& name) {
    QByteArray reply;
    return run(QStringLiteral("dbus-send"),
               {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.freedesktop.DBus"),
                QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                QStringLiteral("string:") + name},
               &reply) == 0 &&
           reply.contains("boolean true");
}

bool WaylandSession::startPortal(const QString& program, const QString& busName,
                                 const QString& logName,
                                 const std::map<QString, QString>& extraEnvironment) {
    if (!QFileInfo(program).isExecutable()) {
        m_error = program + QStringLiteral(" is not installed");
        return false;
    }
    ChildProcess& portal = launch(program, {}, logName, extraEnvironment);
    if (!XSession::waitUntil([&] { return !portal.isRunning() || busNameOwned(busName); },
                             std::chrono::seconds(30), std::chrono::milliseconds(100)) ||
        !portal.isRunning()) {
        m_error = program + QStringLiteral(" did not start: ") + logOf(logName);
        return false;
    }
    return true;
}

bool WaylandSession::startKdePortals() {
    // The KDE backend saves screenshots in ~/Pictures and fails without it.
    QDir().mkpath(pathFor(QStringLiteral("home/Pictures")));
    return startPortal(QStringLiteral("/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde"),
                       QStringLiteral("org.freedesktop.impl.portal.desktop.kde"),
                       QStringLiteral("portal-kde.log")) &&
           startPortal(QStringLiteral("/usr/libexec/xdg-desktop-portal"),
                       QStringLiteral("org.freedesktop.portal.Desktop"),
                       QStringLiteral("portal.log"));
}

bool WaylandSession::startWlrPortals() {
    // The wlroots backend will not start without a PipeWire daemon to offer screen casts
    // through, even when only screenshots are asked of it. grim, which it runs for a
    // screenshot, reads the compositor named in its environment.
    const std::map<QString, QString> sway{{QStringLiteral("XDG_CURRENT_DESKTOP"),
                                           QStringLiteral("sway")}};
    return startPipeWire() &&
           startPortal(QStringLiteral("/usr/libexec/xdg-desktop-portal-wlr"),
                       QStringLiteral("org.freedesktop.impl.portal.desktop.wlr"),
                       QStringLiteral("portal-wlr.log"), sway) &&
           startPortal(QStringLiteral("/usr/libexec/xdg-desktop-portal"),
                       QStringLiteral("org.freedesktop.portal.Desktop"),
                       QStringLiteral("portal.log"), sway);
}

void WaylandSession::writeDesktopEntry(const QString& name, const QString& fields) const {
    const QString folder = pathFor(QStringLiteral("data/applications"));
    QDir().mkpath(folder);
    QFile entry(folder + QLatin1Char('/') + name + QStringLiteral(".desktop"));
    if (entry.open(QIODevice::WriteOnly))
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\n").toUtf8() +
                    fields.toUtf8());
}

void WaylandSession::installMarkora() {
    // As an installed Markora has it: the desktop portals (1.20 and later) find the
    // application's identity by its desktop entry, and refuse a program they cannot place.
    writeDesktopEntry(QLatin1String(markora::appinfo::applicationId),
                      QStringLiteral("Name=Markora\nExec=%1\n").arg(QStringLiteral(MARKORA_EXECUTABLE)));
}

void WaylandSession::admitToKWin(const QString& program, const QString& key,
                                 const QString& interfaces) {
    const QString name = QFileInfo(program).fileName();
    writeDesktopEntry(name, QStringLiteral("Name=%1\nExec=%2\nNoDisplay=true\n%3=%4\n")
                                .arg(name, program, key, interfaces));
}

bool WaylandSession::startKWin(const Options& options) {
    const QString installed = QStringLiteral("/usr/bin/kwin_wayland");
    if (!QFileInfo(installed).isExecutable()) {
        m_compositorUnavailable = true;
        m_error = QStringLiteral("KWin is not installed (kwin-wayland)");
        return false;
    }
    if (QStringLiteral(MARKORA_FAKE_INPUT).isEmpty()) {
        m_error = QStringLiteral("this build has no KWin test tools (plasma-wayland-protocols)");
        return false;
    }
    const QRect first = options.outputs.empty() ? QRect() : options.outputs.front();
    for (std::size_t i = 0; i < options.outputs.size(); ++i)
        if (options.outputs[i] != first.translated(first.width() * static_cast<int>(i), 0)) {
            m_error = QStringLiteral("KWin's virtual outputs are equal and side by side");
            return false;
        }
    if (first.isEmpty()) {
        m_error = QStringLiteral("a Wayland session needs at least one output");
        return false;
    }
    // The installed binary carries a file capability (cap_sys_resource) that a container may
    // refuse to grant, so that it does not start at all; a copy carries none.
    const QString binary = pathFor(QStringLiteral("kwin_wayland"));
    if (!QFile::copy(installed, binary)) {
        m_error = QStringLiteral("cannot copy kwin_wayland");
        return false;
    }
    // Its own library names the major version (KWin needs a display even for --version).
    {
        QFile elf(binary);
        const QByteArray bytes = elf.open(QIODevice::ReadOnly) ? elf.readAll() : QByteArray();
        for (int major = 5; major <= 9; ++major)
            if (bytes.contains("libkwin.so." + QByteArray::number(major)))
                m_kwinMajorVersion = major;
    }
    admitToKWin(QStringLiteral(MARKORA_FAKE_INPUT), QStringLiteral("X-KDE-Wayland-Interfaces"),
                QStringLiteral("org_kde_kwin_fake_input"));
    admitToKWin(QStringLiteral(MARKORA_KWIN_SCREENSHOT),
                QStringLiteral("X-KDE-DBUS-Restricted-Interfaces"),
                QStringLiteral("org.kde.KWin.ScreenShot2"));
    // Only KWin knows the display number it gives Xwayland: a program it starts writes it,
    // with the X authority file, into the runtime folder.
    const QString tellScript = pathFor(QStringLiteral("tell-xwayland.sh"));
    const QString told = pathFor(QStringLiteral("runtime/xwayland"));
    {
        QFile script(tellScript);
        if (!script.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write the Xwayland script");
            return false;
        }
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > "
                                    "'%1.new' && mv '%1.new' '%1'\n")
                         .arg(told)
                         .toUtf8());
    }
    QFile::setPermissions(tellScript, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // KWin 6's virtual backend composites with OpenGL only on a DRM render node; without one
    // (containers, CI) it paints with QPainter, and then neither its screenshot effect nor its
    // screen cast has pixels to give. Nested on an X server, each output is a window there
    // whose pixels the X server gives.
    QStringList backend{QStringLiteral("--virtual")};
    if (m_kwinMajorVersion >= 6) {
        if (!startKWinHost(options))
            return false;
        backend = {QStringLiteral("--x11-display"), m_kwinHost->display()};
    }

    const QString runtime = pathFor(QStringLiteral("runtime"));
    const QString socket = QStringLiteral("wayland-kwin");
    ChildProcess::Options processOptions;
    processOptions.logPath = pathFor(QStringLiteral("kwin.log"));
    processOptions.environment = environment();
    processOptions.environment[QStringLiteral("WAYLAND_DISPLAY")] = QString();
    processOptions.environment[QStringLiteral("DISPLAY")] = QString();
    processOptions.environment[QStringLiteral("QT_QPA_PLATFORM")] = QString();
    if (!m_dir->autoRemove())
        processOptions.environment[QStringLiteral("QT_LOGGING_RULES")] =
            QStringLiteral("kwin_*.debug=true");
    // No wallpaper or panel runs: KWin shows its black background.
    auto kwin = std::make_unique<ChildProcess>();
    const bool started = kwin->start(
        binary,
        backend + QStringList{QStringLiteral("--no-lockscreen"), QStringLiteral("--xwayland"),
                              QStringLiteral("--socket"), socket, QStringLiteral("--width"),
                              QString::number(first.width()), QStringLiteral("--height"),
                              QString::number(first.height()), QStringLiteral("--output-count"),
                              QString::number(options.outputs.size()), tellScript},
        processOptions);
    if (!started) {
        m_compositorUnavailable = true;
        m_error = QStringLiteral("could not start kwin_wayland");
        return false;
    }
    m_children.push_back(std::move(kwin));
    ChildProcess& compositor = *m_children.back();
    const bool ready = XSession::waitUntil(
        [&] {
            QFile f(told);
            if (!compositor.isRunning() || !f.open(QIODevice::ReadOnly))
                return !compositor.isRunning();
            const QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'));
            m_xwaylandDisplay = lines.value(0).trimmed();
            m_xauthority = lines.value(1).trimmed();
            return !m_xwaylandDisplay.isEmpty();
        },
        std::chrono::seconds(60));
    if (!ready || !compositor.isRunning()) {
        // A machine that cannot run it at all (no OpenGL, no software renderer) ends it early.
        m_compositorUnavailable = !compositor.isRunning();
        m_error = QStringLiteral("KWin did not start: ") + compositor.log().right(4000);
        return false;
    }
    m_waylandDisplay = runtime + QLatin1Char('/') + socket;
    m_outputRects = options.outputs;
    return !m_kwinHost || placeKWinOutputs(options);
}

bool WaylandSession::startKWinHost(const Options& options) {
    QRect bounds;
    for (const QRect& output : options.outputs)
        bounds |= output;
    // One row more than the layout, below every output window: the X pointer rests there, so
    // that no window KWin maps or we move comes under it and moves KWin's pointer.
    m_kwinHost = std::make_unique<XSession>();
    XSession::Options host;
    host.size = QSize(bounds.width(), bounds.height() + 1);
    host.compositor = false;
    if (!m_kwinHost->start(host) ||
        m_kwinHost->xdotool({QStringLiteral("mousemove"), QStringLiteral("0"),
                             QString::number(bounds.height())}) != 0) {
        m_error = QStringLiteral("the X server for KWin did not start: ") + m_kwinHost->error();
        return false;
    }
    return true;
}

bool WaylandSession::placeKWinOutputs(const Options& options) {
    const bool placed = XSession::waitUntil(
        [&] { return moveOutputWindows(m_kwinHost->display(), options.outputs); },
        std::chrono::seconds(20), std::chrono::milliseconds(100));
    if (!placed)
        m_error = QStringLiteral("KWin showed no window for each of its %1 outputs")
                      .arg(options.outputs.size());
    return placed;
}

bool WaylandSession::startGnomeShell(const Options& options) {
    const QString program = QStringLiteral("/usr/bin/gnome-shell");
    if (!QFileInfo(program).isExecutable()) {
        m_compositorUnavailable = true;
        m_error = QStringLiteral("GNOME Shell is not installed (gnome-shell)");
        return false;
    }
    if (QStringLiteral(MARKORA_MUTTER_INPUT).isEmpty()) {
        m_error = QStringLiteral("this build has no GNOME test tools (libpipewire-0.3-dev)");
        return false;
    }
    if (options.outputs.size() != 1 || options.outputs.front().topLeft() != QPoint(0, 0)) {
        m_error = QStringLiteral("the GNOME session has one virtual monitor at the origin");
        return false;
    }
    // The shell gives up without a system bus (it asks logind for the session); an empty
    // private one is enough.
    m_systemBus = std::make_unique<PrivateBus>();
    if (m_systemBus->address().isEmpty()) {
        m_error = m_systemBus->error();
        return false;
    }
    // Settings from a key file of our own: no notification banners over the toolbar (the
    // shell greets a root session with one).
    QDir().mkpath(pathFor(QStringLiteral("config/glib-2.0/settings")));
    QFile settings(pathFor(QStringLiteral("config/glib-2.0/settings/keyfile")));
    if (!settings.open(QIODevice::WriteOnly) ||
        settings.write("[org/gnome/desktop/notifications]\nshow-banners=false\n") < 0) {
        m_error = QStringLiteral("cannot write the shell's settings");
        return false;
    }
    settings.close();

    const QRect monitor = options.outputs.front();
    const QString socket = QStringLiteral("wayland-gnome");
    ChildProcess::Options processOptions;
    processOptions.logPath = pathFor(QStringLiteral("gnome-shell.log"));
    processOptions.environment = environment();
    processOptions.environment[QStringLiteral("WAYLAND_DISPLAY")] = QString();
    processOptions.environment[QStringLiteral("DISPLAY")] = QString();
    processOptions.environment[QStringLiteral("QT_QPA_PLATFORM")] = QString();
    processOptions.environment[QStringLiteral("XDG_CURRENT_DESKTOP")] = QStringLiteral("GNOME");
    processOptions.environment[QStringLiteral("GSETTINGS_BACKEND")] = QStringLiteral("keyfile");
    auto shell = std::make_unique<ChildProcess>();
    if (!shell->start(program,
                      {QStringLiteral("--headless"), QStringLiteral("--wayland"),
                       QStringLiteral("--wayland-display"), socket,
                       QStringLiteral("--virtual-monitor"),
                       QStringLiteral("%1x%2").arg(monitor.width()).arg(monitor.height())},
                      processOptions)) {
        m_compositorUnavailable = true;
        m_error = QStringLiteral("could not start gnome-shell");
        return false;
    }
    m_children.push_back(std::move(shell));
    ChildProcess& compositor = *m_children.back();
    const bool ready = XSession::waitUntil(
        [&] {
            return !compositor.isRunning() ||
                   (compositor.log().contains(QStringLiteral("GNOME Shell started")) &&
                    findGnomeXwayland(compositor.pid()));
        },
        std::chrono::seconds(60), std::chrono::milliseconds(100));
    if (!ready || !compositor.isRunning()) {
        // A machine that cannot run it at all (no software renderer) ends it early.
        m_compositorUnavailable = !compositor.isRunning();
        m_error = QStringLiteral("GNOME Shell did not start: ") + compositor.log().right(4000);
        return false;
    }
    m_waylandDisplay = pathFor(QStringLiteral("runtime/")) + socket;
    m_outputRects = options.outputs;
    return true;
}

// Mutter names its Xwayland's display and authority file only to the programs it starts
// through a session manager, which does not run here: they are read off the command line
// of the Xwayland it started.
bool WaylandSession::findGnomeXwayland(pid_t shell) {
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (close < 0 || fields.size() < 2 || fields[1].toInt() != shell ||
            !line.contains("(Xwayland)"))
            continue;
        QFile cmdline(proc.filePath(entry + QStringLiteral("/cmdline")));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> arguments = cmdline.readAll().split('\0');
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            if (arguments[i].startsWith(':'))
                m_xwaylandDisplay = QString::fromLocal8Bit(arguments[i]);
            else if (arguments[i] == "-auth" && i + 1 < arguments.size())
                m_xauthority = QString::fromLocal8Bit(arguments[i + 1]);
        }
        return !m_xwaylandDisplay.isEmpty();
    }
    return false;
}

bool WaylandSession::startPipeWire() {
    // Mutter's screen cast is a PipeWire stream: the daemon and its session manager on the
    // session's runtime folder.
    ChildProcess& daemon = launch(QStringLiteral("pipewire"), {}, QStringLiteral("pipewire.log"));
    const QString socket = pathFor(QStringLiteral("runtime/pipewire-0"));
    if (!XSession::waitUntil([&] { return !daemon.isRunning() || QFileInfo::exists(socket); },
                             std::chrono::seconds(20)) ||
        !daemon.isRunning()) {
        m_error = QStringLiteral("PipeWire did not start: ") + daemon.log();
        return false;
    }
    launch(QStringLiteral("wireplumber"), {}, QStringLiteral("wireplumber.log"));
    return true;
}

bool WaylandSession::leaveOverview() {
    // The shell starts in its overview, which takes the keyboard and hides windows.
    return sendKey(QStringLiteral("Escape"), true) && sendKey(QStringLiteral("Escape"), false);
}

bool WaylandSession::startGnomePortals() {
    // As on a GNOME desktop: the permission store, GNOME's backend (its screenshots come
    // from the shell), then the front end, which finds it by XDG_CURRENT_DESKTOP.
    QDir().mkpath(pathFor(QStringLiteral("home/Pictures")));
    return startPortal(QStringLiteral("/usr/libexec/xdg-permission-store"),
                       QStringLiteral("org.freedesktop.impl.portal.PermissionStore"),
                       QStringLiteral("permission-store.log")) &&
           startPortal(QStringLiteral("/usr/libexec/xdg-desktop-portal-gnome"),
                       QStringLiteral("org.freedesktop.impl.portal.desktop.gnome"),
                       QStringLiteral("portal-gnome.log")) &&
           startPortal(QStringLiteral("/usr/libexec/xdg-desktop-portal"),
                       QStringLiteral("org.freedesktop.portal.Desktop"),
                       QStringLiteral("portal.log"));
}

} // namespace markora::testing
