#include "platform/DisplaySession.h"

#include <gtest/gtest.h>

using markora::platform::chooseDisplaySession;
using markora::platform::DisplayEnvironment;
using markora::platform::DisplaySession;
using markora::platform::xwaylandFallbackMessage;

TEST(DisplaySession, PicksNativeWaylandOnlyWithLayerShellInThisBuild) {
    struct Case {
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
        DisplayEnvironment env{c.wayland, c.x, c.layerShell, c.built, QString::fromLatin1(c.forced)};
        EXPECT_EQ(chooseDisplaySession(env), c.expected)
            << "wayland=" << c.wayland << " x=" << c.x << " layerShell=" << c.layerShell
            << " built=" << c.built << " forced=" << c.forced;
    }
}

TEST(DisplaySession, SaysWhyOnlyWhenAWaylandSessionRunsThroughXwayland) {
    DisplayEnvironment gnome{true, true, false, true, {}};
    EXPECT_TRUE(xwaylandFallbackMessage(gnome, DisplaySession::xwayland).contains("layer shell"));
    DisplayEnvironment forced{true, true, true, true, QStringLiteral("xcb")};
    EXPECT_TRUE(xwaylandFallbackMessage(forced, DisplaySession::xwayland)
                    .contains("QT_QPA_PLATFORM=xcb"));
    EXPECT_TRUE(xwaylandFallbackMessage(gnome, DisplaySession::x11).isEmpty());
    EXPECT_TRUE(xwaylandFallbackMessage(gnome, DisplaySession::waylandLayerShell).isEmpty());
}
