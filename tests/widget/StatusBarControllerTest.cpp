/*
 * Tests the tray menu: its items, separators and shortcuts, the whiteboard action's callback, and
 * how the first item's title follows the annotating state as the switch and the tool controller
 * change it. It also checks the alert the updater shows when updates are not configured. Minimal
 * fakes take the place of the overlay and toolbar the switch drives.
 */
#include "tray/StatusBarController.h"
#include "model/ToolController.h"
#include "update/Updater.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace markora;

namespace {
// Records only whether it is active, so the test can see what the switch did.
struct FakeOverlay : AnnotatingOverlay {
    bool active = false;
    bool isActive() const override { return active; }
    void activate() override { active = true; }
    void deactivate() override { active = false; }
};
// The panel calls do nothing here.
struct FakeToolbar : AnnotatingToolbar {
    void showPanel() override {}
    void hidePanel() override {}
};
} // namespace

TEST(StatusBarController, MenuHasItsSevenItemsAndTheFirstFollowsTheState) {
    NotificationCenter center;
    ToolController tools(center);
    FakeOverlay overlay;
    FakeToolbar toolbar;
    Updater updater(QStringLiteral("REPLACE_WITH_PUBLIC_ED_KEY"));
    AnnotatingSwitch annotating(tools, overlay, toolbar);
    StatusBarController status(annotating, center, updater);

    QStringList titles;
    QStringList keys;
    // Each separator is recorded as - with an empty shortcut, so titles and keys line up by index.
    for (const QAction* action : status.menu()->actions()) {
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
        keys << action->shortcut().toString(QKeySequence::PortableText);
    }
    EXPECT_EQ(titles, (QStringList{"Start Annotating", "New Whiteboard", "-", "Settings…",
                                   "Check for Updates…", "-", "Quit Markora"}));
    EXPECT_EQ(keys, (QStringList{"", "", "", "Ctrl+,", "", "", "Ctrl+Q"}));

    int whiteboardOpens = 0;
    status.onOpenWhiteboard = [&] { ++whiteboardOpens; };
    // Index 1 is New Whiteboard; triggering it calls onOpenWhiteboard.
    status.menu()->actions()[1]->trigger();
    EXPECT_EQ(whiteboardOpens, 1);

    status.menu()->actions()[0]->trigger(); // toggle: on with the last drawing tool
    EXPECT_TRUE(overlay.active);
    EXPECT_EQ(status.menu()->actions()[0]->text(), "Stop Annotating");
    // Switching to the cursor while annotating changes the title to Resume Drawing.
    tools.setTool(Tool::cursor); // from anywhere, e.g. the toolbar
    EXPECT_EQ(status.menu()->actions()[0]->text(), "Resume Drawing");
    annotating.smartToggle(); // as the shortcut does
    EXPECT_EQ(status.menu()->actions()[0]->text(), "Stop Annotating");
    annotating.toggle();
    EXPECT_EQ(status.menu()->actions()[0]->text(), "Start Annotating");
    EXPECT_FALSE(StatusBarController::makeIcon().isNull());
}

TEST(UpdaterAlert, SaysUpdatesAreNotConfigured) {
    const auto alert = Updater::makeNotConfiguredAlert();
    EXPECT_EQ(alert->text(), "Updates not configured");
    // The alert has a single button.
    EXPECT_EQ(alert->buttons().size(), 1);
    EXPECT_FALSE(alert->informativeText().isEmpty());
}
