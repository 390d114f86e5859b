#include "OverlayScreen.h"
#include "XSession.h"

#include <functional>

#include <gtest/gtest.h>

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

// Below the toolbar, which shows a red swatch of its own.
const QRect drawingArea(0, 80, 1920, 1000);

// Command buttons counted from the toolbar's right edge: clear is last, undo and redo
// come before whiteboard and capture.
constexpr int undoFromRight = 194;
constexpr int redoFromRight = 152;
constexpr int clearFromRight = 27;

// A fresh user on a desktop with a compositor, a tray and two monitors.
class ShellEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        XSession::Options options;
        options.monitors = {leftMonitor, rightMonitor};
        ASSERT_TRUE(session.start(options)) << session.error().toStdString();
        // A tray in the bottom right corner, 120 by 24.
        ASSERT_TRUE(session.startSystemTray(QRect(1800, 1056, 120, 24)));
    }

    // Red pixels in `area` once the count satisfies `expected` (or the last count seen).
    int red(const QRect& area, const std::function<bool(int)>& expected) {
        int count = -1;
        XSession::waitUntil(
            [&] {
                count = redPixelCount(session.grabScreen(), area);
                return expected(count);
            },
            10s, 100ms);
        return count;
    }
    int redShown(const QRect& area) {
        return red(area, [](int n) { return n > 100; });
    }
    int redGone(const QRect& area) {
        return red(area, [](int n) { return n == 0; });
    }

    QRect toolbarFrame() {
        const QStringList toolbars = visibleWindows(session, toolbarTitle);
        return toolbars.isEmpty() ? QRect() : windowGeometry(session, toolbars.first());
    }

    void clickToolbarButton(int fromRight) {
        const QRect frame = toolbarFrame();
        ASSERT_FALSE(frame.isEmpty());
        click(session, QPoint(frame.right() + 1 - fromRight, frame.center().y()));
    }

    XSession session;
};

std::vector<QPoint> strokeOn(const QRect& monitor) {
    const QPoint c = monitor.center();
    return {c + QPoint(-150, -60), c + QPoint(-50, -20), c + QPoint(50, 20), c + QPoint(150, 60)};
}

} // namespace

TEST_F(ShellEndToEnd, FromAFreshStartToDrawingUndoingAndSwitchingOff) {
    const QRect windowFrame(1300, 700, 300, 200);
    ChildProcess& window = session.launch(
        QStringLiteral(MARKORA_TEST_WINDOW),
        {QString::number(windowFrame.x()), QString::number(windowFrame.y()),
         QString::number(windowFrame.width()), QString::number(windowFrame.height())},
        QStringLiteral("window.log"));
    ASSERT_TRUE(logContains(window, QStringLiteral("mapped")));

    ChildProcess& app = session.launchMarkora();
    // Cursor mode: overlay and toolbar are up, and clicks reach the window underneath.
    ASSERT_TRUE(waitForOverlay(session, 2, false)) << app.log().toStdString();
    click(session, windowFrame.center());
    EXPECT_TRUE(logContains(window, QStringLiteral("press")));
    EXPECT_FALSE(app.log().contains(QStringLiteral("No system tray"))) << app.log().toStdString();

    // The shortcut selects the pen; a drag draws; Ctrl+Z on the overlay takes it back.
    toggleAnnotating(session);
    ASSERT_TRUE(XSession::waitUntil([&] { return overlayHasKeyboard(session); }, 5s))
        << "the pen takes the keyboard " << app.log().toStdString();
    drag(session, strokeOn(leftMonitor));
    EXPECT_GT(redShown(drawingArea), 100) << app.log().toStdString();
    session.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")});
    EXPECT_EQ(redGone(drawingArea), 0);

    // The toolbar's undo, redo and clear act on both displays at once.
    drag(session, strokeOn(leftMonitor));
    drag(session, strokeOn(rightMonitor));
    ASSERT_GT(redShown(leftMonitor.intersected(drawingArea)), 100);
    ASSERT_GT(redShown(rightMonitor), 100);
    clickToolbarButton(undoFromRight);
    EXPECT_EQ(redGone(drawingArea), 0) << "one undo takes the latest step on every display";
    clickToolbarButton(redoFromRight);
    EXPECT_GT(redShown(leftMonitor.intersected(drawingArea)), 100);
    EXPECT_GT(redShown(rightMonitor), 100);
    clickToolbarButton(clearFromRight);
    EXPECT_EQ(redGone(drawingArea), 0);

    // The shortcut again: annotating off, toolbar gone.
    toggleAnnotating(session);
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            return visibleWindows(session, overlayTitle).isEmpty() &&
                   visibleWindows(session, toolbarTitle).isEmpty();
        },
        5s));
    EXPECT_TRUE(app.isRunning());
}

TEST_F(ShellEndToEnd, ASecondLaunchTogglesTheRunningInstance) {
    ChildProcess& app = session.launchMarkora();
    ASSERT_TRUE(
        XSession::waitUntil([&] { return visibleWindows(session, overlayTitle).size() == 2; }, 10s))
        << app.log().toStdString();

    // Reopen while on switches annotating off ...
    ChildProcess& second = session.launchMarkora({}, QStringLiteral("second.log"));
    const auto status = second.waitForExit(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << second.log().toStdString();
    EXPECT_TRUE(
        XSession::waitUntil([&] { return visibleWindows(session, overlayTitle).isEmpty(); }, 5s));

    // ... and on again, in cursor mode, with still just one overlay per display.
    ChildProcess& third = session.launchMarkora({}, QStringLiteral("third.log"));
    EXPECT_TRUE(third.waitForExit(10s).has_value());
    EXPECT_TRUE(
        XSession::waitUntil([&] { return visibleWindows(session, overlayTitle).size() == 2; }, 5s));
    // The toolbar comes up in the same step, after the panels: once it shows, no further
    // panel is on its way.
    EXPECT_TRUE(
        XSession::waitUntil([&] { return visibleWindows(session, toolbarTitle).size() == 1; }, 5s));
    EXPECT_EQ(visibleWindows(session, overlayTitle).size(), 2);
    EXPECT_EQ(visibleWindows(session, toolbarTitle).size(), 1);
    EXPECT_TRUE(app.isRunning());
}
