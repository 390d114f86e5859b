// The application's own controls on a native Wayland desktop: toolbar, keys, captions and
// the command line, as a user drives them.
#include "OverlayScreen.h"
#include "ToolbarLayout.h"
#include "WaylandSession.h"
#include "XSession.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

using namespace markora::testing;
using namespace std::chrono_literals;

namespace {

// Marks are made on the second output, clear of the toolbar and of any window of ours that
// opens centred on the first.
const QRect drawingArea = secondOutput.adjusted(100, 150, -100, -150);

bool eventually(const std::function<bool()>& condition) {
    return XSession::waitUntil(condition, 20s, 100ms);
}

// Where the onboarding opens while it is a panel at the top left of the first output, and
// its "Skip for now" button.
const QRect onboardingFrame(0, 0, 460, 460);
const QPoint skipButton(230, 415);

class WaylandApp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.start(options())) << session.error().toStdString();
    }
    virtual WaylandSession::Options options() const { return {}; }

    // A user who has read, once, how to bind the toggle in sway's configuration: the
    // message no longer covers the toolbar at start.
    void haveBeenToldHowToBindTheToggle() {
        const QString folder = session.environment().at(QStringLiteral("XDG_CONFIG_HOME")) +
                               QStringLiteral("/Markora");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/Markora.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nMK.settings.hasExplainedDesktopShortcut=true\n");
    }

    // Starts Markora annotating with `tool` and waits until its toolbar shows: its red
    // swatch is the first thing of ours on screen. An onboarding that opens over it is
    // skipped, as a user would.
    ChildProcess& startMarkora(const QString& tool) {
        ChildProcess& app = session.launchMarkora({QStringLiteral("--annotate"), tool});
        EXPECT_TRUE(eventually([&] { return toolbarShown() || onboardingShown(); }))
            << app.log().toStdString();
        if (onboardingShown()) {
            session.click(skipButton);
            EXPECT_TRUE(eventually([&] { return !onboardingShown(); })) << app.log().toStdString();
        }
        EXPECT_TRUE(eventually([&] { return toolbarShown(); })) << app.log().toStdString();
        return app;
    }

    // Its light page where the desktop's dark background would be.
    bool onboardingShown() {
        const QRgb pixel = session.grabScreen().pixel(onboardingFrame.bottomLeft() + QPoint(8, -8));
        return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
    }

    int redIn(const QRect& area) { return redPixelCount(session.grabScreen(), area); }
    bool toolbarShown() { return redIn(toolbarBand) > 10; }

    bool clickTool(int index) {
        const auto swatch = redSwatchCentre(session.grabScreen(), toolbarBand);
        return swatch && session.click(*swatch + QPoint(toolCentreX(index) - swatchCentreX(1), 0));
    }

    bool strokeThrough(const QRect& area) {
        const QPoint c = area.center();
        return session.drag(c + QPoint(-200, -40), c + QPoint(200, 40));
    }

    WaylandSession session;
};

class WaylandAppOnWideOutputs : public WaylandApp {
protected:
    WaylandSession::Options options() const override {
        WaylandSession::Options wide;
        wide.outputs = wideOutputs;
        return wide;
    }
};

// As on X11: the toolbar at the top centre of its output, not where the compositor puts
// a surface that says nothing about its place.
TEST_F(WaylandAppOnWideOutputs, TheToolbarSitsAtTheTopCentreOfItsOutput) {
    haveBeenToldHowToBindTheToggle();
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    const QImage screen = session.grabScreen();
    // The desktop's own colour where nothing of ours ever is: the top of the second output.
    const QRgb desktop = screen.pixel(wideOutputs[1].right() - 10, 10);
    const auto offCentre = toolbarOffCentre(screen, toolbarBand, wideOutputs[0], desktop);
    ASSERT_TRUE(offCentre) << app.log().toStdString();
    EXPECT_LE(std::abs(*offCentre), 4) << app.log().toStdString();
}

TEST_F(WaylandApp, AToolPickedOnTheToolbarDrawsInItsOwnWay) {
    haveBeenToldHowToBindTheToggle();
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    const QImage before = session.grabScreen();
    ASSERT_TRUE(clickTool(2)) << "the highlighter's button";

    // A highlighter stroke is the palette's red laid on translucently: the screen changes
    // under it, but no pixel turns the pen's full red.
    ASSERT_TRUE(strokeThrough(drawingArea));
    const QPoint middle = drawingArea.center();
    QImage shown;
    ASSERT_TRUE(eventually([&] {
        shown = session.grabScreen();
        return shown.pixel(middle) != before.pixel(middle);
    })) << app.log().toStdString();
    const QRgb stroke = shown.pixel(middle);
    const QRgb ground = before.pixel(middle);
    EXPECT_GT(qRed(stroke), qGreen(stroke)) << "reddish";
    EXPECT_GT(qRed(stroke), qBlue(stroke)) << "reddish";
    EXPECT_EQ(redPixelCount(shown, drawingArea), 0) << "translucent, unlike the pen";
    EXPECT_NE(stroke, ground);
}

TEST_F(WaylandApp, CtrlZTakesBackTheLastMark) {
    haveBeenToldHowToBindTheToggle();
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    ASSERT_TRUE(strokeThrough(drawingArea));
    ASSERT_TRUE(eventually([&] { return redIn(drawingArea) > 200; })) << app.log().toStdString();

    // The stroke went to the overlay of that output, which now has the keyboard.
    ASSERT_TRUE(session.typeKeys({QStringLiteral("-M"), QStringLiteral("ctrl"), QStringLiteral("z"),
                                  QStringLiteral("-m"), QStringLiteral("ctrl")}));
    EXPECT_TRUE(eventually([&] { return redIn(drawingArea) == 0; })) << app.log().toStdString();
    EXPECT_TRUE(toolbarShown()) << "still annotating";
}

TEST_F(WaylandApp, TypedCaptionTextAppearsWhereTheCaptionWasPlaced) {
    haveBeenToldHowToBindTheToggle();
    ChildProcess& app = startMarkora(QStringLiteral("text"));
    const QPoint anchor = drawingArea.center();
    ASSERT_TRUE(session.click(anchor));
    const QRect captionArea(anchor.x(), anchor.y() - 10, 300, 80);
    // The editor's dashed box is drawn in the text colour left of the anchor: it is open.
    ASSERT_TRUE(eventually([&] { return redIn(QRect(anchor.x() - 10, anchor.y(), 4, 40)) > 5; }))
        << app.log().toStdString();
    const int boxOnly = redIn(captionArea);

    ASSERT_TRUE(session.typeKeys({QStringLiteral("Wayland")}));
    EXPECT_TRUE(eventually([&] { return redIn(captionArea) > boxOnly + 100; }))
        << app.log().toStdString();
}

// sway lets no client listen for keys: the first start says how to bind the command that
// a second invocation runs (that it switches annotating off and on again is a scenario every
// desktop shares).
TEST_F(WaylandApp, TheFirstStartSaysHowToBindTheToggleInSway) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    EXPECT_TRUE(app.log().contains(QStringLiteral("bindsym Ctrl+Shift+a exec ")))
        << app.log().toStdString();
}

} // namespace
