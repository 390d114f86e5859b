/*
 * Tests how the annotating switch drives an overlay and a toolbar through a shared ToolController,
 * using fakes that only record their state. The fixture builds the controller on a notification
 * center and gives the switch references to the controller and both fakes. Each test then reads
 * outcomes from the fakes' fields and the controller's current tool. The tests cover the three
 * states the menu title reports, forcing on and off, switching on with a named tool and its change
 * callback, and a hold that blocks every way of switching on until it is released.
 */
#include "annotating/AnnotatingSwitch.h"
#include "model/ToolController.h"
#include "shared/NotificationCenter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace markora;

namespace {

// Counts activate calls so a test can tell a real switch-on apart from a tool change made while
// the overlay is already active.
struct FakeOverlay : AnnotatingOverlay {
    bool active = false;
    int activations = 0;
    bool isActive() const override { return active; }
    void activate() override {
        active = true;
        ++activations;
    }
    void deactivate() override { active = false; }
};

struct FakeToolbar : AnnotatingToolbar {
    // Follows showPanel and hidePanel so tests can check that the panel goes on and off together
    // with the overlay.
    bool shown = false;
    void showPanel() override { shown = true; }
    void hidePanel() override { shown = false; }
};

// Members are initialised in declaration order, so center comes before tools and both fakes come
// before annotating, which takes references to them when it is constructed.
class AnnotatingSwitchTest : public ::testing::Test {
protected:
    NotificationCenter center;
    ToolController tools{center};
    FakeOverlay overlay;
    FakeToolbar toolbar;
    AnnotatingSwitch annotating{tools, overlay, toolbar};
};

} // namespace

TEST_F(AnnotatingSwitchTest, TheThreeStatesAndWhatEachSwitchDoes) {
    // off: both the shortcut and the menu item switch on with the last drawing tool
    EXPECT_EQ(annotating.menuTitle(), "Start Annotating");
    // From off, switching on uses the stored last drawing tool, arrow here, rather than any
    // default.
    tools.setLastDrawingTool(Tool::arrow);
    annotating.smartToggle();
    EXPECT_TRUE(overlay.active && toolbar.shown);
    EXPECT_EQ(tools.tool(), Tool::arrow);
    EXPECT_EQ(annotating.menuTitle(), "Stop Annotating");

    // on with a drawing tool: the shortcut switches off
    annotating.smartToggle();
    EXPECT_FALSE(overlay.active || toolbar.shown);
    EXPECT_EQ(annotating.menuTitle(), "Start Annotating");

    // on in cursor mode: the shortcut resumes drawing and stays on...
    annotating.startInCursorMode();
    EXPECT_EQ(tools.tool(), Tool::cursor);
    EXPECT_EQ(annotating.menuTitle(), "Resume Drawing");
    // Resuming from cursor mode must change the tool without activating the overlay again, so the
    // count taken here must not change.
    const int activations = overlay.activations;
    annotating.smartToggle();
    EXPECT_EQ(tools.tool(), Tool::arrow);
    EXPECT_TRUE(overlay.active && toolbar.shown);
    EXPECT_EQ(overlay.activations, activations);

    // ...while the menu item switches off from cursor mode
    tools.setTool(Tool::cursor);
    annotating.toggle();
    EXPECT_FALSE(overlay.active || toolbar.shown);
}

TEST_F(AnnotatingSwitchTest, SetActiveForcesTheStateAndIgnoresTheCurrentOne) {
    tools.setTool(Tool::pen);
    // Forcing off while already off must touch neither the overlay nor the current tool.
    annotating.setActive(false);
    EXPECT_EQ(overlay.activations, 0);
    EXPECT_EQ(tools.tool(), Tool::pen) << "no change when already off";

    annotating.setActive(true);
    EXPECT_TRUE(overlay.active && toolbar.shown);
    // Forcing on lands in cursor mode, not on the last drawing tool.
    EXPECT_EQ(tools.tool(), Tool::cursor);
    // A second forced switch-on must leave the overlay alone, so activations stays at one.
    annotating.setActive(true);
    EXPECT_EQ(overlay.activations, 1);

    annotating.setActive(false);
    EXPECT_FALSE(overlay.active || toolbar.shown);
}

TEST_F(AnnotatingSwitchTest, SwitchingOnWithAToolMakesItTheLastDrawingToolAndTellsEveryChange) {
    int told = 0;
    annotating.onSwitched = [&] { ++told; };

    annotating.switchOnWith(Tool::cursor); // not a drawing tool: nothing happens
    EXPECT_FALSE(overlay.active);
    EXPECT_EQ(told, 0);

    annotating.switchOnWith(Tool::rectangle);
    EXPECT_TRUE(overlay.active && toolbar.shown);
    EXPECT_EQ(tools.tool(), Tool::rectangle);
    EXPECT_EQ(tools.lastDrawingTool(), Tool::rectangle);
    EXPECT_EQ(told, 1);

    // Already on: only the tool changes.
    annotating.switchOnWith(Tool::arrow);
    EXPECT_EQ(overlay.activations, 1);
    EXPECT_EQ(tools.tool(), Tool::arrow);
    EXPECT_EQ(told, 2);

    // These three calls add three notifications (cursor mode, resuming drawing, switching off),
    // taking the count from 2 to 5.
    annotating.startInCursorMode();
    annotating.smartToggle(); // back to drawing
    annotating.setActive(false);
    EXPECT_EQ(told, 5);
    EXPECT_EQ(annotating.menuTitle(), QStringLiteral("Start Annotating"));
}

TEST_F(AnnotatingSwitchTest, HeldOffForAHandOverNoWaySwitchesOnUntilReleased) {
    struct Way {
        const char* name;
        std::function<void(AnnotatingSwitch&)> switchOn;
    };
    // Each route that can turn annotating on, tried in turn against the hold.
    const Way ways[] = {
        {"shortcut", [](AnnotatingSwitch& a) { a.smartToggle(); }},
        {"menu", [](AnnotatingSwitch& a) { a.toggle(); }},
        {"reopen", [](AnnotatingSwitch& a) { a.setActive(true); }},
        {"cursor mode", [](AnnotatingSwitch& a) { a.startInCursorMode(); }},
        {"command line", [](AnnotatingSwitch& a) { a.switchOnWith(Tool::pen); }},
    };
    tools.setLastDrawingTool(Tool::pen);
    annotating.smartToggle();
    ASSERT_TRUE(overlay.active && toolbar.shown);

    annotating.holdOff();
    EXPECT_FALSE(overlay.active || toolbar.shown) << "no drawing once the hand-over starts";
    for (const Way& way : ways) {
        way.switchOn(annotating);
        EXPECT_FALSE(overlay.active || toolbar.shown) << way.name;
    }

    annotating.releaseHold();
    // Each way starts from off, because setActive(false) undoes whatever the previous way switched
    // on.
    for (const Way& way : ways) {
        annotating.setActive(false);
        way.switchOn(annotating);
        EXPECT_TRUE(overlay.active && toolbar.shown) << way.name;
    }
}
