#include "app/AnnotatingSwitch.h"
#include "model/ToolController.h"
#include "settings/Updater.h"
#include "shared/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace markora;

namespace {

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
    bool shown = false;
    void showPanel() override { shown = true; }
    void hidePanel() override { shown = false; }
};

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
    annotating.setActive(false);
    EXPECT_EQ(overlay.activations, 0);
    EXPECT_EQ(tools.tool(), Tool::pen) << "no change when already off";

    annotating.setActive(true);
    EXPECT_TRUE(overlay.active && toolbar.shown);
    EXPECT_EQ(tools.tool(), Tool::cursor);
    annotating.setActive(true);
    EXPECT_EQ(overlay.activations, 1);

    annotating.setActive(false);
    EXPECT_FALSE(overlay.active || toolbar.shown);
}

TEST(UpdaterConfiguration, OnlyARealKeyCounts) {
    EXPECT_FALSE(Updater::isConfigured(QVariant()));
    EXPECT_FALSE(Updater::isConfigured(QVariant(QString())));
    EXPECT_FALSE(Updater::isConfigured(QVariant(QStringLiteral("REPLACE_WITH_PUBLIC_ED_KEY"))));
    EXPECT_FALSE(Updater::isConfigured(QVariant(12345)));
    EXPECT_TRUE(Updater::isConfigured(
        QVariant(QStringLiteral("pfIShU4dEXqPd5ObYNfDBiQWcXozk7estwzTnF9BamQ="))));
    EXPECT_TRUE(Updater::logLine().startsWith("[Updater]"));
}
