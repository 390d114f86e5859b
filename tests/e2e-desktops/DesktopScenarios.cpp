// What Markora does alike on every Wayland desktop, each scenario in the form that holds on
// all of them: a compositor may show the toolbar before the overlay takes presses, so a
// first stroke is drawn until it shows; and a press let through to a window may take the
// keyboard with it (KWin and GNOME give the window clicked the keyboard), so each Space hold
// lets one press through, after a stroke has given the overlay the keyboard, as a user's
// drag does.
#include "DesktopScenarios.h"

#include "OverlayScreen.h"
#include "XSession.h"

using namespace markora::testing;
using namespace std::chrono_literals;

std::string markora::testing::howMarkoraRuns(const ::testing::TestParamInfo<const Desktop*>& info) {
    return info.param->runsNatively() ? "LayerShell" : "Xwayland";
}

namespace {

TEST_P(DesktopScenarios, PenDrawsOnEveryOutputAndSaysHowItRuns) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    for (const QRect& output : outputs())
        EXPECT_EQ(redIn(belowToolbar(output)), 0);
    for (const QRect& output : outputs()) {
        ASSERT_TRUE(strokeAcross(output));
        EXPECT_TRUE(eventuallyRed(belowToolbar(output), 200)) << app.log().toStdString();
    }
    if (desktop.runsNatively())
        EXPECT_FALSE(app.log().contains(QStringLiteral("Xwayland")))
            << "native, through layer shell\n"
            << app.log().toStdString();
    else
        EXPECT_TRUE(app.log().contains(QStringLiteral("running through Xwayland")))
            << app.log().toStdString();
}

TEST_P(DesktopScenarios, TheToggleCommandSwitchesAnnotatingOffAndOnAgain) {
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    ASSERT_TRUE(strokeUntilDrawn(topStrip(lastOutput()))) << app.log().toStdString();

    ASSERT_NO_FATAL_FAILURE(expectToggleSwitchesOffAndOnAgain(app, belowToolbar(lastOutput())));
    // Switched on again with the pen: a stroke where none was before draws.
    EXPECT_TRUE(strokeUntilDrawn(middleStrip(lastOutput()))) << app.log().toStdString();
}

TEST_P(DesktopScenarios, PenDragNeverReachesTheWindowUnderneath) {
    ASSERT_NO_FATAL_FAILURE(openWindowUnderneath());
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    ASSERT_TRUE(strokeUntilDrawn(topStrip(lastOutput()))) << app.log().toStdString();
    expectPenStrokeStaysWithTheOverlay(penStrokeHeight, app);
}

TEST_P(DesktopScenarios, CursorToolClickReachesTheWindowUnderneath) {
    ASSERT_NO_FATAL_FAILURE(openWindowUnderneath());
    ChildProcess& app = startMarkora(QStringLiteral("cursor"));
    EXPECT_TRUE(clickUntilOneReachesTheWindow())
        << window->log().toStdString() << app.log().toStdString();
}

TEST_P(DesktopScenarios, CursorToolPassesRightAndMiddleClicksAndTheWheel) {
    ASSERT_NO_FATAL_FAILURE(openWindowUnderneath());
    ChildProcess& app = startMarkora(QStringLiteral("cursor"));
    expectOtherButtonsAndTheWheelReach(target);
    EXPECT_TRUE(app.isRunning()) << app.log().toStdString();
}

// Chosen while annotating with the pen, the cursor tool lets every click through at once:
// ten left clicks, each reaching the window, then one of each other button, each reaching it
// exactly once, and a turn of the wheel each way. How many wheel steps an X11 window sees for
// one turn is the desktop's affair (KWin 6's Xwayland reports some turns twice), so the wheel
// need only arrive.
TEST_P(DesktopScenarios, CursorToolChosenWhileDrawingPassesEveryClickAndTheWheel) {
    ASSERT_NO_FATAL_FAILURE(openWindowUnderneath());
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    QByteArray said;
    ASSERT_EQ(
        session.runMarkora(
            {QStringLiteral("--on"), QStringLiteral("--tool"), QStringLiteral("cursor")}, &said),
        0)
        << said.toStdString();
    int reached = 0;
    for (int i = 0; i < 10; ++i)
        reached += clickReaches(target + QPoint(i * 10, 0)) ? 1 : 0;
    EXPECT_EQ(reached, 10) << window->log().toStdString() << app.log().toStdString();

    ASSERT_TRUE(session.click(target, WaylandSession::Button::right));
    ASSERT_TRUE(session.click(target, WaylandSession::Button::middle));
    ASSERT_TRUE(session.scroll(target, 1));
    ASSERT_TRUE(session.scroll(target, -1));
    EXPECT_TRUE(XSession::waitUntil(
        [&] {
            return reported(QStringLiteral("button 3 press")) == 1 &&
                   reported(QStringLiteral("button 2 press")) == 1 &&
                   reported(QStringLiteral("wheel down")) >= 1 &&
                   reported(QStringLiteral("wheel up")) >= 1;
        },
        5s, 20ms))
        << window->log().toStdString();
}

// Held Space lets a press through to the window underneath while the overlay has the
// keyboard; after its release the pen takes presses again, a click as well as a drag.
TEST_P(DesktopScenarios, HeldSpaceLetsAClickThroughUntilReleased) {
    ASSERT_NO_FATAL_FAILURE(openWindowUnderneath());
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    const QRect& output = outputs().front();
    ASSERT_TRUE(strokeUntilDrawn(topStrip(output))) << app.log().toStdString();
    ASSERT_TRUE(session.holdKey(QStringLiteral("space")));
    EXPECT_TRUE(clickUntilOneReachesTheWindow())
        << window->log().toStdString() << app.log().toStdString();
    ASSERT_TRUE(session.releaseKey(QStringLiteral("space")));

    expectThePenTakesPressesAgain(app);
}

// Each button and the wheel gets a hold of its own, after a stroke. Through Xwayland a
// stroke on the overlay does not take the keyboard back from the window the last press let
// through reached, so there each hold but the first starts from annotating switched off and
// on again, as the user's next round would.
TEST_P(DesktopScenarios, HeldSpacePassesRightAndMiddleClicksAndTheWheel) {
    ASSERT_NO_FATAL_FAILURE(openWindowUnderneath());
    ChildProcess& app = startMarkora(QStringLiteral("pen"));
    bool first = true;
    for (const OtherInput& input : otherButtonsAndTheWheel(target)) {
        if (!first && !desktop.runsNatively()) {
            ASSERT_NO_FATAL_FAILURE(
                expectToggleSwitchesOffAndOnAgain(app, belowToolbar(outputs().front())));
        }
        first = false;
        ASSERT_TRUE(strokeUntilDrawn(topStrip(outputs().front()))) << input.what << "\n"
                                                                   << app.log().toStdString();
        ASSERT_TRUE(session.holdKey(QStringLiteral("space")));
        expectReaches(input);
        ASSERT_TRUE(session.releaseKey(QStringLiteral("space")));
    }
    EXPECT_TRUE(app.isRunning()) << app.log().toStdString();
}

} // namespace
