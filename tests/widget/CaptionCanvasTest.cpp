/*
 * Runs the real caption editor on a shown 600 × 500 canvas, driving it with key clicks and
 * pill-button clicks. The tests check when captions open, commit or are dropped, and how
 * formatting carries across canvases through the shared ToolController. They also check where an
 * arrow's automatic caption is anchored, and that a committed caption is drawn on the very pixels
 * where it was typed. The fixture starts on the text tool with a pure blue colour, so `inkBounds`
 * can pick out caption ink. A ScopedObserver counts the caption-state notifications posted by this
 * canvas only.
 */
#include "canvas/CanvasView.h"
#include "caption/CaptionEditorView.h"
#include "caption/CaptionTextView.h"
#include "caption/FormatPillButton.h"
#include "model/ToolController.h"
#include "shared/NotificationCenter.h"
#include "shared/NotificationNames.h"

#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace markora;

namespace {

// A canvas with the real caption editor, a private tool state and notification centre.
class CaptionCanvasTest : public ::testing::Test {
protected:
    CaptionCanvasTest() {
        tools.setColor(QColor(0, 0, 255));
        tools.setTool(Tool::text);
        // The wrap width is 0.6 × 600 = 360.
        canvas.resize(600, 500); // captions wrap at 360
        canvas.show();
        // Counts only notifications whose object is this canvas, so a second canvas made in a test
        // does not add to `stateChanges`.
        stateObserver = ScopedObserver(center, notifications::canvasCaptionStateDidChange, &canvas,
                                       [this](const Notification&) { ++stateChanges; });
    }

    // The static cast relies on the real factory making CaptionEditorView objects. The typing
    // helpers dereference this, so an editor must be open when they are called.
    CaptionEditorView* editor() const {
        return static_cast<CaptionEditorView*>(canvas.captionEditor());
    }
    CaptionTextView* text() const { return editor()->textView(); }
    void type(const char* characters) { QTest::keyClicks(text(), QLatin1String(characters)); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(text(), k, modifiers);
    }
    void click(FormatPillButton* pill) { QTest::mouseClick(pill, Qt::LeftButton); }
    // Delivers pending deferred deletions, so an editor that has been closed is actually destroyed
    // before the next step.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    NotificationCenter center;
    ToolController tools{center};
    CanvasView canvas{tools, center, captionEditorFactory()};
    ScopedObserver stateObserver;
    int stateChanges = 0;
};

// The bounding box of the strongly blue pixels of `image`, in logical pixels.
QRect inkBounds(const QImage& image) {
    // Tests whether each pixel is strongly blue: alpha above 96 and blue above both red and green
    // by more than 64. The union of those pixels is divided by the image's device pixel ratio to
    // give logical coordinates.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QRect bounds;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = line[x];
            if (qAlpha(p) > 96 && qBlue(p) > qRed(p) + 64 && qBlue(p) > qGreen(p) + 64)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    const qreal dpr = image.devicePixelRatio();
    return QRect(QPoint(int(bounds.left() / dpr), int(bounds.top() / dpr)),
                 QPoint(int(bounds.right() / dpr), int(bounds.bottom() / dpr)));
}

} // namespace

TEST_F(CaptionCanvasTest, ATextPressOpensAnEditorThatCommitsOneUndoableCaption) {
    canvas.pointerDown({100, 400});
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(stateChanges, 1);
    // The wrap width is 360, from the fixture's 600-point width. It is stored with the caption, so
    // later drawing wraps the same way.
    EXPECT_EQ(editor()->wrapWidth(), 360);
    type("hello");
    key(Qt::Key_Return);
    EXPECT_EQ(canvas.captionEditor(), nullptr);
    EXPECT_EQ(stateChanges, 2);
    ASSERT_EQ(canvas.store().annotations().size(), 1u);
    const Annotation& caption = canvas.store().annotations()[0];
    EXPECT_EQ(caption.tool, Tool::text);
    EXPECT_EQ(caption.text, QStringLiteral("hello"));
    EXPECT_EQ(caption.points, std::vector<QPointF>{QPointF(100, 400)});
    EXPECT_EQ(caption.captionWrapWidth, 360);
    canvas.undoManager().undo();
    EXPECT_TRUE(canvas.store().annotations().empty());
}

TEST_F(CaptionCanvasTest, AnEmptyCaptionLeavesNoMarkButStillReportsTheClose) {
    canvas.pointerDown({100, 400});
    // A bullet list with no typed text still counts as empty. Return closes the editor without a
    // mark or an undo step but still posts the close, giving 2 notifications.
    click(editor()->bar()->bulletButton());
    key(Qt::Key_Return);
    EXPECT_TRUE(canvas.store().annotations().empty());
    EXPECT_FALSE(canvas.undoManager().canUndo());
    EXPECT_EQ(stateChanges, 2);
}

TEST_F(CaptionCanvasTest, AnOpenCaptionIsCommittedByPressesOutsideToolChangesAndNewCaptions) {
    struct Case {
        const char* name;
        std::function<void()> action;
        bool editorOpenAfter;
    };
    // Every action commits "first". A press outside with the text tool, and beginCaption, each
    // open a fresh editor afterwards; a tool change leaves none open.
    const std::vector<Case> cases{
        {"press outside",
         [this] {
             canvas.pointerDown({400, 100});
         },
         true},
        {"tool change", [this] { tools.setTool(Tool::pen); }, false},
        {"new caption",
         [this] {
             canvas.beginCaption(CaptionAnchorEdge::right, Qt::blue, {500, 300});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tools.setTool(Tool::text);
        canvas.clearAll();
        canvas.pointerDown({100, 400});
        type("first");
        c.action();
        settle();
        ASSERT_EQ(canvas.store().annotations().size(), 1u);
        EXPECT_EQ(canvas.store().annotations()[0].text, QStringLiteral("first"));
        EXPECT_EQ(canvas.captionEditor() != nullptr, c.editorOpenAfter);
        // Leaves no editor open, so the next case starts from a closed state.
        if (canvas.captionEditor())
            canvas.cancelOperation();
        settle();
    }
}

TEST_F(CaptionCanvasTest, PressesOnTheEditorItsBarOrItsHintKeepItOpen) {
    canvas.pointerDown({100, 400});
    type("keep");
    // Turns a child widget's centre, in widget coordinates, into canvas coordinates by flipping y
    // against the canvas height.
    const auto canvasCentre = [this](const QWidget* w) {
        const QPointF c = QRectF(w->geometry()).center();
        return QPointF(c.x(), canvas.height() - c.y());
    };
    for (const QWidget* part :
         {static_cast<QWidget*>(editor()), static_cast<QWidget*>(editor()->bar()),
          static_cast<QWidget*>(editor()->hint())}) {
        canvas.pointerDown(canvasCentre(part));
        ASSERT_NE(canvas.captionEditor(), nullptr);
    }
    EXPECT_TRUE(canvas.store().annotations().empty());
    // No press on these parts committed anything, so the only notification is the open.
    EXPECT_EQ(stateChanges, 1);
}

TEST_F(CaptionCanvasTest, FormattingCarriesOverToTheNextCaptionOnAnyCanvas) {
    // A second canvas shares the same tools and centre, so formatting chosen on one canvas seeds
    // the next caption on the other.
    CanvasView other{tools, center, captionEditorFactory()};
    other.resize(600, 500);
    other.show();

    canvas.pointerDown({100, 400});
    click(editor()->bar()->largeButton());
    click(editor()->bar()->italicButton());
    click(editor()->bar()->numberButton());
    const CaptionFormatting chosen{false, true, CaptionSize::large, CaptionListMode::numbered};
    EXPECT_EQ(tools.captionFormatting(), chosen);
    // Cancelling keeps the formatting chosen on the way.
    key(Qt::Key_Escape);
    EXPECT_EQ(canvas.captionEditor(), nullptr);
    EXPECT_EQ(tools.captionFormatting(), chosen);

    other.pointerDown({200, 300});
    auto* next = static_cast<CaptionEditorView*>(other.captionEditor());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->formatting(), chosen);
    EXPECT_TRUE(next->bar()->largeButton()->isActive());
    EXPECT_TRUE(next->bar()->italicButton()->isActive());
    EXPECT_TRUE(next->bar()->numberButton()->isActive());
    // The large size gives the new editor's text a 32-pixel font.
    EXPECT_EQ(next->textView()->currentCharFormat().font().pixelSize(), 32);
    next->dismiss();
}

TEST_F(CaptionCanvasTest, AnAutoCaptionedArrowOpensItsEditor22PointsBehindItsTail) {
    tools.setTool(Tool::arrow);
    tools.setArrowAutoCaption(true);
    canvas.pointerDown({300, 250});
    canvas.pointerDragged({400, 250}, {});
    canvas.pointerUp();
    ASSERT_NE(editor(), nullptr);
    // 300 − 22 = 278: the anchor is 22 points behind the tail at (300, 250). The right edge makes
    // the box grow leftward, ending before x 300.
    EXPECT_EQ(editor()->anchorPoint(), QPointF(278, 250));
    EXPECT_EQ(editor()->anchorEdge(), CaptionAnchorEdge::right);
    // The box extends to the left, away from the arrow.
    const QRectF box = editor()->canvasFrame();
    EXPECT_LT(box.x() + box.width(), 300);
    EXPECT_EQ(canvas.store().annotations().size(), 1u);
}

// What is typed is what is drawn: Return leaves every glyph where the editor showed it.
TEST_F(CaptionCanvasTest, TheCommittedCaptionIsDrawnWhereItWasTyped) {
    struct Case {
        const char* name;
        QPointF anchor;
        CaptionAnchorEdge edge;
        CaptionFormatting formatting;
        std::vector<const char*> items;
        bool wraps;
    };
    // The fractional anchor checks rounding. The right-anchored cases check right alignment. The
    // list cases check markers and wrapped lines, and the long word checks wrapping inside a word.
    const std::vector<Case> cases{
        {"left", {60.4, 430.6}, CaptionAnchorEdge::left, {}, {"Left anchored"}, false},
        {"right",
         {560, 430},
         CaptionAnchorEdge::right,
         {true, false, CaptionSize::small},
         {"Right anchored"},
         false},
        {"wrapping bullets",
         {40, 460},
         CaptionAnchorEdge::left,
         {false, false, CaptionSize::medium, CaptionListMode::bullet},
         {"a bullet item long enough to wrap onto a second line", "short"},
         true},
        {"wrapping numbers on the right",
         {580, 460},
         CaptionAnchorEdge::right,
         {false, true, CaptionSize::medium, CaptionListMode::numbered},
         {"first item that is long enough to wrap", "second"},
         true},
        {"an overlong word on the right",
         {590, 300},
         CaptionAnchorEdge::right,
         {},
         {"Supercalifragilisticexpialidocious-and-then-some-more"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.clearAll();
        tools.setCaptionFormatting(c.formatting);
        canvas.beginCaption(c.edge, tools.color(), c.anchor);
        ASSERT_NE(editor(), nullptr);
        if (c.formatting.list != CaptionListMode::none)
            editor()->applyListMode(c.formatting.list);
        for (size_t i = 0; i < c.items.size(); ++i) {
            if (i > 0)
                key(Qt::Key_Return, Qt::ShiftModifier);
            type(c.items[i]);
        }
        // A zero-width cursor keeps the caret out of the ink that is measured.
        text()->setCursorWidth(0);
        QWidget* viewport = text()->viewport();
        const QRect typed =
            inkBounds(viewport->grab().toImage()).translated(viewport->mapTo(&canvas, QPoint()));
        ASSERT_TRUE(typed.isValid());
        int lines = 0;
        for (QTextBlock b = text()->document()->begin(); b.isValid(); b = b.next())
            lines += b.layout()->lineCount();
        // More layout lines than items means at least one item wrapped, which must match what each
        // case expects.
        EXPECT_EQ(lines > int(c.items.size()), c.wraps);

        key(Qt::Key_Return);
        settle();
        ASSERT_EQ(canvas.store().annotations().size(), 1u);
        const QRect drawn = inkBounds(canvas.renderFrame());
        // Each side of the drawn ink may sit at most one pixel from where it was typed.
        EXPECT_LE(std::abs(drawn.left() - typed.left()), 1);
        EXPECT_LE(std::abs(drawn.right() - typed.right()), 1);
        EXPECT_LE(std::abs(drawn.top() - typed.top()), 1);
        EXPECT_LE(std::abs(drawn.bottom() - typed.bottom()), 1);
        // The text starts at the anchor (its left or right edge there).
        const qreal anchorX = c.anchor.x();
        // The text's left or right edge, whichever the anchor edge names, lies within 4 points of
        // the anchor's x.
        EXPECT_NEAR(c.edge == CaptionAnchorEdge::left ? drawn.left() : drawn.right(), anchorX, 4);
    }
}
