// The overlay on sway: the scenarios every Wayland desktop shares, and what only sway shows
// (an output plugged in, the capture menu's place, the window tree, the keyboard's way back,
// the settings window).
#include "DesktopScenarios.h"
#include "DesktopTest.h"
#include "OverlayScreen.h"
#include "WaylandSession.h"
#include "XSession.h"

#include <gtest/gtest.h>

#ifndef MARKORA_TEST_WINDOW
#error "MARKORA_TEST_WINDOW must name the test window program"
#endif

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

// Headless sway with two outputs side by side, Markora native through layer shell, and an
// X11 window of ours underneath through sway's Xwayland.
class Sway : public Desktop {
public:
    QString name() const override { return QStringLiteral("sway"); }
    WaylandSession::Options sessionOptions() const override { return {}; }
    ChildProcess& launchWindowUnderneath(WaylandSession& session) const override {
        return launchXwaylandTestWindow(session, QStringLiteral(MARKORA_TEST_WINDOW));
    }
    bool runsNatively() const override { return true; }
};

const Sway sway;

INSTANTIATE_TEST_SUITE_P(Sway, DesktopScenarios, ::testing::Values(&sway), howMarkoraRuns);

class WaylandOverlay : public DesktopTest {
protected:
    WaylandOverlay()
        : DesktopTest(sway) {}

    // Every toplevel window sway manages, by application id or X11 class.
    QByteArray managedWindows() {
        QByteArray tree;
        session.swaymsg({QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")},
                        &tree);
        return tree;
    }
};

// The overlay and the toolbar are layer surfaces, which the compositor keeps out of its
// window tree.
TEST_F(WaylandOverlay, OverlayAndToolbarStayOutOfTheWindowTree) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    // A stroke drawn is the sign the overlay is there too.
    ASSERT_TRUE(strokeUntilDrawn(belowToolbar(firstOutput))) << app.log().toStdString();
    const QByteArray tree = managedWindows();
    EXPECT_FALSE(tree.contains("Markora Overlay") || tree.contains("Markora Toolbar"))
        << tree.toStdString();
}

TEST_F(WaylandOverlay, AnOutputPluggedInWhileAnnotatingIsDrawnOnToo) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    const QRect thirdOutput(1920, 0, 960, 720);
    ASSERT_TRUE(session.addOutput(thirdOutput)) << session.error().toStdString();

    // The new output gets an overlay of its own once Qt has seen the screen: strokes are
    // repeated until one shows.
    EXPECT_TRUE(XSession::waitUntil(
        [&] { return strokeAcross(thirdOutput) && redIn(thirdOutput) > 200; }, 20s, 500ms))
        << app.log().toStdString();
    ASSERT_TRUE(strokeAcross(firstOutput));
    EXPECT_TRUE(eventuallyRed(belowToolbar(firstOutput), 200)) << app.log().toStdString();
}

// The toolbar's capture menu is a popup of a layer surface: it shows below the toolbar.
TEST_F(WaylandOverlay, ToolbarCaptureMenuShowsBelowTheToolbar) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    const QRgb wallpaper = qRgb(0x20, 0x40, 0x60);
    // The toolbar's right end along its row; the capture button is 70 points in from it
    // (12-point inset, the clear button 32 wide, a 10-point gap, half the capture button).
    const QImage before = session.grabScreen();
    const int rowY = 24;
    int right = -1;
    for (int x = firstOutput.right(); x >= 0 && right < 0; --x)
        if (before.pixel(x, rowY) != wallpaper)
            right = x;
    ASSERT_GT(right, 100);
    const QPoint capture(right - (12 + 32 + 10 + 16), rowY);
    const QRect belowButton(capture.x() - 10, 70, 60, 40);
    const auto menuPixels = [&] {
        const QImage screen = session.grabScreen();
        int count = 0;
        for (int y = belowButton.top(); y <= belowButton.bottom(); ++y)
            for (int x = belowButton.left(); x <= belowButton.right(); ++x)
                count += screen.pixel(x, y) != wallpaper;
        return count;
    };
    ASSERT_EQ(menuPixels(), 0);
    ASSERT_TRUE(session.click(capture));
    EXPECT_TRUE(XSession::waitUntil([&] { return menuPixels() > 1000; }, 20s))
        << app.log().toStdString();
    EXPECT_TRUE(app.isRunning()) << app.log().toStdString();
}

class WaylandOverlayOverWindow : public WaylandOverlay {
protected:
    void SetUp() override {
        WaylandOverlay::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            openWindowUnderneath();
    }
};

// The overlay holds on to the keyboard while Space is held, so a press let through does not
// take it to the window underneath: one hold lets every press through, of every button and
// the wheel, until it is released. The overlay gets the keyboard from a stroke first: sway
// 1.10 to 1.12 take it from an on-demand layer surface whenever they rearrange the layers.
TEST_F(WaylandOverlayOverWindow, HeldSpaceLetsEveryPressThroughUntilReleased) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    ASSERT_TRUE(strokeUntilDrawn(topStrip(firstOutput))) << app.log().toStdString();
    ASSERT_TRUE(session.holdKey(QStringLiteral("space")));
    EXPECT_TRUE(clickUntilOneReachesTheWindow())
        << window->log().toStdString() << app.log().toStdString();
    expectOtherButtonsAndTheWheelReach(target);
    ASSERT_TRUE(session.releaseKey(QStringLiteral("space")));

    expectThePenTakesPressesAgain(app);
}

// A stroke gives the overlay the keyboard (a press on it is the one way every sway hands it
// over, see above); switching annotating off hands it back, so the next key reaches the window
// that had it.
TEST_F(WaylandOverlayOverWindow, KeyboardReturnsToTheWindowWhenAnnotatingEnds) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    const auto lastFocus = [&] {
        const QString log = window->log().trimmed();
        return log.mid(log.lastIndexOf(QStringLiteral("focus")));
    };
    ASSERT_TRUE(XSession::waitUntil(
        [&] { return strokeAcross(firstOutput) && lastFocus() == QStringLiteral("focus out"); },
        20s, 500ms))
        << window->log().toStdString() << app.log().toStdString();
    session.launchMarkora({QStringLiteral("--off")}, QStringLiteral("off.log"));
    // The toolbar going away is the sign annotating has ended.
    ASSERT_TRUE(XSession::waitUntil([&] { return redIn(toolbarBand) == 0; }, 20s))
        << app.log().toStdString();
    ASSERT_TRUE(XSession::waitUntil([&] { return lastFocus() == QStringLiteral("focus in"); }, 20s))
        << window->log().toStdString();
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            session.typeKeys({QStringLiteral("x")});
            return window->log().contains(QStringLiteral("key down 0x78"));
        },
        20s, 1s))
        << window->log().toStdString();
}

// The settings window is an ordinary window on Wayland: sway manages it and gives it the
// keyboard, while the overlay stays a layer surface.
TEST_F(WaylandOverlay, SettingsOpenAsAWindowThatTakesTheKeyboard) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    session.launchMarkora({QStringLiteral("--settings")}, QStringLiteral("second.log"));
    EXPECT_TRUE(XSession::waitUntil(
        [&] { return session.focusedWindow() == QStringLiteral("Markora Settings"); }, 20s))
        << managedWindows().toStdString() << app.log().toStdString();
}

} // namespace
