#include "OverlayScreen.h"
#include "WaylandDesktopTest.h"
#include "WaylandSession.h"
#include "XSession.h"

#include <gtest/gtest.h>

#ifndef MARKORA_TEST_WINDOW
#error "MARKORA_TEST_WINDOW must name the test window program"
#endif

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

class WaylandOverlay : public WaylandDesktopTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.start()) << session.error().toStdString();
    }

    // Every toplevel window sway manages, by application id or X11 class.
    QByteArray managedWindows() {
        QByteArray tree;
        session.swaymsg({QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")},
                        &tree);
        return tree;
    }
};

TEST_F(WaylandOverlay, PenDrawsOnBothOutputsThroughLayerSurfaces) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    EXPECT_EQ(redIn(belowToolbar(firstOutput)), 0);
    EXPECT_EQ(redIn(belowToolbar(secondOutput)), 0);

    ASSERT_TRUE(strokeAcross(firstOutput));
    EXPECT_TRUE(eventuallyRed(belowToolbar(firstOutput), 200)) << app.log().toStdString();
    ASSERT_TRUE(strokeAcross(secondOutput));
    EXPECT_TRUE(eventuallyRed(belowToolbar(secondOutput), 200)) << app.log().toStdString();

    // The overlay and the toolbar are layer surfaces, which the compositor keeps out of its
    // window tree.
    const QByteArray tree = managedWindows();
    EXPECT_FALSE(tree.contains("Markora Overlay") || tree.contains("Markora Toolbar"))
        << tree.toStdString();
    EXPECT_FALSE(app.log().contains(QStringLiteral("Xwayland"))) << app.log().toStdString();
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

// The client underneath is an X11 window through sway's Xwayland: it reports the presses
// it receives.
class WaylandOverlayOverWindow : public WaylandOverlay {
protected:
    void SetUp() override {
        WaylandOverlay::SetUp();
        window = &session.launch(QStringLiteral(MARKORA_TEST_WINDOW),
                                 {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("960"),
                                  QStringLiteral("720")},
                                 QStringLiteral("window.log"));
        ASSERT_TRUE(XSession::waitUntil(
            [&] { return window->log().contains(QStringLiteral("mapped")); }, 20s))
            << window->log().toStdString();
        // sway lays the window out over the first output; a click shows it gets presses.
        // Mapped is not yet laid out (sway 1.10 configures the window after it maps), so the
        // click is repeated until one lands.
        ASSERT_TRUE(XSession::waitUntil(
            [&] {
                session.click(firstOutput.center());
                return presses() > 0;
            },
            20s, 500ms))
            << window->log().toStdString();
    }

    qsizetype presses() const { return window->log().count(QStringLiteral("press")); }

    ChildProcess* window = nullptr;
};

TEST_F(WaylandOverlayOverWindow, PenDragNeverReachesTheWindowUnderneath) {
    const qsizetype pressesBefore = presses();
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    ASSERT_TRUE(strokeAcross(firstOutput));
    EXPECT_TRUE(eventuallyRed(belowToolbar(firstOutput), 200)) << app.log().toStdString();
    // The stroke showing is the sign its presses are over: none reached the window.
    EXPECT_EQ(presses(), pressesBefore) << window->log().toStdString();
}

TEST_F(WaylandOverlayOverWindow, CursorToolClickReachesTheWindowUnderneath) {
    const qsizetype pressesBefore = presses();
    ChildProcess& app = startMarkora(QStringLiteral("cursor"));
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            session.click(firstOutput.center() + QPoint(0, 150));
            return presses() > pressesBefore;
        },
        20s, 500ms))
        << window->log().toStdString() << app.log().toStdString();
}

TEST_F(WaylandOverlayOverWindow, CursorToolPassesRightAndMiddleClicksAndTheWheel) {
    ChildProcess& app = startMarkora(QStringLiteral("cursor"));
    expectOtherButtonsAndTheWheelReach(*window, firstOutput.center() + QPoint(0, 150));
    EXPECT_TRUE(app.isRunning()) << app.log().toStdString();
}

TEST_F(WaylandOverlayOverWindow, HeldSpacePassesRightAndMiddleClicksAndTheWheel) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    ASSERT_TRUE(session.holdKey(QStringLiteral("space")));
    expectOtherButtonsAndTheWheelReach(*window, firstOutput.center() + QPoint(0, 150));
    ASSERT_TRUE(session.releaseKey(QStringLiteral("space")));
    EXPECT_TRUE(app.isRunning()) << app.log().toStdString();
}

// Held Space lets presses through to the window underneath while the overlay has the
// keyboard; its release makes the pen take them again.
TEST_F(WaylandOverlayOverWindow, HeldSpaceLetsAClickThroughUntilReleased) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    const QPoint target = firstOutput.center() + QPoint(0, 150);
    const qsizetype pressesBefore = presses();
    ASSERT_TRUE(session.holdKey(QStringLiteral("space")));
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            session.click(target);
            return presses() > pressesBefore;
        },
        20s, 500ms))
        << window->log().toStdString() << app.log().toStdString();

    ASSERT_TRUE(session.releaseKey(QStringLiteral("space")));
    // Once the pen draws again, its presses stay with the overlay.
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            strokeAcross(firstOutput);
            return redIn(belowToolbar(firstOutput)) > 200;
        },
        20s, 500ms))
        << app.log().toStdString();
    const qsizetype pressesAfterRelease = presses();
    ASSERT_TRUE(strokeAcross(firstOutput));
    ASSERT_TRUE(session.click(target));
    EXPECT_TRUE(XSession::waitUntil([&] { return redIn(belowToolbar(firstOutput)) > 200; }, 5s));
    EXPECT_EQ(presses(), pressesAfterRelease) << window->log().toStdString();
}

// Annotating takes the keyboard from the focused window; switching it off hands it back, so
// the next key reaches that window.
TEST_F(WaylandOverlayOverWindow, KeyboardReturnsToTheWindowWhenAnnotatingEnds) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    const auto lastFocus = [&] {
        const QString log = window->log().trimmed();
        return log.mid(log.lastIndexOf(QStringLiteral("focus")));
    };
    ASSERT_TRUE(XSession::waitUntil([&] { return lastFocus() == QStringLiteral("focus out"); },
                                    20s))
        << window->log().toStdString() << app.log().toStdString();
    session.launchMarkora({QStringLiteral("--off")}, QStringLiteral("off.log"));
    // The toolbar going away is the sign annotating has ended.
    ASSERT_TRUE(XSession::waitUntil([&] { return redIn(toolbarBand) == 0; }, 20s))
        << app.log().toStdString();
    ASSERT_TRUE(XSession::waitUntil([&] { return lastFocus() == QStringLiteral("focus in"); },
                                    20s))
        << window->log().toStdString();
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            session.typeKeys({QStringLiteral("x")});
            return window->log().contains(QStringLiteral("key down 0x78"));
        },
        20s, 1s))
        << window->log().toStdString();
}

} // namespace

namespace {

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
