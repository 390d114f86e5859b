#include "OverlayScreen.h"
#include "XSession.h"

#include <algorithm>
#include <csignal>
#include <utility>

#include <gtest/gtest.h>

#ifndef MARKORA_TEST_WINDOW
#error "MARKORA_TEST_WINDOW must name the test window program"
#endif

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

// The toolbar sits at the top of the first monitor and shows a red swatch of its own.
const QRect toolbarBand(0, 0, 1920, 64);

QRect belowToolbar(const QRect& area) {
    QRect result = area;
    result.setTop(std::max(area.top(), toolbarBand.bottom() + 1));
    return result;
}

// Two side-by-side virtual monitors with a compositor; the parameter says whether openbox
// manages the windows.
class OverlayOnTwoMonitors : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        XSession::Options options;
        options.windowManager = GetParam();
        options.monitors = {leftMonitor, rightMonitor};
        ASSERT_TRUE(session.start(options)) << session.error().toStdString();
    }

    ChildProcess& startTestWindow(const QRect& frame, const QStringList& extra = {},
                                  const QString& log = QStringLiteral("window.log")) {
        ChildProcess& window = session.launch(
            QStringLiteral(MARKORA_TEST_WINDOW),
            QStringList{QString::number(frame.x()), QString::number(frame.y()),
                        QString::number(frame.width()), QString::number(frame.height())} +
                extra,
            log);
        EXPECT_TRUE(logContains(window, QStringLiteral("mapped"))) << window.log().toStdString();
        return window;
    }

    // Drawing input goes to the overlay once its panels hold the keyboard, the toolbar is up
    // and the screen shows all of it.
    ChildProcess& startMarkora(const QString& tool, int panels = 2) {
        ChildProcess& app = session.launchMarkora({QStringLiteral("--annotate"), tool});
        EXPECT_TRUE(waitForOverlay(session, panels, true))
            << app.log().toStdString() << " shown: "
            << visibleWindows(session, overlayTitle).join(QLatin1Char(' ')).toStdString();
        return app;
    }

    // Red in `area` once the screen has stopped changing.
    int redIn(const QRect& area) {
        QImage screen;
        EXPECT_TRUE(waitForStillScreen(session, {}, &screen));
        return redPixelCount(screen, belowToolbar(area));
    }

    // The frames of the overlay's panels, top to bottom and left to right.
    std::vector<QRect> panelFrames() {
        std::vector<QRect> frames;
        for (const QString& panel : visibleWindows(session, overlayTitle))
            frames.push_back(windowGeometry(session, panel));
        std::sort(frames.begin(), frames.end(), [](const QRect& a, const QRect& b) {
            return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x());
        });
        return frames;
    }

    qsizetype focusInCount(ChildProcess& window) {
        return window.log().count(QStringLiteral("focus in"));
    }

    // Drawing shows once the application has painted it; a loaded machine takes a while.
    bool eventuallyRed(const QRect& area, int atLeast) {
        return XSession::waitUntil(
            [&] { return redPixelCount(session.grabScreen(), belowToolbar(area)) > atLeast; }, 20s);
    }

    XSession session;
};

// A stroke across the middle of a monitor, kept clear of the edges.
std::vector<QPoint> strokeOn(const QRect& monitor) {
    const QPoint c = monitor.center();
    return {c + QPoint(-200, -100), c + QPoint(-100, -50), c, c + QPoint(100, 50),
            c + QPoint(200, 100)};
}

} // namespace

TEST_P(OverlayOnTwoMonitors, PenStrokeShowsOnItsOwnMonitorOnly) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    ASSERT_EQ(redIn(QRect(0, 0, 1920, 1080)), 0);

    drag(session, strokeOn(leftMonitor));
    EXPECT_TRUE(eventuallyRed(leftMonitor, 100)) << app.log().toStdString();
    EXPECT_EQ(redIn(rightMonitor), 0);

    drag(session, strokeOn(rightMonitor));
    const QImage screen = session.grabScreen();
    EXPECT_GT(redPixelCount(screen, rightMonitor), 100);
    // Red lies along the path: at its middle point on each monitor.
    for (const QRect& monitor : {leftMonitor, rightMonitor})
        EXPECT_GT(redPixelCount(screen, QRect(monitor.center() - QPoint(4, 4), QSize(9, 9))), 0);
}

TEST_P(OverlayOnTwoMonitors, DrawingPressesNeverReachTheWindowUnderneathCursorClicksDo) {
    const QRect frame(1100, 300, 500, 400);
    ChildProcess& window = startTestWindow(frame);
    ChildProcess& app = startMarkora(QStringLiteral("pen"));

    drag(session, {QPoint(1200, 400), QPoint(1300, 450), QPoint(1400, 500)});
    EXPECT_TRUE(eventuallyRed(frame, 20)) << app.log().toStdString();

    // "v" on the overlay picks the cursor tool; clicks go through from then on. With it the
    // keyboard goes to the window under the pointer, where the drag ended.
    const qsizetype focusedBefore = focusInCount(window);
    session.xdotool({QStringLiteral("key"), QStringLiteral("v")});
    EXPECT_TRUE(XSession::waitUntil([&] { return focusInCount(window) > focusedBefore; }, 5s))
        << window.log().toStdString() << app.log().toStdString();
    click(session, QPoint(1500, 600));
    EXPECT_TRUE(logContains(window, QStringLiteral("press 1500 600")))
        << window.log().toStdString() << app.log().toStdString();
    // Had the drag's press reached the window, it would have come before this click.
    const QString log = window.log();
    EXPECT_EQ(log.indexOf(QStringLiteral("press")), log.indexOf(QStringLiteral("press 1500 600")))
        << log.toStdString();
    // The overlay is still there, and so is the drawing.
    EXPECT_TRUE(eventuallyRed(frame, 20));
}

TEST_P(OverlayOnTwoMonitors, SwitchingOffAndOnKeepsTheDrawing) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    drag(session, strokeOn(leftMonitor));
    ASSERT_TRUE(eventuallyRed(leftMonitor, 100)) << app.log().toStdString();
    const int before = redIn(leftMonitor);

    toggleAnnotating(session);
    ASSERT_TRUE(
        XSession::waitUntil([&] { return visibleWindows(session, overlayTitle).isEmpty(); }, 5s));
    EXPECT_EQ(redIn(leftMonitor), 0);

    toggleAnnotating(session);
    ASSERT_TRUE(
        XSession::waitUntil([&] { return visibleWindows(session, overlayTitle).size() == 2; }, 5s));
    EXPECT_TRUE(XSession::waitUntil([&] { return redIn(leftMonitor) == before; }, 5s));
}

TEST_P(OverlayOnTwoMonitors, RearrangedMonitorsGetNewEmptyCanvases) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    drag(session, strokeOn(leftMonitor));
    ASSERT_TRUE(eventuallyRed(leftMonitor, 100));

    // Monitors deleted and made again under the same names within a few milliseconds can
    // reach Qt as a stale screen list, so the new arrangement gets names of its own, one
    // monitor at a time as a display would change.
    const QRect top(0, 0, 1920, 540), bottom(0, 540, 1920, 540);
    // Each change is made once the overlay has answered the one before with a panel on
    // every monitor.
    const auto xrandr = [&](const QStringList& args, const std::vector<QRect>& monitors) {
        EXPECT_EQ(session.run(QStringLiteral("xrandr"), args), 0);
        EXPECT_TRUE(XSession::waitUntil([&] { return panelFrames() == monitors; }, 10s))
            << args.join(QLatin1Char(' ')).toStdString() << ": " << app.log().toStdString();
    };
    xrandr({QStringLiteral("--delmonitor"), QStringLiteral("M1")}, {leftMonitor});
    xrandr({QStringLiteral("--setmonitor"), QStringLiteral("B"),
            QStringLiteral("1920/508x540/143+0+540"), QStringLiteral("none")},
           {leftMonitor, bottom});
    // With no monitor of its own left on it, the screen's output is a monitor again.
    xrandr({QStringLiteral("--delmonitor"), QStringLiteral("M0")},
           {QRect(0, 0, 1920, 1080), bottom});
    xrandr({QStringLiteral("--setmonitor"), QStringLiteral("T"),
            QStringLiteral("1920/508x540/143+0+0"), QStringLiteral("screen")},
           {top, bottom});
    // The monitors go and come one by one; the last arrangement has two panels again.
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            return redIn(QRect(0, 0, 1920, 1080)) == 0 &&
                   visibleWindows(session, overlayTitle).size() == 2;
        },
        10s))
        << app.log().toStdString();
    ASSERT_TRUE(waitForOverlay(session, 2, true)) << app.log().toStdString();

    // The new canvases draw on their own monitors.
    drag(session, strokeOn(bottom));
    EXPECT_TRUE(eventuallyRed(bottom, 100)) << app.log().toStdString();
    EXPECT_EQ(redIn(top), 0);
}

TEST_P(OverlayOnTwoMonitors, SpaceHandsThePointerToTheWindowUnderneathAndFocusReturns) {
    const QRect frame(1100, 300, 500, 400);
    ChildProcess& window = startTestWindow(frame);
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    const QStringList panels = visibleWindows(session, overlayTitle);
    QByteArray focused;
    session.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, &focused);
    ASSERT_TRUE(panels.contains(QString::fromLatin1(focused.trimmed())))
        << "the overlay holds the keyboard";

    session.xdotool({QStringLiteral("mousemove"), QStringLiteral("1300"), QStringLiteral("400")});
    session.xdotool({QStringLiteral("keydown"), QStringLiteral("space")});
    EXPECT_TRUE(logContains(window, QStringLiteral("key down 0x20")))
        << window.log().toStdString() << app.log().toStdString();
    drag(session, {QPoint(1300, 400), QPoint(1350, 450), QPoint(1400, 500)});
    session.xdotool({QStringLiteral("keyup"), QStringLiteral("space")});
    EXPECT_TRUE(logContains(window, QStringLiteral("key up 0x20"))) << window.log().toStdString();

    const QString log = window.log();
    const qsizetype down = log.indexOf(QStringLiteral("key down 0x20"));
    const qsizetype press = log.indexOf(QStringLiteral("press 1300 400"));
    const qsizetype dragged = log.indexOf(QStringLiteral("drag 1400 500"));
    // A held key repeats (as release and press pairs); the last word is the release.
    const qsizetype up = log.lastIndexOf(QStringLiteral("key up 0x20"));
    EXPECT_GT(up, log.lastIndexOf(QStringLiteral("key down 0x20")));
    EXPECT_LT(down, press) << log.toStdString();
    EXPECT_LT(press, dragged) << log.toStdString();
    EXPECT_LT(dragged, up) << log.toStdString();

    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            focused.clear();
            session.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, &focused);
            return panels.contains(QString::fromLatin1(focused.trimmed()));
        },
        3s))
        << "focus went back to the overlay " << app.log().toStdString();
    // Drawing works again once Space is up.
    drag(session, {QPoint(1200, 600), QPoint(1300, 620), QPoint(1400, 640)});
    EXPECT_TRUE(eventuallyRed(frame, 20));
    // That stroke shows that a drawing of the drag with Space held would be on screen by
    // now; above it, where that drag went, there is none.
    EXPECT_EQ(redIn(QRect(frame.x(), frame.y(), frame.width(), 560 - frame.y())), 0)
        << "the drag went to the window, not to the canvas";
}

TEST_P(OverlayOnTwoMonitors, StaysAboveAFullScreenWindowThatIsClickedInCursorMode) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    drag(session, strokeOn(leftMonitor));
    ASSERT_TRUE(eventuallyRed(leftMonitor, 100));
    session.xdotool({QStringLiteral("key"), QStringLiteral("v")});

    // A window manager makes it full screen on the monitor it starts on.
    ChildProcess& window = startTestWindow(leftMonitor, {QStringLiteral("--fullscreen")});
    click(session, QPoint(600, 900));
    EXPECT_TRUE(logContains(window, QStringLiteral("press 600 900"))) << window.log().toStdString();
    EXPECT_TRUE(eventuallyRed(leftMonitor, 100)) << app.log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, OverlayOnTwoMonitors, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? std::string("Openbox")
                                               : std::string("NoWindowManager");
                         });

TEST(OverlayUnderOpenbox, PressesOnADockStripPassThrough) {
    XSession session;
    XSession::Options options;
    options.windowManager = true;
    options.monitors = {leftMonitor, rightMonitor};
    ASSERT_TRUE(session.start(options)) << session.error().toStdString();
    const QRect strip(0, 1040, 960, 40);
    ChildProcess& dock = session.launch(QStringLiteral(MARKORA_TEST_WINDOW),
                                        {QString::number(strip.x()), QString::number(strip.y()),
                                         QString::number(strip.width()),
                                         QString::number(strip.height()), QStringLiteral("--dock")},
                                        QStringLiteral("dock.log"));
    ASSERT_TRUE(logContains(dock, QStringLiteral("mapped")));
    ChildProcess& app =
        session.launchMarkora({QStringLiteral("--annotate"), QStringLiteral("pen")});
    ASSERT_TRUE(waitForOverlay(session, 2, true)) << app.log().toStdString();

    drag(session, {QPoint(100, 1055), QPoint(300, 1060), QPoint(500, 1065)});
    EXPECT_TRUE(logContains(dock, QStringLiteral("press 100 1055"))) << dock.log().toStdString();

    // Above the strip the overlay draws.
    drag(session, {QPoint(100, 900), QPoint(300, 950), QPoint(500, 1000)});
    EXPECT_TRUE(XSession::waitUntil(
        [&] { return redPixelCount(session.grabScreen(), QRect(0, 850, 960, 190)) > 50; }, 5s));
    // Drawn after the drag on the strip, that stroke shows that a drawing of the strip's drag
    // would be on screen by now.
    QImage screen;
    EXPECT_TRUE(waitForStillScreen(session, {}, &screen));
    EXPECT_EQ(redPixelCount(screen, strip), 0);
}

TEST(OverlayWithoutCompositor, SaysSoOnceAndDrawsOverAStillPictureWithNothingBlack) {
    XSession session;
    XSession::Options options;
    options.compositor = false;
    options.monitors = {leftMonitor, rightMonitor};
    ASSERT_TRUE(session.start(options)) << session.error().toStdString();
    const QRect frame(1100, 300, 500, 400);
    ChildProcess& window =
        session.launch(QStringLiteral(MARKORA_TEST_WINDOW),
                       {QString::number(frame.x()), QString::number(frame.y()),
                        QString::number(frame.width()), QString::number(frame.height())},
                       QStringLiteral("window.log"));
    ASSERT_TRUE(logContains(window, QStringLiteral("mapped")));
    // The window's own colour (the test window's default) fills it on the screen.
    QImage before;
    ASSERT_TRUE(waitForStillScreen(
        session,
        [&](const QImage& screen) { return (screen.pixel(frame.center()) & 0xffffff) == 0x2060c0; },
        &before));

    ChildProcess& app =
        session.launchMarkora({QStringLiteral("--annotate"), QStringLiteral("pen")});
    ASSERT_TRUE(
        XSession::waitUntil([&] { return visibleWindows(session, overlayTitle).size() == 2; }, 10s))
        << app.log().toStdString();
    EXPECT_TRUE(logContains(app, QStringLiteral("needs a compositing manager")));

    // The panels show the screen as it was; only the message bubble (bottom of the first
    // monitor, above the panels) differs.
    const QRect bubbleStrip(0, 940, 960, 80);
    const auto differing = [&](const QImage& shown, bool insideStrip) {
        int count = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (bubbleStrip.contains(x, y) == insideStrip && !toolbarBand.contains(x, y) &&
                    shown.pixel(x, y) != before.pixel(x, y))
                    ++count;
        return count;
    };
    // Once the message is up and nothing more changes, the panels show what they will show.
    QImage shown;
    EXPECT_TRUE(waitForStillScreen(
        session, [&](const QImage& screen) { return differing(screen, true) > 1000; }, &shown, 5s))
        << "the message shows above the panels";
    EXPECT_EQ(differing(shown, false), 0);
    EXPECT_EQ(shown.pixel(frame.center()), before.pixel(frame.center())) << "not black";

    drag(session, strokeOn(leftMonitor));
    EXPECT_TRUE(XSession::waitUntil(
        [&] { return redPixelCount(session.grabScreen(), belowToolbar(leftMonitor)) > 100; }, 5s));

    // Off and on again: the message is not repeated.
    toggleAnnotating(session);
    ASSERT_TRUE(
        XSession::waitUntil([&] { return visibleWindows(session, overlayTitle).isEmpty(); }, 5s));
    toggleAnnotating(session);
    ASSERT_TRUE(
        XSession::waitUntil([&] { return visibleWindows(session, overlayTitle).size() == 2; }, 5s));
    EXPECT_EQ(app.log().count(QStringLiteral("needs a compositing manager")), 1);

    // The cursor tool steps the still picture aside: the live screen shows. The key goes to
    // whichever window has the keyboard: the overlay has it back after switching on again.
    const QStringList panels = visibleWindows(session, overlayTitle);
    ASSERT_TRUE(XSession::waitUntil(
        [&] {
            QByteArray focused;
            session.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, &focused);
            return panels.contains(QString::fromLatin1(focused.trimmed()));
        },
        5s))
        << "the overlay holds the keyboard again";
    session.xdotool({QStringLiteral("key"), QStringLiteral("v")});
    EXPECT_TRUE(
        XSession::waitUntil([&] { return visibleWindows(session, overlayTitle).isEmpty(); }, 5s));
    click(session, QPoint(1500, 600));
    EXPECT_TRUE(logContains(window, QStringLiteral("press 1500 600")));
}
