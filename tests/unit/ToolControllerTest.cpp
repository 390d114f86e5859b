/*
 * Checks ToolController's defaults and the notifications its setters post through a
 * NotificationCenter. The fixture observes toolDidChange and toolControllerDidChange. Each
 * observer checks that the notification comes from the controller with empty userInfo, then
 * appends its name to `posted`. So each test compares the ordered list of names that a call
 * produced.
 */
#include "model/ToolController.h"
#include "shared/NotificationCenter.h"
#include "shared/NotificationNames.h"

#include <gtest/gtest.h>

using namespace markora;

namespace {

class ToolControllerTest : public ::testing::Test {
protected:
    ToolControllerTest() {
        // One observer per name, both recording into the same list, so their relative order is
        // kept.
        for (const auto name :
             {notifications::toolDidChange, notifications::toolControllerDidChange}) {
            center.addObserver(name, nullptr, [this](const Notification& n) {
                EXPECT_EQ(n.object, &controller);
                EXPECT_TRUE(n.userInfo.isEmpty());
                posted << n.name;
            });
        }
    }

    NotificationCenter center;
    // Declared after center, so center is built first and exists when the controller is
    // constructed with it.
    ToolController controller{center};
    QStringList posted;
};

} // namespace

TEST_F(ToolControllerTest, StartsFromTheDefaults) {
    EXPECT_EQ(controller.tool(), Tool::cursor);
    EXPECT_EQ(controller.lastDrawingTool(), Tool::pen);
    EXPECT_EQ(controller.color(), palette::systemRed);
    EXPECT_EQ(controller.lineWidth(), 4.0);
    EXPECT_FALSE(controller.arrowAutoCaption());
    EXPECT_EQ(controller.captionFormatting(), CaptionFormatting{});
    const auto& presets = ToolController::presetColors();
    EXPECT_EQ(presets[0], palette::systemBlue);
    EXPECT_EQ(presets[1], palette::systemRed);
    EXPECT_EQ(presets[5], QColor(Qt::white));
}

// setTool posts toolDidChange, then toolControllerDidChange. lastDrawingTool follows every tool
// except the cursor, and setting the current tool again posts nothing.
TEST_F(ToolControllerTest, ToolChangesPostBothNotificationsInOrder) {
    controller.setTool(Tool::eraser);
    EXPECT_EQ(posted, (QStringList{"toolDidChange", "toolControllerDidChange"}));
    EXPECT_EQ(controller.lastDrawingTool(), Tool::eraser);

    posted.clear();
    controller.setTool(Tool::cursor);
    EXPECT_EQ(posted, (QStringList{"toolDidChange", "toolControllerDidChange"}));
    EXPECT_EQ(controller.lastDrawingTool(), Tool::eraser) << "the cursor is never remembered";

    controller.setTool(Tool::text);
    EXPECT_EQ(controller.lastDrawingTool(), Tool::text);

    posted.clear();
    controller.setTool(Tool::text);
    EXPECT_TRUE(posted.isEmpty());
}

// An observer switches back to the cursor from inside the outer toolDidChange. The nested setTool
// posts its own pair, and the outer call then skips its toolControllerDidChange.
TEST_F(ToolControllerTest, NestedChangeBackSuppressesTheOuterControllerNotification) {
    bool revert = true;
    center.addObserver(notifications::toolDidChange, nullptr, [&](const Notification&) {
        // std::exchange clears the flag before the nested call, so the nested toolDidChange does
        // not revert again.
        if (std::exchange(revert, false))
            controller.setTool(Tool::cursor);
    });
    controller.setTool(Tool::pen);
    // outer toolDidChange, then the nested change's pair; the outer pair's second half is gone
    EXPECT_EQ(posted, (QStringList{"toolDidChange", "toolDidChange", "toolControllerDidChange"}));
    EXPECT_EQ(controller.tool(), Tool::cursor);
    // The outer change to the pen still updated lastDrawingTool, and the nested change to the
    // cursor left it alone.
    EXPECT_EQ(controller.lastDrawingTool(), Tool::pen);
}

TEST_F(ToolControllerTest, OtherPropertiesPostOnlyOnEffectiveChange) {
    struct Case {
        const char* what;
        std::function<void()> same;
        std::function<void()> changed;
    };
    // Each "same" call sets the value already held, which the empty list after it shows. Each
    // "changed" call must post toolControllerDidChange alone, never toolDidChange.
    const std::vector<Case> cases{
        {"color", [&] { controller.setColor(QColor::fromRgb(255, 59, 48)); },
         [&] { controller.setColor(palette::systemBlue); }},
        {"lineWidth", [&] { controller.setLineWidth(4.0); }, [&] { controller.setLineWidth(8.0); }},
        {"arrowAutoCaption", [&] { controller.setArrowAutoCaption(false); },
         [&] { controller.setArrowAutoCaption(true); }},
        {"captionFormatting", [&] { controller.setCaptionFormatting(CaptionFormatting{}); },
         [&] {
             auto f = controller.captionFormatting();
             f.list = CaptionListMode::numbered;
             controller.setCaptionFormatting(f);
         }},
    };
    for (const auto& c : cases) {
        posted.clear();
        c.same();
        EXPECT_TRUE(posted.isEmpty()) << c.what;
        c.changed();
        EXPECT_EQ(posted, QStringList{"toolControllerDidChange"}) << c.what;
    }
    posted.clear();
    // Setting the remembered drawing tool directly posts nothing, unlike setTool.
    controller.setLastDrawingTool(Tool::arrow);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(controller.lastDrawingTool(), Tool::arrow);
}
