/*
 * Drives a CanvasView through its pointer, stylus and key entry points and through real Qt mouse
 * and key events, then checks the annotation store, the undo manager, the caption-editor requests
 * a fake factory records, and the notifications posted to a private centre. The fixture builds the
 * centre, a ToolController and the canvas in that order, because each is constructed from the ones
 * before it and members initialise in declaration order. Every notification of five watched names
 * is copied into `posted`, so tests can count or inspect them afterwards. The LaserPainter tests
 * at the end paint trail pictures into images and compare them pixel by pixel.
 */
#include "FakeCaptionEditor.h"

#include "canvas/CanvasView.h"
#include "canvas/LaserPainter.h"
#include "model/DrawingAction.h"
#include "model/ToolController.h"
#include "shared/NotificationCenter.h"
#include "shared/NotificationNames.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace markora;
using markora::testing::FakeEditorFactory;

namespace {

// One posted notification, copied when it arrives, so tests can still read it after the
// notification itself is gone.
struct Posted {
    QString name;
    const void* object;
    QVariantMap userInfo;
};

class CanvasInputTest : public ::testing::Test {
protected:
    // The canvas stays 800 × 600 unless a test resizes it. Tests rely on this: the 460 wrap width
    // and the flip from widget y 20 to canvas y 580 both follow from it.
    CanvasInputTest() {
        canvas.resize(800, 600);
        for (const auto& name :
             {notifications::canvasCaptionStateDidChange, notifications::overlaySpaceHeldChanged,
              notifications::toolbarToggleCollapse, notifications::captureCopyRequested,
              notifications::captureSaveRequested}) {
            // Every notification of these names is appended to `posted` in the order it arrives,
            // so `posted.back()` is always the latest one.
            center.addObserver(name, nullptr, [this](const Notification& n) {
                posted.push_back({n.name, n.object, n.userInfo});
            });
        }
    }

    // Gives a press, exactly one drag and a release, so a shape tool stores a two-point mark. The
    // same modifiers go to the drag and to the release, so Shift constrains the final point.
    void drag(Tool tool, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {}) {
        tools.setTool(tool);
        canvas.pointerDown(from);
        canvas.pointerDragged(to, modifiers);
        canvas.pointerUp(modifiers);
    }

    // Counts the recorded notifications that have this name; it returns 0 if none were posted.
    int count(QLatin1StringView name) const {
        return int(std::count_if(posted.begin(), posted.end(),
                                 [name](const Posted& p) { return p.name == name; }));
    }

    // True when every pixel has zero alpha; an image with no pixels also counts as empty.
    static bool isEmptyImage(const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0)
                    return false;
        return true;
    }

    // Builds the key description that `keyDown` and `keyUp` take, without going through a Qt
    // event.
    static KeyDescription key(int code, QString characters = {},
                              Qt::KeyboardModifiers modifiers = {}) {
        KeyDescription k;
        k.key = code;
        k.characters = std::move(characters);
        k.modifiers = modifiers;
        return k;
    }

    NotificationCenter center;
    ToolController tools{center};
    FakeEditorFactory editors;
    CanvasView canvas{tools, center, editors.factory()};
    // Only tests that install it through `setSpacebarPanSource` read this flag. Each call reads it
    // afresh, so changing it affects the next key event.
    bool spacebarPan = true;
    std::vector<Posted> posted;
};

// Tries a bare click with every drawing tool. Only the pen leaves a mark, a one-point dot, and
// that dot is one undo step and opens no caption.
TEST_F(CanvasInputTest, AClickStoresOnlyAPenMark) {
    for (Tool tool :
         {Tool::pen, Tool::highlighter, Tool::arrow, Tool::line, Tool::rectangle, Tool::ellipse}) {
        tools.setTool(tool);
        canvas.pointerDown({10, 10});
        EXPECT_TRUE(canvas.hasMarkInProgress());
        canvas.pointerUp({});
        EXPECT_FALSE(canvas.hasMarkInProgress());
    }
    ASSERT_EQ(canvas.store().annotations().size(), 1u);
    const Annotation& dot = canvas.store().annotations().front();
    EXPECT_EQ(dot.tool, Tool::pen);
    EXPECT_EQ(dot.points, std::vector<QPointF>{QPointF(10, 10)});
    EXPECT_EQ(canvas.undoManager().undoCount(), 1u);
    EXPECT_TRUE(editors.requests.empty());

    // Invisible, but erasable and undoable like any mark.
    tools.setTool(Tool::eraser);
    // The press lands 9 points from the dot, close enough for the eraser to take it.
    canvas.pointerDown({19, 10});
    EXPECT_TRUE(canvas.store().annotations().empty());
    // The first undo brings back the erased dot and the second removes the dot itself, so the
    // erasure and the click are separate steps.
    canvas.undoManager().undo();
    EXPECT_EQ(canvas.store().annotations().size(), 1u);
    canvas.undoManager().undo();
    EXPECT_TRUE(canvas.store().annotations().empty());
}

// Six points: the press, four Shift drags that leave a highlighter stroke unconstrained, and the
// final drag. The release adds no point of its own.
TEST_F(CanvasInputTest, AStrokeTakesTheControllersStateAndEveryPoint) {
    tools.setColor(palette::systemBlue);
    tools.setLineWidth(8);
    tools.setTool(Tool::highlighter);
    canvas.pointerDown({1, 1});
    for (int i = 2; i < 6; ++i)
        canvas.pointerDragged({qreal(i), qreal(i)}, Qt::ShiftModifier);
    // The mark keeps its own tool when the tool changes mid-drag.
    tools.setTool(Tool::line);
    canvas.pointerDragged({9, 9}, {});
    canvas.pointerUp();
    ASSERT_EQ(canvas.store().annotations().size(), 1u);
    const Annotation& mark = canvas.store().annotations().front();
    EXPECT_EQ(mark.tool, Tool::highlighter);
    EXPECT_EQ(mark.color, palette::systemBlue);
    EXPECT_EQ(mark.lineWidth, 8);
    EXPECT_EQ(mark.points.size(), 6u);
    EXPECT_EQ(mark.points.back(), QPointF(9, 9));
}

// Each case starts at the origin. Lines and arrows are projected onto the nearest multiple of 45°:
// (10, 3) gives (10, 0), and (10, 9) gives ((10+9)/2, (10+9)/2) = (9.5, 9.5). Rectangles and
// ellipses become squares with side max(|dx|, |dy|), keeping each sign: (10, −4) gives (10, −10),
// and (−3, 5) gives (−5, 5).
TEST_F(CanvasInputTest, ShiftConstrainsLinesToAnglesAndShapesToSquares) {
    struct Case {
        Tool tool;
        QPointF to;
        QPointF expected;
    };
    const Case cases[] = {
        {Tool::line, {10, 3}, {10, 0}},    {Tool::line, {10, 9}, {9.5, 9.5}},
        {Tool::arrow, {-3, 10}, {0, 10}},  {Tool::rectangle, {10, -4}, {10, -10}},
        {Tool::ellipse, {-3, 5}, {-5, 5}},
    };
    for (const Case& c : cases) {
        drag(c.tool, {0, 0}, c.to, Qt::ShiftModifier);
        const Annotation& mark = canvas.store().annotations().back();
        ASSERT_EQ(mark.points.size(), 2u);
        EXPECT_NEAR(mark.points[1].x(), c.expected.x(), 1e-9) << rawValue(c.tool).toStdString();
        EXPECT_NEAR(mark.points[1].y(), c.expected.y(), 1e-9) << rawValue(c.tool).toStdString();
    }
    // Without Shift the end point is stored as dragged.
    drag(Tool::line, {0, 0}, {10, 3});
    EXPECT_EQ(canvas.store().annotations().back().points[1], QPointF(10, 3));
}

// A second press while a pen stroke is in progress throws the first stroke away rather than
// storing it; only the stroke from (50, 50) survives.
TEST_F(CanvasInputTest, APressDuringAMarkStartsANewOne) {
    tools.setTool(Tool::pen);
    canvas.pointerDown({0, 0});
    canvas.pointerDragged({5, 5}, {});
    canvas.pointerDown({50, 50});
    canvas.pointerDragged({60, 60}, {});
    canvas.pointerUp();
    ASSERT_EQ(canvas.store().annotations().size(), 1u);
    EXPECT_EQ(canvas.store().annotations().front().points,
              (std::vector<QPointF>{{50, 50}, {60, 60}}));
}

// Line widths here are whatever the controller holds; the threshold arithmetic at the press
// assumes a width of 4.
TEST_F(CanvasInputTest, TheEraserRemovesTheTopmostHitOnePerEvent) {
    drag(Tool::line, {0, 100}, {200, 100});
    drag(Tool::rectangle, {50, 50}, {150, 150});
    drag(Tool::line, {0, 300}, {200, 300});
    const QUuid bottom = canvas.store().annotations()[0].id();
    tools.setTool(Tool::eraser);

    // A distance of exactly 10 misses, so a hit needs to be strictly inside the threshold. The
    // drag to 8 points away then takes the lower line.
    canvas.pointerDown({100, 300 + 10}); // threshold 4 × 0.5 + 8 = 10: a miss
    EXPECT_EQ(canvas.store().annotations().size(), 3u);
    canvas.pointerDragged({100, 300 + 8}, {});
    EXPECT_EQ(canvas.store().annotations().size(), 2u);

    // A rectangle is hit only near its outline: this point is 20 from the line and at least 30
    // from every edge.
    canvas.pointerDragged({100, 120}, {}); // inside the rectangle, away from its edges
    EXPECT_EQ(canvas.store().annotations().size(), 2u);
    // Both the line and the rectangle's edge at x = 50 are under this point: the later goes.
    canvas.pointerDragged({52, 100}, {});
    ASSERT_EQ(canvas.store().annotations().size(), 1u);
    EXPECT_EQ(canvas.store().annotations().front().id(), bottom);
    canvas.pointerUp();
    EXPECT_FALSE(canvas.hasMarkInProgress());
    // Every stroke and every erasure is its own undo step, even when both erasures happen in one
    // drag.
    EXPECT_EQ(canvas.undoManager().undoCount(), 5u); // three marks, two erasures
    canvas.undoManager().undo();
    EXPECT_EQ(canvas.store().annotations().size(), 2u);
}

// clearAll on an empty canvas records nothing. With marks present it is a single step: 2 adds + 1
// clear = 3, and one undo restores both lines.
TEST_F(CanvasInputTest, ClearAllIsOneStepAndNothingOnAnEmptyCanvas) {
    canvas.clearAll();
    EXPECT_EQ(canvas.undoManager().undoCount(), 0u);
    drag(Tool::line, {0, 0}, {10, 10});
    drag(Tool::line, {0, 20}, {10, 30});
    canvas.clearAll();
    EXPECT_TRUE(canvas.store().annotations().empty());
    EXPECT_EQ(canvas.undoManager().undoCount(), 3u);
    canvas.undoManager().undo();
    EXPECT_EQ(canvas.store().annotations().size(), 2u);
}

// The cursor tool starts no mark and stores nothing for a press–drag–release.
TEST_F(CanvasInputTest, TheCursorToolDoesNothing) {
    tools.setTool(Tool::cursor);
    canvas.pointerDown({10, 10});
    canvas.pointerDragged({20, 20}, {});
    canvas.pointerUp();
    EXPECT_FALSE(canvas.hasMarkInProgress());
    EXPECT_TRUE(canvas.store().annotations().empty());
}

// The anchor sits 22 points behind the tail, against the arrow's direction. The arrow from (100,
// 100) toward +x gives (78, 100) with the right edge, so the text extends leftward. The arrow from
// (300, 100) toward +y gives (300, 78) with the left edge.
TEST_F(CanvasInputTest, AnAutoCaptionedArrowOpensItsCaptionBehindTheTail) {
    tools.setArrowAutoCaption(true);
    tools.setColor(palette::systemGreen);
    drag(Tool::arrow, {100, 100}, {200, 100});
    drag(Tool::arrow, {300, 100}, {300, 200});
    tools.setTool(Tool::arrow);
    canvas.pointerDown({400, 400}); // a click: nothing stored, no caption
    canvas.pointerUp();

    // The click at (400, 400) stores nothing, so it asks for no caption; only the two real arrows
    // did.
    ASSERT_EQ(editors.requests.size(), 2u);
    EXPECT_EQ(editors.requests[0].anchorPoint, QPointF(78, 100));
    EXPECT_EQ(editors.requests[0].anchorEdge, CaptionAnchorEdge::right);
    EXPECT_EQ(editors.requests[0].textColor, palette::systemGreen);
    EXPECT_EQ(editors.requests[1].anchorPoint, QPointF(300, 78));
    EXPECT_EQ(editors.requests[1].anchorEdge, CaptionAnchorEdge::left);
    EXPECT_EQ(canvas.store().annotations().size(), 2u);
    // Each (empty) caption was closed by the next press.
    EXPECT_EQ(editors.editors[0]->commits, 1);
    EXPECT_EQ(editors.editors[1]->commits, 1);
    EXPECT_EQ(canvas.captionEditor(), nullptr);
    // One open and one close for each caption: 2 × 2 = 4. The second close comes from the click at
    // (400, 400).
    EXPECT_EQ(count(notifications::canvasCaptionStateDidChange), 4);
}

TEST_F(CanvasInputTest, ACaptionCommitsWithTheColourOfTheMoment) {
    tools.setTool(Tool::text);
    tools.setLineWidth(2);
    CaptionFormatting bold;
    bold.bold = true;
    tools.setCaptionFormatting(bold);
    canvas.pointerDown({40, 500});
    ASSERT_EQ(editors.editors.size(), 1u);
    auto* editor = editors.editors[0];
    EXPECT_EQ(editor->attachedTo, &canvas);
    EXPECT_EQ(editor->request.anchorPoint, QPointF(40, 500));
    EXPECT_EQ(editor->request.anchorEdge, CaptionAnchorEdge::left);
    EXPECT_EQ(editor->request.formatting, bold);
    // 0.6 × 800 = 480, capped to 460.
    EXPECT_EQ(editor->request.wrapWidth, 460); // 0.6 × 800 capped
    EXPECT_EQ(count(notifications::canvasCaptionStateDidChange), 1);
    EXPECT_EQ(posted.back().object, &canvas);

    editor->text = QStringLiteral("Hello");
    tools.setColor(palette::systemPurple);
    // The press at (50, 480) below falls inside this area, which spans x 40–280 and y 460–500, so
    // the canvas leaves it to the editor.
    editor->area = QRectF(40, 460, 240, 40);
    canvas.pointerDown({50, 480}); // on the editor: it handles the press itself
    EXPECT_EQ(canvas.captionEditor(), editor);
    // The colour changed to purple after the editor opened, and the stored caption takes purple.
    // The colour is read at commit, not at open.
    canvas.pointerDown({600, 100}); // outside: commits, then opens the next caption
    ASSERT_EQ(canvas.store().annotations().size(), 1u);
    const Annotation& caption = canvas.store().annotations().front();
    EXPECT_EQ(caption.tool, Tool::text);
    EXPECT_EQ(caption.text, QStringLiteral("Hello"));
    EXPECT_EQ(caption.color, palette::systemPurple);
    EXPECT_EQ(caption.lineWidth, 2);
    EXPECT_EQ(caption.captionFormatting, bold);
    EXPECT_EQ(caption.points, std::vector<QPointF>{QPointF(40, 500)});
    // Open, close, then open again for the press outside: 3 notifications.
    EXPECT_EQ(count(notifications::canvasCaptionStateDidChange), 3);
    ASSERT_EQ(editors.editors.size(), 2u);
    EXPECT_EQ(canvas.captionEditor(), editors.editors[1]);
}

TEST_F(CanvasInputTest, TheWrapWidthFollowsANarrowWindow) {
    canvas.resize(500, 400);
    tools.setTool(Tool::text);
    canvas.pointerDown({10, 10});
    ASSERT_EQ(editors.requests.size(), 1u);
    // 0.6 × 500 = 300, which is under the 460 cap, so the width is used as is.
    EXPECT_EQ(editors.requests[0].wrapWidth, 300);
}

TEST_F(CanvasInputTest, EscapeCancelsACaptionAndAToolChangeCommitsIt) {
    tools.setTool(Tool::text);
    canvas.pointerDown({10, 10});
    editors.editors[0]->text = QStringLiteral("discarded");
    // Cancelling dismisses the editor without storing its text and leaves the text tool chosen.
    canvas.cancelOperation();
    EXPECT_EQ(canvas.captionEditor(), nullptr);
    EXPECT_EQ(editors.editors[0]->dismissals, 1);
    EXPECT_TRUE(canvas.store().annotations().empty());
    EXPECT_EQ(tools.tool(), Tool::text);

    canvas.pointerDown({10, 10});
    editors.editors[1]->text = QStringLiteral("kept");
    tools.setTool(Tool::pen);
    EXPECT_EQ(canvas.captionEditor(), nullptr);
    EXPECT_EQ(canvas.store().annotations().size(), 1u);
    // Two opens and two closes: the cancel closed the first editor and the tool change closed the
    // second.
    EXPECT_EQ(count(notifications::canvasCaptionStateDidChange), 4);

    // With no editor open, cancelOperation falls back to choosing the cursor tool.
    canvas.cancelOperation(); // no editor: back to the cursor tool
    EXPECT_EQ(tools.tool(), Tool::cursor);
}

TEST_F(CanvasInputTest, AFormattingChangeBecomesTheNextCaptionsFormatting) {
    CaptionFormatting large;
    large.size = CaptionSize::large;
    // A formatting change reported by the editor is written into the shared ToolController, which
    // seeds the next caption.
    canvas.captionEditorDidChangeFormatting(large);
    EXPECT_EQ(tools.captionFormatting(), large);
}

TEST_F(CanvasInputTest, WithoutAFactoryNoEditorOpens) {
    // An empty factory means a text press opens nothing and posts no caption-state notification.
    canvas.setCaptionEditorFactory({});
    tools.setTool(Tool::text);
    canvas.pointerDown({10, 10});
    EXPECT_EQ(canvas.captionEditor(), nullptr);
    EXPECT_EQ(count(notifications::canvasCaptionStateDidChange), 0);
}

TEST_F(CanvasInputTest, KeysActOnTheCanvas) {
    canvas.setSpacebarPanSource([this] { return spacebarPan; });
    tools.setTool(Tool::pen);

    // Each handled key returns true: a letter picks a tool, Tab and the Control shortcuts only
    // post notifications.
    EXPECT_TRUE(canvas.keyDown(key(Qt::Key_R, "r")));
    EXPECT_EQ(tools.tool(), Tool::rectangle);
    EXPECT_TRUE(canvas.keyDown(key(Qt::Key_Tab)));
    EXPECT_EQ(count(notifications::toolbarToggleCollapse), 1);
    EXPECT_TRUE(canvas.keyDown(key(Qt::Key_C, "c", Qt::ControlModifier)));
    EXPECT_TRUE(canvas.keyDown(key(Qt::Key_S, "s", Qt::ControlModifier)));
    EXPECT_EQ(count(notifications::captureCopyRequested), 1);
    EXPECT_EQ(count(notifications::captureSaveRequested), 1);

    // Backspace on an empty canvas records nothing. On a canvas with marks, Delete empties it in
    // one undoable step.
    canvas.keyDown(key(Qt::Key_Backspace)); // empty canvas: nothing recorded
    EXPECT_EQ(canvas.undoManager().undoCount(), 0u);
    drag(Tool::line, {0, 0}, {10, 10});
    EXPECT_TRUE(canvas.keyDown(key(Qt::Key_Delete)));
    EXPECT_TRUE(canvas.store().annotations().empty());
    EXPECT_TRUE(canvas.keyDown(key(Qt::Key_Z, "z", Qt::ControlModifier)));
    EXPECT_EQ(canvas.store().annotations().size(), 1u);
    // Control-Shift-Z redoes the removal that Control-Z had undone.
    EXPECT_TRUE(canvas.keyDown(key(Qt::Key_Z, "Z", Qt::ControlModifier | Qt::ShiftModifier)));
    EXPECT_TRUE(canvas.store().annotations().empty());

    // An unbound letter returns false, so the event can go elsewhere.
    EXPECT_FALSE(canvas.keyDown(key(Qt::Key_X, "x")));
    EXPECT_TRUE(canvas.keyDown(key(Qt::Key_Escape)));
    EXPECT_EQ(tools.tool(), Tool::cursor);
    // Escape is still reported as handled when the cursor tool is already chosen.
    EXPECT_TRUE(canvas.keyDown(key(Qt::Key_Escape))); // the cursor tool swallows it
    EXPECT_EQ(tools.tool(), Tool::cursor);
}

TEST_F(CanvasInputTest, UndoWorksWithAnEditorOpen) {
    drag(Tool::line, {0, 0}, {10, 10});
    tools.setTool(Tool::text);
    canvas.pointerDown({100, 100});
    ASSERT_NE(canvas.captionEditor(), nullptr);
    // With an editor open, a plain tool letter is not taken by the canvas. Control-Z still undoes
    // the earlier line and leaves the editor open.
    EXPECT_FALSE(canvas.keyDown(key(Qt::Key_P, "p")));
    EXPECT_TRUE(canvas.keyDown(key(Qt::Key_Z, "z", Qt::ControlModifier)));
    EXPECT_TRUE(canvas.store().annotations().empty());
    EXPECT_NE(canvas.captionEditor(), nullptr);
}

// The first real press reports held with both user-info keys. The auto-repeat press and release
// between them post nothing, and the real release reports not held: 2 notifications in total.
TEST_F(CanvasInputTest, SpaceHeldIsReportedOnceEachWay) {
    canvas.setSpacebarPanSource([this] { return spacebarPan; });
    tools.setTool(Tool::pen);
    canvas.setFocus();
    QTest::keyPress(&canvas, Qt::Key_Space);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(&canvas, &repeat);
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                            true);
    QApplication::sendEvent(&canvas, &repeatRelease);
    QTest::keyRelease(&canvas, Qt::Key_Space);

    ASSERT_EQ(count(notifications::overlaySpaceHeldChanged), 2);
    EXPECT_EQ(posted[0].userInfo,
              (QVariantMap{{notifications::heldKey, true}, {notifications::synthKey, true}}));
    EXPECT_EQ(posted[1].userInfo, (QVariantMap{{notifications::heldKey, false}}));

    // With the preference off the press is not ours, but the release is still reported.
    spacebarPan = false;
    // With the preference off, keyDown declines the space. keyUp still takes it and posts a third
    // notification, so an observer never stays stuck in the held state.
    EXPECT_FALSE(canvas.keyDown(key(Qt::Key_Space, " ")));
    EXPECT_TRUE(canvas.keyUp(key(Qt::Key_Space, " ")));
    EXPECT_EQ(count(notifications::overlaySpaceHeldChanged), 3);
}

// Presses that arrive without releases between them and are not marked as repeats are counted
// once, until a release. A press after that release is reported again.
TEST_F(CanvasInputTest, AHeldSpaceRepeatingAsPressesAloneIsReportedOnce) {
    tools.setTool(Tool::pen);
    canvas.setFocus();
    const auto send = [this](QEvent::Type type) {
        // Detectable auto-repeat: no release between the presses, none marked as a repeat.
        QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, 65, 0x20, 0, QStringLiteral(" "));
        QApplication::sendEvent(&canvas, &event);
    };
    send(QEvent::KeyPress);
    send(QEvent::KeyPress);
    send(QEvent::KeyPress);
    EXPECT_EQ(count(notifications::overlaySpaceHeldChanged), 1);
    send(QEvent::KeyRelease);
    EXPECT_EQ(count(notifications::overlaySpaceHeldChanged), 2);
    send(QEvent::KeyPress);
    EXPECT_EQ(count(notifications::overlaySpaceHeldChanged), 3) << "pressed again";
}

TEST_F(CanvasInputTest, KeyEventsAreTranslatedFromQt) {
    QKeyEvent ctrlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    // The control character the event carries is replaced by the key's own letter, in upper case
    // when Shift is held, so shortcuts match on letters.
    const KeyDescription copy = CanvasView::describeKey(ctrlC);
    EXPECT_EQ(copy.characters, QStringLiteral("c"));
    EXPECT_TRUE(copy.isCommandOnly());
    QKeyEvent shiftZ(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier,
                     QStringLiteral("\x1a"));
    EXPECT_EQ(CanvasView::describeKey(shiftZ).characters, QStringLiteral("Z"));
    QKeyEvent keypad(QEvent::KeyPress, Qt::Key_1, Qt::KeypadModifier, QStringLiteral("1"));
    // A key from the keypad is not plain, so keypad digits do not act as plain keys.
    EXPECT_FALSE(CanvasView::describeKey(keypad).isPlain());

    tools.setTool(Tool::pen);
    canvas.setFocus();
    // Real key events reach the same handling as `keyDown`: E picks the eraser and Tab posts the
    // collapse toggle.
    QTest::keyClick(&canvas, Qt::Key_E);
    EXPECT_EQ(tools.tool(), Tool::eraser);
    QTest::keyClick(&canvas, Qt::Key_Tab);
    EXPECT_EQ(count(notifications::toolbarToggleCollapse), 1);
}

TEST_F(CanvasInputTest, MouseEventsArriveInCanvasCoordinates) {
    tools.setTool(Tool::line);
    QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(10, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), QPointF(30, 40), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(30, 40));
    ASSERT_EQ(canvas.store().annotations().size(), 1u);
    // Canvas y runs upward from the bottom: widget (10, 20) becomes (10, 600 − 20) = (10, 580).
    // The rectangle maps to y 600 − 500 − 50 = 50 and back.
    EXPECT_EQ(canvas.store().annotations().front().points,
              (std::vector<QPointF>{{10, 580}, {30, 560}}));
    EXPECT_EQ(canvas.toWidgetPoint({10, 580}), QPointF(10, 20));
    EXPECT_EQ(canvas.toWidgetRect(QRectF(0, 500, 100, 50)), QRectF(0, 50, 100, 50));
    EXPECT_EQ(canvas.toCanvasRect(QRectF(0, 50, 100, 50)), QRectF(0, 500, 100, 50));
}

TEST_F(CanvasInputTest, MotionsThatQueuedUpReachTheStrokeTogetherAndNoneIsLost) {
    tools.setTool(Tool::pen);
    QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(10, 20));
    const auto move = [this](int x) {
        QMouseEvent event(QEvent::MouseMove, QPointF(x, 20), QPointF(x, 20), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
    };
    // Handled one after another before the event loop turns, as motions that queued up are.
    for (int x = 20; x <= 60; x += 10)
        move(x);
    ASSERT_TRUE(canvas.inProgress());
    // Motions handled before the event loop turns are queued, and only the press point is in the
    // stroke yet. Delivering the posted event adds all five: 1 + 5 = 6.
    EXPECT_EQ(canvas.inProgress()->points.size(), 1u) << "handed over after the last of them";
    QCoreApplication::sendPostedEvents(&canvas);
    EXPECT_EQ(canvas.inProgress()->points.size(), 6u);
    // A release that comes before the next turn of the loop loses no motion before it.
    move(80);
    // The release first adds the pending move to 80, giving 7 points with none dropped.
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(80, 20));
    ASSERT_EQ(canvas.store().annotations().size(), 1u);
    EXPECT_EQ(canvas.store().annotations().front().points,
              (std::vector<QPointF>{{10, 580}, {20, 580}, {30, 580}, {40, 580}, {50, 580},
                                    {60, 580}, {80, 580}}));
}

// A new step is numbered one above the highest step on the canvas, not one above a running count.
TEST_F(CanvasInputTest, NumberedStepsGoOnFromTheHighestStepOnTheCanvas) {
    const auto numbers = [this] {
        std::vector<int> shown;
        for (const Annotation& mark : canvas.store().annotations())
            shown.push_back(mark.stepNumber);
        return shown;
    };
    tools.setLineWidth(8);
    tools.setColor(palette::systemBlue);
    tools.setTool(Tool::counter);
    for (const QPointF p : {QPointF(100, 100), QPointF(200, 100), QPointF(300, 100)}) {
        canvas.pointerDown(p);
        EXPECT_FALSE(canvas.followsPointer()) << "a step is placed on the press";
        canvas.pointerUp();
    }
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3}));
    const Annotation& first = canvas.store().annotations().front();
    EXPECT_EQ(first.tool, Tool::counter);
    EXPECT_EQ(first.color, palette::systemBlue);
    EXPECT_EQ(first.lineWidth, 8);
    EXPECT_EQ(first.points, std::vector<QPointF>{QPointF(100, 100)});
    EXPECT_EQ(canvas.undoManager().undoCount(), 3u);

    canvas.undoManager().undo();
    canvas.pointerDown({400, 100});
    // After undoing step 3 the highest is 2, so the next press gets 3 again.
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3})) << "the undone number is used again";

    tools.setTool(Tool::eraser);
    // Erasing step 2 leaves 1 and 3, and the next press gets 3 + 1 = 4. After clearAll it gets 1.
    canvas.pointerDown({200, 100}); // the middle step: the highest stays
    tools.setTool(Tool::counter);
    canvas.pointerDown({500, 100});
    EXPECT_EQ(numbers(), (std::vector<int>{1, 3, 4}));

    canvas.clearAll();
    canvas.pointerDown({500, 100});
    EXPECT_EQ(numbers(), (std::vector<int>{1}));
}

TEST_F(CanvasInputTest, TheLaserShowsOnTheWidgetOnlyAndFadesAway) {
    // Counts strong red, opaque pixels in what the widget shows. That picture includes the laser,
    // which `renderFrame` does not.
    const auto redOnWidget = [this] {
        const QImage shown = canvas.grab().toImage();
        int red = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                red += c.alpha() > 0 && c.red() > 200 && c.green() < 120;
            }
        return red;
    };
    tools.setTool(Tool::laser);
    canvas.pointerDown({100, 300});
    EXPECT_TRUE(canvas.followsPointer());
    for (int x = 110; x <= 400; x += 10)
        canvas.pointerDragged({qreal(x), 300}, {});
    // A line 4 points wide from x = 100 to 400, painted by the frames that follow.
    EXPECT_TRUE(QTest::qWaitFor([&] { return redOnWidget() > 1000; }, 500))
        << "the trail shows while it lasts: " << redOnWidget();
    // The trail is drawn only on the widget. It never reaches the annotations' frame, the store or
    // the undo history.
    EXPECT_TRUE(isEmptyImage(canvas.renderFrame())) << "the marks' picture never holds it";
    canvas.pointerUp();
    EXPECT_FALSE(canvas.followsPointer());
    EXPECT_TRUE(canvas.store().annotations().empty());
    EXPECT_EQ(canvas.undoManager().undoCount(), 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return redOnWidget() == 0; }, 1500))
        << "gone within 0.8 s of the last move";
}

// A laser press whose release never reached the canvas (annotating went off while it was
// held, say) ends with the next press, whatever pressed: that press's drags are its own, and
// the dot fades.
TEST_F(CanvasInputTest, APressEndsALaserPressWhoseReleaseNeverCame) {
    using End = CanvasView::StylusEnd;
    // Each press is tried in turn after a laser press whose release was never delivered. It must
    // end the laser hold, keep the drags that follow for itself, and let the dot fade.
    const struct {
        const char* what;
        Tool tool;
        std::optional<End> stylus;
    } presses[] = {
        {"pen", Tool::pen, std::nullopt},
        {"highlighter", Tool::highlighter, std::nullopt},
        {"rectangle", Tool::rectangle, std::nullopt},
        {"arrow", Tool::arrow, std::nullopt},
        {"a stylus's tip", Tool::pen, End::tip},
        {"a stylus's eraser end, the laser still chosen", Tool::laser, End::eraser},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.what);
        canvas.clearAll();
        // Under the next press's path, for an eraser to take.
        const Annotation under =
            Annotation::make(Tool::line, QColor(Qt::blue), 4, {{100, 100}, {200, 160}});
        // Added straight through DrawingAction so the line exists without any pointer input; the
        // later drags run along its own two points.
        DrawingAction::add(under).apply(canvas.store(), canvas.undoManager());
        tools.setTool(Tool::laser);
        canvas.pointerDown({100, 300});
        canvas.pointerDragged({150, 300}, {});
        ASSERT_TRUE(canvas.laser().isHeld());

        tools.setTool(press.tool);
        if (press.stylus)
            canvas.stylusDown({100, 100}, *press.stylus, 0.5);
        else
            canvas.pointerDown({100, 100});
        EXPECT_FALSE(canvas.laser().isHeld());
        canvas.pointerDragged({140, 120}, {});
        canvas.pointerDragged({200, 160}, {});
        canvas.pointerUp();
        const auto& marks = canvas.store().annotations();
        // The stylus eraser end erases even while the laser tool is chosen, so the line under the
        // path goes and no new mark is made.
        if (press.stylus == End::eraser) {
            EXPECT_TRUE(marks.empty()) << "the drags erased";
        } else {
            ASSERT_EQ(marks.size(), 2u);
            EXPECT_EQ(marks.back().tool, press.tool);
            EXPECT_EQ(marks.back().points.back(), QPointF(200, 160));
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !canvas.laser().showsAnythingAt(LaserTrail::Clock::now()); }, 1500))
            << "the dot fades";
    }
}

TEST(LaserPainter, ATrailGrownOverManyFramesLooksLikeOneStrokedAtOnce) {
    // A wiggly piece still growing, then finished, against the same piece painted whole.
    std::vector<QPointF> points;
    // 61 points, x from 20 to 260, following a sine wave with a small jitter, all inside the 320 ×
    // 240 image.
    for (int i = 0; i <= 60; ++i)
        points.emplace_back(20 + i * 4, 150 + 40 * std::sin(i / 6.0) + (i % 3));
    // Paints the first `count` points as one stroke into a fresh transparent image with the given
    // painter. The painter object keeps state between calls, which the comparison below depends
    // on.
    const auto shown = [&](LaserPainter& laser, std::size_t count, bool finished) {
        QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        LaserTrail::Picture picture;
        picture.strokes.push_back({std::vector<QPointF>(points.begin(), points.begin() + count),
                                   QColor(255, 59, 48), 0.75, 7, finished});
        laser.paint(painter, picture, QSizeF(320, 240), 1, QRegion(image.rect()));
        return image;
    };
    LaserPainter grown;
    // Grows the trail three points per frame (2, 5, … 59) before the full-length frames compared
    // below.
    for (std::size_t count = 2; count < points.size(); count += 3)
        shown(grown, count, false);
    LaserPainter whole;
    for (const bool finished : {false, true}) {
        const QImage a = shown(grown, points.size(), finished);
        const QImage b = shown(whole, points.size(), finished);
        int painted = 0, differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QColor ca = a.pixelColor(x, y), cb = b.pixelColor(x, y);
                painted += cb.alpha() > 0;
                // A pixel counts as differing when its alpha differs by more than 40. Fewer than 1
                // in 50 painted pixels may differ, for both the unfinished and the finished
                // stroke.
                differing += std::abs(ca.alpha() - cb.alpha()) > 40;
            }
        EXPECT_GT(painted, 800);
        EXPECT_LT(differing, painted / 50) << "finished " << finished;
    }
}

TEST(LaserPainter, ARepaintOfPartOfATrailMatchesTheTrailPaintedWhole) {
    // An opaque piece is stroked straight onto the canvas, a fading one blended from its own
    // picture: either way a frame that repaints only a few boxes over it leaves the picture
    // a full repaint gives.
    std::vector<QPointF> points;
    for (int i = 0; i <= 60; ++i)
        points.emplace_back(20 + i * 4, 150 + 40 * std::sin(i / 6.0) + (i % 3));
    // Three boxes that cut across the trail stand for a frame that repaints only part of the
    // canvas.
    QRegion boxes;
    for (const QRect& box :
         {QRect(30, 60, 40, 50), QRect(100, 100, 25, 90), QRect(200, 0, 60, 240)})
        boxes += box;
    for (const qreal opacity : {1.0, 0.75}) {
        LaserTrail::Picture picture;
        picture.strokes.push_back({points, QColor(255, 59, 48), opacity, 7, true});
        // Clears the region to transparent with Source composition, then paints over it with
        // SourceOver, as a partial repaint of the widget would.
        const auto paintOver = [&](QImage& image, LaserPainter& laser, const QRegion& region) {
            QPainter painter(&image);
            painter.setClipRegion(region);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(region.boundingRect(), Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            laser.paint(painter, picture, QSizeF(320, 240), 1, region);
        };
        QImage whole(320, 240, QImage::Format_ARGB32_Premultiplied);
        LaserPainter wholePainter;
        paintOver(whole, wholePainter, QRegion(whole.rect()));
        QImage repainted = whole;
        LaserPainter partPainter;
        paintOver(repainted, partPainter, boxes);
        int painted = 0, differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) {
                const QRgb a = whole.pixel(x, y), b = repainted.pixel(x, y);
                painted += boxes.contains(QPoint(x, y)) && qAlpha(a) > 0;
                // Any channel gap over 4 in alpha or red, anywhere in the image, counts as a
                // difference. None is allowed for either the opaque or the fading stroke.
                differing += std::abs(qAlpha(a) - qAlpha(b)) > 4 || std::abs(qRed(a) - qRed(b)) > 4;
            }
        EXPECT_GT(painted, 300) << "opacity " << opacity;
        EXPECT_EQ(differing, 0) << "opacity " << opacity;
    }
}

// The pointer's positions can lie far outside the canvas: a fading piece's picture holds
// only what of it lies on the canvas, however far its points reach.
TEST(LaserPainter, APiecesPictureIsNoLargerThanTheCanvas) {
    const QSizeF canvasSize(320, 240);
    const struct {
        const char* what;
        std::vector<QPointF> points;
        bool shows;
    } cases[] = {
        {"across and far beyond both sides",
         {QPointF(-100000, 100), QPointF(160, 120), QPointF(100000, 140)},
         true},
        {"from far below to far above", {QPointF(100, -50000), QPointF(120, 50000)}, true},
        {"wholly outside", {QPointF(-5000, -5000), QPointF(-4000, 90000)}, false},
    };
    LaserTrail::Picture zigzag;
    quint64 id = 1;
    for (const auto& c : cases) {
        LaserTrail::Picture picture;
        // Each case goes once into its own picture and once into `zigzag`, which gets a distinct
        // id per piece.
        picture.strokes.push_back({c.points, QColor(255, 59, 48), 0.5, id, true});
        zigzag.strokes.push_back({c.points, QColor(255, 59, 48), 0.5, id++, true});
        QImage image(canvasSize.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        LaserPainter laser;
        {
            QPainter painter(&image);
            laser.paint(painter, picture, canvasSize, 1, QRegion(image.rect()));
        }
        // However far the points reach, the painter keeps at most one canvas-sized picture, here
        // 320 × 240 pixels.
        EXPECT_LE(laser.keptPixels(), qint64(canvasSize.width() * canvasSize.height())) << c.what;
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0;
        // Only the two cases that cross the canvas paint more than 100 pixels.
        EXPECT_EQ(painted > 100, c.shows) << c.what << ": " << painted;
    }
    // All of them at once, as a fast zigzag leaves them.
    QImage image(canvasSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    LaserPainter laser;
    QPainter painter(&image);
    // At device pixel ratio 2, each of the two pieces that show may keep up to 640 × 480 device
    // pixels, so the bound is twice that.
    laser.paint(painter, zigzag, canvasSize, 2, QRegion(image.rect()));
    // Two pieces show, each in at most the canvas's device pixels.
    EXPECT_LE(laser.keptPixels(), qint64(2 * (2 * canvasSize.width()) * (2 * canvasSize.height())));
}

// The cursor changes with each setTool call, with no pointer event needed.
TEST_F(CanvasInputTest, TheCursorFollowsTheTool) {
    tools.setTool(Tool::text);
    EXPECT_EQ(canvas.cursor().shape(), Qt::IBeamCursor);
    tools.setTool(Tool::rectangle);
    EXPECT_EQ(canvas.cursor().shape(), Qt::CrossCursor);
    tools.setTool(Tool::pen);
    EXPECT_EQ(canvas.cursor().shape(), Qt::BitmapCursor);
}

} // namespace
