/*
 * Tests a toolbar controller built over a tool controller and a notification center by driving it
 * with clicks, tool changes, posted notifications, collapse and expand, suspend and resume, and
 * drags, then checking widget state, geometry and callbacks. Each test gets a fresh fixture that
 * builds the center, then the tools, then the toolbar, because each takes the earlier ones by
 * reference. Animated changes are awaited with QTest::qWaitFor, bounded by animationWait, so a
 * stuck animation fails the test instead of hanging it. Free helpers check that no visible control
 * pokes out of a panel and render windows onto a grey backdrop as PNG files in the test output
 * folder.
 */
#include "model/ToolController.h"
#include "panels/HudBackgroundView.h"
#include "panels/NonKeyToolbarPanel.h"
#include "shared/NotificationNames.h"
#include "toolbar/ArrowVariantPanel.h"
#include "toolbar/ColorPaletteView.h"
#include "toolbar/DragHandleView.h"
#include "toolbar/StrokeSizePaletteView.h"
#include "toolbar/ToolbarIconButton.h"
#include "toolbar/ToolbarPanelController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace markora;

namespace {

// Upper bound for every poll of an animation; qWaitFor returns false once it runs out, and the
// ASSERT or EXPECT around it then reports the failure.
constexpr int animationWait = 1000; // ms

struct ToolbarFixture : ::testing::Test {
    // Declaration order sets construction order, and destruction runs in reverse, so the toolbar
    // goes before the center it observes.
    NotificationCenter center;
    ToolController tools{center};
    ToolbarPanelController toolbar{tools, center};

    ToolbarIconButton* button(Tool tool) { return toolbar.toolButtons().at(tool); }
    // Both the controller's flag and the real window must agree, so a panel that is still fading
    // out after dismissal (flag off, window visible) counts as neither shown nor gone.
    bool variantShown() {
        return toolbar.variantPanel().isPresented() && toolbar.variantPanel().panel()->isVisible();
    }
    bool variantGone() {
        return !toolbar.variantPanel().isPresented() &&
               !toolbar.variantPanel().panel()->isVisible();
    }
    // Returns false if a collapse or expand animation is still running after animationWait.
    bool waitForResize() {
        return QTest::qWaitFor([&] { return !toolbar.isResizing(); }, animationWait);
    }
    // Builds a synthetic mouse event and delivers it synchronously, with the local position mapped
    // from the global one so the widget sees consistent coordinates.
    void sendMouse(QWidget* widget, QEvent::Type type, QPoint global) {
        // The left button is held for press and move, so a move reads as a drag; on release it has
        // just gone up, so no button is held.
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, widget->mapFromGlobal(global), global, Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    // Presses at the handle's centre, moves halfway and then all the way, and releases; for by =
    // (-140, 230) the moves land at start + (-70, 115) and start + (-140, 230).
    void dragHandle(QPoint by) {
        DragHandleView* handle = toolbar.dragHandle();
        const QPoint start = handle->mapToGlobal(handle->rect().center());
        sendMouse(handle, QEvent::MouseButtonPress, start);
        sendMouse(handle, QEvent::MouseMove, start + by / 2);
        sendMouse(handle, QEvent::MouseMove, start + by);
        sendMouse(handle, QEvent::MouseButtonRelease, start + by);
    }
};

// Every visible control of the row lies wholly inside the panel.
void expectNothingClipped(QWidget* panel) {
    const QRect bounds = panel->rect();
    // findChildren is recursive, so controls nested in sub-rows are checked too.
    for (QWidget* child : panel->findChildren<QWidget*>()) {
        // Hidden controls, such as the views a collapse hides, cannot be clipped visibly; menus
        // are separate pop-up windows even when parented to the panel.
        if (!child->isVisibleTo(panel) || qobject_cast<QMenu*>(child))
            continue;
        // The child's rectangle in panel coordinates, so it can be compared with the panel's own
        // rect().
        const QRect inPanel(child->mapTo(panel, QPoint(0, 0)), child->size());
        EXPECT_TRUE(bounds.contains(inPanel))
            << child->metaObject()->className() << " " << child->toolTip().toStdString() << " at "
            << inPanel.x() << "," << inPanel.y() << " " << inPanel.width() << "x"
            << inPanel.height() << " outside " << bounds.width() << "x" << bounds.height();
    }
}

void saveOnBackdrop(QWidget* window, const QString& name, qreal devicePixelRatio = 1.0) {
    // Leaves a 12-pixel margin on every side and scales by the ratio; a 971 by 48 window at 2.0
    // gives a 1990 by 144 pixel image.
    QImage image(((window->size() + QSize(24, 24)) * devicePixelRatio),
                 QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, render() still takes logical coordinates, so the offset of 12 stays 12
    // logical pixels at any scale.
    image.setDevicePixelRatio(devicePixelRatio);
    // A solid backdrop makes a translucent panel's edges and shadow visible in the saved picture.
    image.fill(QColor(110, 120, 135));
    window->render(&image, QPoint(12, 12));
    // Creates the output folder if needed; the save itself must succeed.
    QDir().mkpath(QStringLiteral(MARKORA_TEST_OUTPUT_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(MARKORA_TEST_OUTPUT_DIR "/") + name));
}

} // namespace

using Toolbar = ToolbarFixture;

// The tooltip list is indexed in the same order as allTools, so a button placed out of order fails
// either the tooltip or the rising-x check.
TEST_F(Toolbar, ButtonsFollowToolOrderWithTheirTooltipsAndTheCursorSelectedAtLaunch) {
    const QStringList names{"Cursor", "Pen",           "Highlighter",   "Arrow",
                            "Line",   "Rectangle",     "Ellipse",       "Text",
                            "Eraser", "Laser Pointer", "Numbered Steps"};
    ASSERT_EQ(toolbar.toolButtons().size(), 11u);
    // The panel stays hidden until showPanel is called.
    EXPECT_FALSE(toolbar.panel()->isVisible());
    toolbar.showPanel();
    int previousX = -1;
    for (std::size_t i = 0; i < allTools.size(); ++i) {
        ToolbarIconButton* b = button(allTools[i]);
        EXPECT_EQ(b->toolTip(), names[int(i)]);
        EXPECT_EQ(b->size(), QSize(32, 30));
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        const int x = b->mapTo(toolbar.panel(), QPoint(0, 0)).x();
        // A strictly rising left edge proves the buttons sit left to right in tool order.
        EXPECT_GT(x, previousX);
        previousX = x;
        // At launch only the cursor button carries the selection pill.
        EXPECT_EQ(b->isPillVisible(), allTools[i] == Tool::cursor);
    }
    EXPECT_EQ(toolbar.undoButton()->toolTip(), "Undo");
    EXPECT_EQ(toolbar.redoButton()->toolTip(), "Redo");
    EXPECT_EQ(toolbar.whiteboardButton()->toolTip(), "Toggle Whiteboard");
    EXPECT_EQ(toolbar.captureButton()->toolTip(), "Capture");
    EXPECT_EQ(toolbar.clearButton()->toolTip(), "Clear");
    EXPECT_EQ(toolbar.collapseButton()->toolTip(), "Collapse toolbar (Tab)");
    EXPECT_EQ(toolbar.dragHandle()->toolTip(), "Drag to move toolbar");
}

// The tool is changed only on the tool controller, so the toolbar must pick it up by observing it.
TEST_F(Toolbar, ToolChosenElsewhereMovesThePillAndTheIndicator) {
    // As a canvas does for a single-key shortcut: only the tool controller is told.
    for (const Tool tool : {Tool::pen, Tool::eraser, Tool::text}) {
        tools.setTool(tool);
        for (const Tool other : allTools)
            EXPECT_EQ(button(other)->isPillVisible(), other == tool)
                << rawValue(other).toStdString();
    }
    // After the loop the last tool set is text, so the collapsed indicator shows the text symbol
    // and names it in its tooltip.
    EXPECT_EQ(toolbar.activeToolIndicator()->symbol(), icons::Symbol::textFormat);
    EXPECT_EQ(toolbar.activeToolIndicator()->toolTip(),
              QStringLiteral("Expand toolbar (Tab) \u2014 Text active"));
}

// After pen and then line are chosen, pen and cursor have been selected and left, so they dim to
// 85% alpha; highlighter was never selected and stays opaque; line is current and full white.
TEST_F(Toolbar, NeverSelectedButtonIsOpaqueWhiteAndDeselectedOneIsEightyFivePercent) {
    EXPECT_EQ(button(Tool::pen)->tint().alpha(), 255);
    EXPECT_EQ(button(Tool::cursor)->tint().alpha(), 255);
    tools.setTool(Tool::pen);
    tools.setTool(Tool::line);
    EXPECT_EQ(button(Tool::highlighter)->tint().alpha(), 255);
    EXPECT_NEAR(button(Tool::pen)->tint().alphaF(), 0.85, 0.005);
    EXPECT_NEAR(button(Tool::cursor)->tint().alphaF(), 0.85, 0.005);
    EXPECT_EQ(button(Tool::line)->tint(), QColor(Qt::white));
    // Only alpha changes on deselection; the colour channels stay white.
    EXPECT_EQ(button(Tool::pen)->tint().rgb(), QColor(Qt::white).rgb());
}

TEST_F(Toolbar, ClickingButtonsAndSwatchesWritesTheToolController) {
    QTest::mouseClick(button(Tool::rectangle), Qt::LeftButton);
    EXPECT_EQ(tools.tool(), Tool::rectangle);
    // Swatch index 4 maps to the palette's green, and stroke button 0 to a width of 2.
    QTest::mouseClick(toolbar.colorPalette()->swatches()[4], Qt::LeftButton);
    EXPECT_EQ(tools.color(), palette::systemGreen);
    QTest::mouseClick(toolbar.strokeSizePalette()->buttons()[0], Qt::LeftButton);
    EXPECT_EQ(tools.lineWidth(), 2.0);
    // selectTool ignores a sender that is not one of the tool buttons, so the tool stays
    // rectangle.
    toolbar.selectTool(toolbar.undoButton());
    EXPECT_EQ(tools.tool(), Tool::rectangle) << "a sender that is not a tool button";
}

TEST_F(Toolbar, CommandButtonsCallTheirCallbacksAndUnsetOnesDoNothing) {
    std::vector<std::string> calls;
    // The click before any callback is set checks that an empty callback is skipped rather than
    // called.
    QTest::mouseClick(toolbar.undoButton(), Qt::LeftButton); // nothing set: no crash
    toolbar.onUndo = [&] { calls.push_back("undo"); };
    toolbar.onRedo = [&] { calls.push_back("redo"); };
    toolbar.onClear = [&] { calls.push_back("clear"); };
    toolbar.onWhiteboardToggle = [&] { calls.push_back("whiteboard"); };
    for (ToolbarIconButton* b : {toolbar.undoButton(), toolbar.redoButton(), toolbar.clearButton(),
                                 toolbar.whiteboardButton()})
        QTest::mouseClick(b, Qt::LeftButton);
    // Calls are recorded in click order, so each button is tied to its own callback.
    EXPECT_EQ(calls, (std::vector<std::string>{"undo", "redo", "clear", "whiteboard"}));
}

TEST_F(Toolbar, CaptureMenuHasItsSixItemsInThreeGroupsAndIsBuiltOnEveryClick) {
    std::vector<std::string> calls;
    toolbar.onCopyImage = [&] { calls.push_back("copy"); };
    toolbar.onSaveImage = [&] { calls.push_back("save"); };
    toolbar.onCopyImageFull = [&] { calls.push_back("copyFull"); };
    toolbar.onSaveImageFull = [&] { calls.push_back("saveFull"); };
    toolbar.onCopyInkOnly = [&] { calls.push_back("copyInk"); };
    toolbar.onSaveInkOnly = [&] { calls.push_back("saveInk"); };

    toolbar.showPanel();
    QTest::mouseClick(toolbar.captureButton(), Qt::LeftButton);
    // The menu is a child of the panel, which is how the test finds it; exactly one exists while
    // open.
    auto menus = toolbar.panel()->findChildren<QMenu*>();
    ASSERT_EQ(menus.size(), 1);
    QMenu* menu = menus.front();
    EXPECT_TRUE(menu->isVisible());
    const QPoint expected =
        toolbar.captureButton()->mapToGlobal(QPoint(0, toolbar.captureButton()->height() + 4));
    // Its top-left corner sits 4 below the button's bottom-left corner, unless the screen
    // (800 wide here) pushes it back to the left.
    const QRect screen = toolbar.panel()->screen()->geometry();
    EXPECT_EQ(menu->y(), expected.y());
    // The x is clamped so the menu's right edge stays on screen; for a button at global x 700 and
    // a 220-wide menu on an 800-wide screen, min(700, 800 - 220) gives 580.
    EXPECT_EQ(menu->x(), std::min(expected.x(), screen.right() + 1 - menu->width()));

    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 8);
    const QStringList titles{"Copy to Clipboard",
                             QStringLiteral("Save As\u2026"),
                             "",
                             "Copy Full Screen",
                             QStringLiteral("Save Full Screen As\u2026"),
                             "",
                             "Copy Ink Only",
                             QStringLiteral("Save Ink Only As\u2026")};
    const QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_C),
                                   QKeySequence(Qt::CTRL | Qt::Key_S),
                                   {},
                                   {},
                                   {},
                                   {},
                                   {},
                                   {}};
    for (int i = 0; i < 8; ++i) {
        // Eight actions: six commands in three groups split by separators at indexes 2 and 5.
        EXPECT_EQ(items[i]->isSeparator(), i == 2 || i == 5);
        EXPECT_EQ(items[i]->text(), titles[i]);
        // Only the first two commands carry shortcuts; the others have an empty key sequence.
        EXPECT_EQ(items[i]->shortcut(), keys[i]) << i;
        // Triggering each command in turn must call the six callbacks in menu order.
        if (!items[i]->isSeparator())
            items[i]->trigger();
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"copy", "save", "copyFull", "saveFull", "copyInk",
                                               "saveInk"}));

    const QPointer<QMenu> closed = menu;
    menu->close();
    // Deletion after close can be deferred, so the guarded pointer is polled until it clears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }, animationWait))
        << "a closed menu is deleted";
    // A new menu is built on every tap instead of reusing the closed one.
    toolbar.captureTapped();
    menus = toolbar.panel()->findChildren<QMenu*>();
    ASSERT_EQ(menus.size(), 1) << "the closed menu is gone, a new one is up";
    EXPECT_NE(menus.front(), menu);
    menus.front()->close();
}

TEST_F(Toolbar, StartsCentredEightBelowTheTopOfTheAvailableArea) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = toolbar.panel()->geometry();
    // The panel starts 8 pixels below the top of the available area, centred to within a pixel,
    // and 48 high.
    EXPECT_EQ(frame.y(), available.y() + 8);
    EXPECT_LE(
        std::abs((frame.x() + frame.width() / 2.0) - (available.x() + available.width() / 2.0)),
        1.0);
    EXPECT_EQ(frame.height(), 48);
}

TEST_F(Toolbar, ExpandedWidthFitsEveryControlAndCollapsedWidthIsExactly122) {
    // Grip, collapse, 188 of swatches, 80 of widths, separator, 11 tools, 5 commands,
    // ten gaps and the insets.
    EXPECT_EQ(toolbar.expandedWidth(), 10 + 16 + 32 + 188 + 80 + 1 + 372 + 5 * 32 + 10 * 10 + 12);
    EXPECT_EQ(toolbar.panel()->width(), toolbar.expandedWidth());
    toolbar.showPanel();
    expectNothingClipped(toolbar.panel());

    // Collapsing and expanding both keep the panel's left edge where it was.
    const int left = toolbar.panel()->x();
    toolbar.setCollapsed(true);
    ASSERT_TRUE(waitForResize());
    EXPECT_EQ(toolbar.panel()->width(), ToolbarPanelController::collapsedWidth);
    EXPECT_EQ(toolbar.panel()->x(), left);
    EXPECT_TRUE(toolbar.activeToolIndicator()->isVisible());
    // In the collapsed state every collapsible view is hidden and only the active-tool indicator
    // stands in for them.
    for (QWidget* view : toolbar.collapsibleViews())
        EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(toolbar.collapseButton()->symbol(), icons::Symbol::chevronRight);
    EXPECT_EQ(toolbar.collapseButton()->toolTip(), "Expand toolbar (Tab)");
    // Checked again in both states, since the layout changes with each.
    expectNothingClipped(toolbar.panel());

    toolbar.setCollapsed(false);
    ASSERT_TRUE(waitForResize());
    EXPECT_EQ(toolbar.panel()->width(), toolbar.expandedWidth());
    EXPECT_EQ(toolbar.panel()->x(), left);
    EXPECT_FALSE(toolbar.activeToolIndicator()->isVisible());
    EXPECT_EQ(toolbar.collapseButton()->symbol(), icons::Symbol::chevronLeft);
    expectNothingClipped(toolbar.panel());
}

TEST_F(Toolbar, CollapseTakesAboutAFifthOfASecond) {
    toolbar.showPanel();
    QElapsedTimer timer;
    timer.start();
    toolbar.toggleCollapseTapped();
    // The animation starts during the toggle call itself, so isResizing is already true on return.
    EXPECT_TRUE(toolbar.isResizing());
    ASSERT_TRUE(waitForResize());
    // At least 150 ms must pass before the resize ends.
    EXPECT_GE(timer.elapsed(), 150);
    EXPECT_TRUE(toolbar.isCollapsed());
}

TEST_F(Toolbar, ToggleCollapseNotificationWorksWhetherShownOrNot) {
    // The notification collapses the toolbar even while the panel has never been shown.
    center.post(notifications::toolbarToggleCollapse);
    EXPECT_TRUE(toolbar.isCollapsed());
    toolbar.showPanel();
    center.post(notifications::toolbarToggleCollapse);
    EXPECT_FALSE(toolbar.isCollapsed());
}

TEST_F(Toolbar, WhiteboardButtonReflectsTheWhiteboardState) {
    // The whiteboard state drives both the pill and the tooltip, which names the action a click
    // would take.
    toolbar.setWhiteboardOpen(true);
    EXPECT_TRUE(toolbar.whiteboardButton()->isPillVisible());
    EXPECT_EQ(toolbar.whiteboardButton()->toolTip(), "Close Whiteboard");
    toolbar.setWhiteboardOpen(false);
    EXPECT_FALSE(toolbar.whiteboardButton()->isPillVisible());
    EXPECT_EQ(toolbar.whiteboardButton()->toolTip(), "Open Whiteboard");
}

TEST_F(Toolbar, SuspendTwiceThenResumeOnceShowsAndResumeAloneDoesNothing) {
    // Resume with no suspension before it must not show a panel that was never shown.
    toolbar.resume();
    EXPECT_FALSE(toolbar.panel()->isVisible()) << "resume without suspend";
    toolbar.showPanel();
    // Suspensions are not counted: a single resume undoes two suspends.
    toolbar.suspend();
    toolbar.suspend();
    EXPECT_FALSE(toolbar.panel()->isVisible());
    toolbar.resume();
    EXPECT_TRUE(toolbar.panel()->isVisible());
    // hidePanel drops what resume would bring back, so a later resume leaves the panel hidden.
    toolbar.hidePanel();
    toolbar.resume();
    EXPECT_FALSE(toolbar.panel()->isVisible()) << "a second resume has nothing to undo";
}

// Each case builds its own center, tools and toolbar, so one case's state cannot leak into the
// next.
TEST_F(Toolbar, VariantPanelShowsExactlyUnderArrowWhileVisibleExpandedAndNotSuspended) {
    struct Case {
        const char* name;
        Tool tool;
        bool shown;
        bool collapsed;
        bool suspended;
        bool expected;
    };
    const Case cases[] = {
        {"arrow, all conditions", Tool::arrow, true, false, false, true},
        {"pen", Tool::pen, true, false, false, false},
        {"toolbar hidden", Tool::arrow, false, false, false, false},
        {"collapsed", Tool::arrow, true, true, false, false},
        {"suspended", Tool::arrow, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotificationCenter caseCenter;
        ToolController caseTools(caseCenter);
        ToolbarPanelController bar(caseTools, caseCenter);
        // Collapse is applied and awaited first, then show and suspend, and the tool is set last
        // so the variant panel's decision sees every condition at once.
        if (c.collapsed) {
            bar.setCollapsed(true);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !bar.isResizing(); }, animationWait));
        }
        if (c.shown)
            bar.showPanel();
        if (c.suspended)
            bar.suspend();
        caseTools.setTool(c.tool);
        EXPECT_EQ(bar.variantPanel().isPresented(), c.expected);
        EXPECT_EQ(bar.variantPanel().panel()->isVisible(), c.expected);
    }
}

TEST_F(Toolbar, VariantPanelSitsCentredUnderTheArrowButtonAndLeavesWithTheTool) {
    toolbar.showPanel();
    tools.setTool(Tool::arrow);
    ASSERT_TRUE(variantShown());
    NonKeyToolbarPanel* variant = toolbar.variantPanel().panel();
    const QRect arrow(button(Tool::arrow)->mapToGlobal(QPoint(0, 0)), button(Tool::arrow)->size());
    const QRect bar = toolbar.panel()->geometry();
    // The panel fades in; its geometry is read once the opacity reaches 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return variant->windowOpacity() == 1.0; }, animationWait));
    EXPECT_LE(std::abs(variant->geometry().center().x() - arrow.center().x()), 1);
    // The variant panel sits 6 pixels below the toolbar's bottom edge.
    EXPECT_EQ(variant->y(), bar.y() + bar.height() + 6);

    // Suspend and hidePanel dismiss the variant panel, and resume and showPanel present it again
    // while the arrow is still the tool.
    toolbar.suspend();
    EXPECT_FALSE(toolbar.variantPanel().isPresented());
    toolbar.resume();
    EXPECT_TRUE(toolbar.variantPanel().isPresented()) << "back with the toolbar";
    toolbar.hidePanel();
    EXPECT_FALSE(toolbar.variantPanel().isPresented());
    toolbar.showPanel();
    EXPECT_TRUE(toolbar.variantPanel().isPresented());

    tools.setTool(Tool::pen);
    EXPECT_FALSE(toolbar.variantPanel().isPresented());
    // Leaving the arrow dismisses the panel at once, but the window stays visible until its
    // fade-out ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !variant->isVisible(); }, animationWait));
}

TEST_F(Toolbar, VariantPanelAppearsAfterAnExpansionOnlyOnceTheAnimationHasFinished) {
    toolbar.showPanel();
    tools.setTool(Tool::arrow);
    ASSERT_TRUE(variantShown());
    toolbar.setCollapsed(true);
    // Collapsing dismisses the variant panel before the shrink animation starts.
    EXPECT_FALSE(toolbar.variantPanel().isPresented()) << "collapsing dismisses it first";
    ASSERT_TRUE(waitForResize());
    EXPECT_TRUE(variantGone());
    tools.setTool(Tool::pen);
    // Choosing the arrow again while collapsed must not present the panel.
    tools.setTool(Tool::arrow);
    EXPECT_FALSE(toolbar.variantPanel().isPresented()) << "no panel while collapsed";

    toolbar.setCollapsed(false);
    ASSERT_TRUE(toolbar.isResizing());
    // While the toolbar grows back, the panel is held back and appears only once the resize is
    // over.
    EXPECT_FALSE(toolbar.variantPanel().isPresented()) << "not while the toolbar still grows";
    ASSERT_TRUE(waitForResize());
    EXPECT_TRUE(variantShown());
    EXPECT_EQ(toolbar.panel()->width(), toolbar.expandedWidth());
}

TEST_F(Toolbar, VariantPanelFollowsTheToolbarDuringADragWithoutAnimation) {
    toolbar.showPanel();
    tools.setTool(Tool::arrow);
    NonKeyToolbarPanel* variant = toolbar.variantPanel().panel();
    // The drag starts only once the fade-in has finished, so the final opacity check tests the
    // drag itself and not a fade still in progress.
    ASSERT_TRUE(QTest::qWaitFor([&] { return variant->windowOpacity() == 1.0; }, animationWait));
    const QPoint barStart = toolbar.panel()->pos();
    const QPoint variantStart = variant->pos();

    const QPoint by(-140, 230);
    DragHandleView* handle = toolbar.dragHandle();
    const QPoint start = handle->mapToGlobal(handle->rect().center());
    sendMouse(handle, QEvent::MouseButtonPress, start);
    // A press on the handle starts a drag, since this handle belongs to a panel.
    EXPECT_TRUE(handle->isDragging());
    sendMouse(handle, QEvent::MouseMove, start + by / 2);
    // Both windows must move by the same half delta on the intermediate move, not just at release.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return toolbar.panel()->pos() == barStart + by / 2 &&
                   variant->pos() == variantStart + by / 2;
        },
        animationWait));
    EXPECT_EQ(toolbar.panel()->pos(), barStart + by / 2);
    EXPECT_EQ(variant->pos(), variantStart + by / 2) << "moved along on every step";
    sendMouse(handle, QEvent::MouseMove, start + by);
    sendMouse(handle, QEvent::MouseButtonRelease, start + by);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return toolbar.panel()->pos() == barStart + by && variant->pos() == variantStart + by;
        },
        animationWait));
    EXPECT_FALSE(handle->isDragging());
    EXPECT_EQ(toolbar.panel()->pos(), barStart + by);
    EXPECT_EQ(variant->pos(), variantStart + by);
    // Opacity stays at 1, so moving with the toolbar does not fade the panel out and back in.
    EXPECT_EQ(variant->windowOpacity(), 1.0);
}

TEST_F(Toolbar, ClickingTheToolbarLeavesTheKeyboardWithTheFocusedWindow) {
    // The toolbar and the variant panel are created so that they never take keyboard focus or
    // become active when shown.
    EXPECT_TRUE(toolbar.panel()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(toolbar.panel()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(
        toolbar.variantPanel().panel()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

    toolbar.showPanel();
    tools.setTool(Tool::arrow);
    // The offscreen platform activates every window it shows, so the editor comes last.
    QLineEdit editor;
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    // Clicks on a tool button and a swatch, then a press on the variant panel's caption button,
    // must all leave the editor active.
    QTest::mouseClick(button(Tool::pen), Qt::LeftButton);
    QTest::mouseClick(toolbar.colorPalette()->swatches()[0], Qt::LeftButton);
    tools.setTool(Tool::arrow);
    QTest::mousePress(toolbar.variantPanel().captionButton(), Qt::LeftButton);
    // The press has been taken, and the variant panel, shown again for the arrow, has
    // finished coming in: whatever its showing or the press would do to the keyboard
    // has been done.
    NonKeyToolbarPanel* variant = toolbar.variantPanel().panel();
    // The caption option is toggled by the press, and the panel has finished its fade-in, before
    // the focus is checked.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return tools.arrowAutoCaption() && toolbar.variantPanel().isPresented() &&
                   variant->windowOpacity() == 1.0;
        },
        animationWait));
    EXPECT_EQ(QApplication::activeWindow(), &editor);
    EXPECT_EQ(QApplication::focusWidget(), &editor);
    EXPECT_TRUE(tools.arrowAutoCaption());
}

TEST_F(Toolbar, RendersExpandedCollapsedAndVariantPanelPictures) {
    toolbar.showPanel();
    tools.setTool(Tool::arrow);
    tools.setColor(palette::systemBlue);
    NonKeyToolbarPanel* variant = toolbar.variantPanel().panel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return variant->windowOpacity() == 1.0; }, animationWait));
    // Saved at 1x and 2x, so both pixel densities can be inspected.
    saveOnBackdrop(toolbar.panel(), QStringLiteral("toolbar-expanded.png"));
    saveOnBackdrop(toolbar.panel(), QStringLiteral("toolbar-expanded@2x.png"), 2.0);
    saveOnBackdrop(variant, QStringLiteral("arrow-variant-panel.png"));
    expectNothingClipped(variant);

    // The row's right inset is empty: the last control ends 12 short of the edge.
    const QImage picture = toolbar.panel()->grab().toImage();
    const QRect clear(toolbar.clearButton()->mapTo(toolbar.panel(), QPoint(0, 0)),
                      toolbar.clearButton()->size());
    // QRect::right() is left + width - 1, so for a 971-wide panel and a clear button from 927 to
    // 958 this gives 971 - 958 - 1 = 12.
    EXPECT_EQ(toolbar.panel()->width() - clear.right() - 1, 12);

    toolbar.setCollapsed(true);
    ASSERT_TRUE(waitForResize());
    saveOnBackdrop(toolbar.panel(), QStringLiteral("toolbar-collapsed.png"));
}

// A handle with no panel to move ignores the press and never enters the dragging state.
TEST(DragHandle, DoesNothingWithoutAPanel) {
    DragHandleView handle;
    handle.resize(16, 30);
    // The local point (8, 15) is the centre of the 16 by 30 handle; the global point has no effect
    // here.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(8, 15), QPointF(108, 115), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&handle, &press);
    EXPECT_FALSE(handle.isDragging());
}

// Destroys a toolbar mid-animation and then uses its center again, so anything left registered or
// still running would touch freed memory.
TEST(ToolbarLifetime, DestroyedWhileCollapsingLeavesNothingBehind) {
    NotificationCenter center;
    ToolController tools(center);
    // A toolbar of its own, taken through the same steps just after: once its animations
    // have run out, the destroyed toolbar's would have too.
    NotificationCenter witnessCenter;
    ToolController witnessTools(witnessCenter);
    ToolbarPanelController witness(witnessTools, witnessCenter);
    // Shows the panel, picks the arrow so a variant panel is presented, then collapses and at once
    // expands, leaving animations in flight.
    const auto collapseAndExpandWithTheArrow = [](ToolbarPanelController& toolbar,
                                                  ToolController& tools) {
        toolbar.showPanel();
        tools.setTool(Tool::arrow);
        toolbar.setCollapsed(true);
        toolbar.setCollapsed(false);
    };
    {
        ToolbarPanelController toolbar(tools, center);
        collapseAndExpandWithTheArrow(toolbar, tools);
        collapseAndExpandWithTheArrow(witness, witnessTools);
        // Five observers are registered while the toolbar lives.
        EXPECT_EQ(center.observerCount(), 5u); // toolbar 2, palettes 2, variant panel 1
    }
    // Destroying the toolbar removes every observer it and its parts registered.
    EXPECT_EQ(center.observerCount(), 0u);
    // Expanded again, the witness brings its variant panel back in once the resize is over.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !witness.isResizing() && witness.variantPanel().isPresented() &&
                   witness.variantPanel().panel()->windowOpacity() == 1.0;
        },
        animationWait));
    // Posting on the original center after destruction must reach no observer.
    tools.setTool(Tool::pen);
    center.post(notifications::toolbarToggleCollapse);
}
