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

class XSession;

// The outputs a session has unless told otherwise: two side by side. Markora's toolbar
// opens at the top of the first.
inline const QRect firstOutput(0, 0, 960, 720);
inline const QRect secondOutput(960, 0, 960, 720);
inline const QRect toolbarBand(0, 0, 960, 80);
// Outputs wide enough for the whole toolbar (about 970 points), for where its place is checked:
// on narrower ones the compositor cuts it rather than moving it.
inline const std::vector<QRect> wideOutputs{QRect(0, 0, 1280, 720), QRect(1280, 0, 1280, 720)};
// An output without the band the toolbar may take.
inline QRect belowToolbar(const QRect& output) {
    return output.adjusted(0, toolbarBand.height(), 0, 0);
}

// The compositors a session can run. Their suites are labelled apart ("wayland" for sway,
// "kde" for KWin, "gnome" for GNOME Shell) so that each desktop's can run alone.
enum class Compositor { sway, kwin, gnome };

// A private Wayland desktop for one end-to-end test, with outputs laid out as asked, a
// private configuration, and the input and screen tools the tests drive it with.
//  - sway, headless (pixman renderer): a virtual pointer of ours, a virtual keyboard held
//    open for the whole session (keys typed with wtype are lost without one) and grim for
//    pixels. sway refuses to run as root, so as root it runs as the unprivileged user 65534
//    with a runtime folder of its own that root can reach.
//  - KWin: pointer and keys through org_kde_kwin_fake_input (our markora_fake_input),
//    admitted by a desktop entry naming its own path. Its session bus is the private one.
//    KWin 5 runs on its virtual backend and gives pixels through org.kde.KWin.ScreenShot2
//    (markora_kwin_screenshot, admitted the same way). KWin 6 runs nested on a private Xvfb,
//    each output a window there placed where the output lies in KWin's layout, and the X
//    server gives the pixels.
//  - GNOME Shell, headless with one virtual monitor (the first output asked for), private
//    session and system buses, PipeWire: pointer, keys and pixels through one Mutter
//    remote-desktop session with a screen-cast stream of the monitor (markora_mutter_input).
//    Markora runs there through Xwayland.
// Everything it starts is stopped by process id.
class WaylandSession {
public:
    struct Options {
        Compositor compositor = Compositor::sway;
        // KWin lays equal outputs side by side: all must have the first's size.
        std::vector<QRect> outputs{firstOutput, secondOutput};
        // sway: PipeWire, xdg-desktop-portal-wlr and the portal front end on the private bus,
        // for programs that capture the screen through the Screenshot portal. (KWin always
        // has its desktop's portals.)
        bool portals = false;
    };

    WaylandSession();
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // Starts the compositor and the input tools; on failure `error()` says why.
    bool start(const Options& options);
    bool start();
    QString error() const { return m_error; }
    // Whether start() failed because the compositor cannot run on this machine at all (not
    // installed, or refused by the system), the one reason a suite may skip.
    bool compositorUnavailable() const { return m_compositorUnavailable; }
    // How KWin composites, once it has begun to ("gl2", "qpainter"); empty elsewhere. KWin
    // takes screenshots for its portal only when it composites with OpenGL, which needs a
    // GPU render node from KWin 6 on.
    QString kwinCompositingType();
    Compositor compositor() const { return m_compositor; }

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
    enum class Button { left, right, middle };
    bool click(QPoint position, Button button);
    // Turns the wheel at `position`: down by `notches` when positive, up when negative.
    bool scroll(QPoint position, int notches);
    // Press at `from`, move in `steps` straight steps to `to`, release.
    bool drag(QPoint from, QPoint to, int steps = 12);
    // Keys in wtype's words, e.g. {"-M", "ctrl", "z", "-m", "ctrl"}; on KWin the same words
    // (-M/-m modifier, -P/-p key, -k key, -s pause, plain text) go through fake input.
    bool typeKeys(const QStringList& wtypeArguments);
    // A key held down until releaseKey(), e.g. "space".
    bool holdKey(const QString& name);
    bool releaseKey(const QString& name);

    // The whole layout as the compositor shows it, the pointer moved off it first.
    QImage grabScreen();

    QString logOf(const QString& name) const;

private:
    bool startCompositor(const Options& options);
    bool startGnomeShell(const Options& options);
    bool findGnomeXwayland(pid_t shell);
    bool startPipeWire();
    bool leaveOverview();
    bool startGnomePortals();
    bool startPortal(const QString& program, const QString& busName, const QString& logName,
                     const std::map<QString, QString>& extraEnvironment = {});
    bool startKWin(const Options& options);
    bool startKWinHost(const Options& options);
    bool placeKWinOutputs(const Options& options);
    bool startKdePortals();
    bool startWlrPortals();
    bool busNameOwned(const QString& name);
    bool sendKey(const QString& name, bool pressed);
    bool typeKWinKeys(const QStringList& wtypeArguments);
    // A desktop entry that lets KWin serve `program` the restricted `interfaces`.
    void admitToKWin(const QString& program, const QString& key, const QString& interfaces);
    bool arrangeOutputs(const Options& options);
    bool startPointer();
    bool startKeyboard();
    bool startXwayland();
    bool sendPointerCommand(const QByteArray& command);
    bool arriveAt(QPoint position);
    QString pathFor(const QString& name) const;
    // A desktop entry `name`.desktop in the session's data folder, with `fields` after its
    // type.
    void writeDesktopEntry(const QString& name, const QString& fields) const;
    void installMarkora();
    // In a kept session folder: the last picture of the screen, as screen.png, or why a
    // picture could not be taken, in grab.log.
    void keepLastPicture(const QByteArray& png, int status, const QByteArray& errors) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    // The session bus of everything started here.
    PrivateBus m_bus;
    // GNOME Shell's system bus, with nothing on it: the shell only needs to reach one.
    std::unique_ptr<PrivateBus> m_systemBus;
    QString m_error;
    bool m_compositorUnavailable = false;
    Compositor m_compositor = Compositor::sway;
    // KWin's major version: Plasma 6 sessions set more of the environment.
    int m_kwinMajorVersion = 0;
    // The X server KWin 6 shows its outputs on, one window each.
    std::unique_ptr<XSession> m_kwinHost;
    ChildProcess* m_heldKeyboard = nullptr;
    QString m_waylandDisplay;
    QString m_xwaylandDisplay;
    QString m_xauthority;
    QString m_swaySocket;
    std::vector<QRect> m_outputRects;
    int m_pointerInput = -1;
    int m_pointerAcknowledged = 0;
    ChildProcess* m_pointer = nullptr;
    // Stopped in reverse order of starting: clients before the compositor.
    std::vector<std::unique_ptr<ChildProcess>> m_children;
};

} // namespace markora::testing
