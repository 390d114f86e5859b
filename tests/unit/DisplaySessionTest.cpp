/*
 * Checks two pure decisions: which display path the application takes, and which Wayland role each
 * kind of its windows gets. chooseDisplaySession reads a DisplayEnvironment whose five fields are
 * given in order: Wayland present, X present, layer shell offered, layer-shell support built in,
 * and the forced platform name. xwaylandFallbackMessage is then checked to explain itself only
 * when the chosen session is xwayland. The role test builds WaylandWindowTraits through a small
 * lambda and checks waylandWindowRole, where a popup's role follows the role of its parent.
 */
#include "platform/DisplaySession.h"
#include "platform/WaylandWindowRole.h"

#include <gtest/gtest.h>

using markora::platform::chooseDisplaySession;
using markora::platform::DisplayEnvironment;
using markora::platform::DisplaySession;
using markora::platform::xwaylandFallbackMessage;

// Native Wayland is expected only when Wayland, layer shell and the build flag all hold and the
// forced name is empty or "wayland". Losing any one of them while X is present falls back to
// xwayland, and a forced "xcb" does the same. Without X, a Wayland session lacking layer shell
// gives none.
TEST(DisplaySession, PicksNativeWaylandOnlyWithLayerShellInThisBuild) {
    struct Case {
        // The field order matches the DisplayEnvironment aggregate initialisation in the loop; the
        // fields are all bools, so swapping two would still compile and would quietly test
        // different cases.
        bool wayland, x, layerShell, built;
        const char* forced;
        DisplaySession expected;
    };
    const Case cases[] = {
        {true, true, true, true, "", DisplaySession::waylandLayerShell},
        {true, false, true, true, "wayland", DisplaySession::waylandLayerShell},
        {true, true, false, true, "", DisplaySession::xwayland},   // GNOME
        {true, true, true, false, "", DisplaySession::xwayland},   // built without it
        {true, true, true, true, "xcb", DisplaySession::xwayland}, // the user asks for X11
        {false, true, false, true, "", DisplaySession::x11},
        {false, true, false, true, "xcb", DisplaySession::x11},
        {true, false, false, true, "", DisplaySession::none},
        {false, false, false, true, "", DisplaySession::none},
    };
    for (const Case& c : cases) {
        // The forced name is kept as a Latin-1 C string so the table can hold plain literals, and
        // it is converted only here.
        DisplayEnvironment env{c.wayland, c.x, c.layerShell, c.built, QString::fromLatin1(c.forced)};
        // The streamed fields name the failing row, since the loop alone would not tell which case
        // broke.
        EXPECT_EQ(chooseDisplaySession(env), c.expected)
            << "wayland=" << c.wayland << " x=" << c.x << " layerShell=" << c.layerShell
            << " built=" << c.built << " forced=" << c.forced;
    }
}

// Only an xwayland session gets a message, and its wording names the cause: a missing layer shell,
// or QT_QPA_PLATFORM=xcb when the user forced it. The same environment gives an empty message for
// x11 and for native Wayland.
TEST(DisplaySession, SaysWhyOnlyWhenAWaylandSessionRunsThroughXwayland) {
    DisplayEnvironment gnome{true, true, false, true, {}};
    EXPECT_TRUE(xwaylandFallbackMessage(gnome, DisplaySession::xwayland).contains("layer shell"));
    DisplayEnvironment forced{true, true, true, true, QStringLiteral("xcb")};
    EXPECT_TRUE(xwaylandFallbackMessage(forced, DisplaySession::xwayland)
                    .contains("QT_QPA_PLATFORM=xcb"));
    EXPECT_TRUE(xwaylandFallbackMessage(gnome, DisplaySession::x11).isEmpty());
    EXPECT_TRUE(xwaylandFallbackMessage(gnome, DisplaySession::waylandLayerShell).isEmpty());
}

// Which Wayland role each kind of window of ours takes.
TEST(WaylandWindowRole, FloatingPanelsAreLayerSurfacesAndEverythingElseAWindow) {
    using markora::platform::WaylandWindowRole;
    using markora::platform::WaylandWindowTraits;
    using R = WaylandWindowRole;
    // Builds traits with defaults for the fields most rows leave alone: the window does not fill
    // its output and has no parent role.
    const auto window = [](Qt::WindowType type, bool frameless, bool onTop, bool fills = false,
                           std::optional<R> parent = std::nullopt) {
        WaylandWindowTraits t;
        t.type = type;
        t.frameless = frameless;
        t.staysOnTop = onTop;
        t.fillsOutput = fills;
        t.parentRole = parent;
        return t;
    };
    struct Row {
        const char* name;
        WaylandWindowTraits traits;
        R expected;
    };
    // Frameless windows that stay on top become layer surfaces, while a window with a frame or not
    // on top is a toplevel, even a dialog over a layer surface. Popups follow their parent: a
    // layer-surface parent gives layerPopup, and a toplevel or popup parent gives popup. A popup
    // under a layerPopup, or with no parent, is hidden.
    const Row rows[] = {
        {"overlay panel", window(Qt::Window, true, true, true), R::layerSurface},
        {"toolbar, toast, banner", window(Qt::Tool, true, true), R::layerSurface},
        {"settings, onboarding", window(Qt::Window, false, false), R::toplevel},
        {"dialog over the toolbar", window(Qt::Dialog, false, false, false, R::layerSurface),
         R::toplevel},
        {"frameless but not on top", window(Qt::Window, true, false), R::toplevel},
        {"menu of the toolbar", window(Qt::Popup, false, false, false, R::layerSurface),
         R::layerPopup},
        {"tooltip of the toolbar", window(Qt::ToolTip, true, true, false, R::layerSurface),
         R::layerPopup},
        {"submenu of the toolbar's menu",
         window(Qt::Popup, false, false, false, R::layerPopup), R::hidden},
        {"menu of the settings window", window(Qt::Popup, false, false, false, R::toplevel),
         R::popup},
        {"submenu", window(Qt::Popup, false, false, false, R::popup), R::popup},
        {"menu of nothing", window(Qt::Popup, false, false), R::hidden},
    };
    for (const Row& row : rows)
        EXPECT_EQ(markora::platform::waylandWindowRole(row.traits), row.expected) << row.name;
}
