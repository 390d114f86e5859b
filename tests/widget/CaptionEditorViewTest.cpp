/*
 * Drives a CaptionEditorView with real key and mouse events on a shown canvas widget, and checks
 * what the view reports to its delegate. The fixture builds each editor through
 * captionEditorFactory. The request carries the anchor, the edge, the wrap width, a blue text
 * colour, the formatting and the recording delegate, and the editor is then attached to the
 * canvas. The helpers type into the editor's text view and click its pills, so list continuation,
 * commit and cancel run as they do for a user. RecordingDelegate keeps every commit, cancel and
 * formatting change, and the tests compare counts and contents afterwards. The geometry helpers
 * read canvasFrame, whose y axis runs upward.
 */
#include "caption/CaptionEditorView.h"
#include "canvas/CaptionLayout.h"
#include "caption/CaptionHintView.h"
#include "caption/CaptionTextView.h"
#include "caption/FormatPillButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace markora;

namespace {

// One recorded commit, with each argument kept as passed so tests can check the text, the
// formatting and the geometry separately.
struct Commit {
    QString text;
    CaptionFormatting formatting;
    QPointF anchor;
    CaptionAnchorEdge edge;
    qreal wrapWidth;
};

// Records delegate calls instead of acting on them: commits and formattings keep their order,
// while cancels are only counted.
struct RecordingDelegate : CaptionEditorViewDelegate {
    void captionEditorDidCommit(const QString& text, const CaptionFormatting& formatting,
                                QPointF anchor, CaptionAnchorEdge edge, qreal wrap) override {
        commits.push_back({text, formatting, anchor, edge, wrap});
    }
    void captionEditorDidCancel() override { ++cancels; }
    void captionEditorDidChangeFormatting(const CaptionFormatting& f) override {
        formattings.push_back(f);
    }
    std::vector<Commit> commits;
    int cancels = 0;
    std::vector<CaptionFormatting> formattings;
};

class CaptionEditorViewTest : public ::testing::Test {
protected:
    // The canvas is resized and shown before any editor attaches, so child widgets get real
    // geometry and receive input events.
    CaptionEditorViewTest() {
        canvas.resize(900, 700);
        canvas.show();
    }

    // Builds an editor through the factory and attaches it to the canvas. The result is cast to
    // CaptionEditorView, so the tests assume the factory makes that type. The pointer is kept in a
    // QPointer so later checks can see the editor deleted.
    CaptionEditorView* open(QPointF anchor, CaptionAnchorEdge edge = CaptionAnchorEdge::left,
                            CaptionFormatting formatting = {}, qreal wrapWidth = 300) {
        CaptionEditorRequest request{anchor,           edge,       wrapWidth,
                                     QColor(Qt::blue), formatting, &delegate};
        editor = static_cast<CaptionEditorView*>(captionEditorFactory()(request));
        editor->attach(&canvas);
        return editor;
    }

    CaptionTextView* text() const { return editor->textView(); }
    QString typed() const { return text()->toPlainText(); }
    // keyClicks sends a press and release per character to the text view, so each character passes
    // through the same key handling as real typing.
    void type(const QString& characters) { QTest::keyClicks(text(), characters); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(text(), k, modifiers);
    }
    void click(FormatPillButton* pill) { QTest::mouseClick(pill, Qt::LeftButton); }
    // The box's edges in canvas coordinates.
    qreal left() const { return editor->canvasFrame().x(); }
    qreal right() const { return editor->canvasFrame().x() + editor->canvasFrame().width(); }
    // Canvas y grows upward (see canvasPoint in the press test), so the top edge is y plus height.
    // The growth tests expect this value to stay fixed while the box gets taller.
    qreal top() const { return editor->canvasFrame().y() + editor->canvasFrame().height(); }

    QWidget canvas;
    RecordingDelegate delegate;
    // Becomes null once the editor is deleted, which the close tests check after flushing deferred
    // deletes.
    QPointer<CaptionEditorView> editor;
};

} // namespace

// Bullet on empty text inserts "• ". Shift+Return, and keypad Enter with Shift, continue with a
// new bullet. Plain Return commits with the trailing empty "• " item removed and the list mode
// reported as bullet.
TEST_F(CaptionEditorViewTest, ShiftReturnContinuesABulletListAndCommitDropsTheEmptyItem) {
    open({100, 600});
    click(editor->bar()->bulletButton());
    EXPECT_EQ(typed(), u"• ");
    type("one");
    key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(typed(), u"• one\n• ");
    type("two");
    // Keypad Enter also carries KeypadModifier, and it must still count as a Shift-only new line.
    key(Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
    EXPECT_EQ(typed(), u"• one\n• two\n• ");
    key(Qt::Key_Return);
    ASSERT_EQ(delegate.commits.size(), 1u);
    EXPECT_EQ(delegate.commits[0].text, u"• one\n• two");
    EXPECT_EQ(delegate.commits[0].formatting.list, CaptionListMode::bullet);
    EXPECT_EQ(delegate.cancels, 0);
}

// The editor opens already in numbered mode, so typing "1. a" by hand starts the list. Example:
// with "1. a" and "2. b" above, the largest number is 2, so the next prefix is "3. ".
TEST_F(CaptionEditorViewTest, ShiftReturnNumbersAfterTheLargestNumberAbove) {
    open({100, 600}, CaptionAnchorEdge::left,
         {false, false, CaptionSize::medium, CaptionListMode::numbered});
    type("1. a");
    key(Qt::Key_Return, Qt::ShiftModifier);
    type("b");
    EXPECT_EQ(typed(), u"1. a\n2. b");
    EXPECT_EQ(editor->nextNumberPrefix(), u"3. ");
    key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(typed(), u"1. a\n2. b\n3. ");
    // A Return with other modifiers than Shift still commits.
    key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(delegate.commits.size(), 1u);
    EXPECT_EQ(delegate.commits[0].text, u"1. a\n2. b");
}

// Two Shift+Returns without a list give three lines: "a", an empty line and "c". Numbering
// prefixes all three, including the empty one. Bullet then replaces those prefixes. Bullet again
// turns lists off and strips the prefixes. Each of the three clicks reports formatting once.
TEST_F(CaptionEditorViewTest, SwitchingListModesRemarksEveryLine) {
    open({100, 600});
    type("a");
    key(Qt::Key_Return, Qt::ShiftModifier);
    key(Qt::Key_Return, Qt::ShiftModifier);
    type("c");
    click(editor->bar()->numberButton());
    EXPECT_EQ(typed(), u"1. a\n2. \n3. c");
    click(editor->bar()->bulletButton());
    EXPECT_EQ(typed(), u"• a\n• \n• c");
    click(editor->bar()->bulletButton());
    EXPECT_EQ(typed(), u"a\n\nc");
    ASSERT_EQ(delegate.formattings.size(), 3u);
    EXPECT_EQ(delegate.formattings.back().list, CaptionListMode::none);
}

// Table of plain inputs. A trailing plain newline survives the commit ("a\n"), spaces-only text
// commits unchanged, and empty text cancels instead of committing.
TEST_F(CaptionEditorViewTest, CommitKeepsPlainTrailingLinesAndSpacesOnlyText) {
    struct Case {
        const char* keys;
        bool shiftReturnAtEnd;
        std::optional<QString> committed;
    };
    const std::vector<Case> cases{
        {"a", true, QStringLiteral("a\n")},
        {"   ", false, QStringLiteral("   ")},
        {"", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Clears the recorder so each case counts only its own calls; open then replaces the
        // editor pointer.
        delegate = {};
        open({100, 600});
        type(QString::fromLatin1(c.keys));
        if (c.shiftReturnAtEnd)
            key(Qt::Key_Return, Qt::ShiftModifier);
        key(Qt::Key_Return);
        if (c.committed) {
            ASSERT_EQ(delegate.commits.size(), 1u);
            EXPECT_EQ(delegate.commits[0].text, *c.committed);
            EXPECT_EQ(delegate.cancels, 0);
        } else {
            EXPECT_TRUE(delegate.commits.empty());
            EXPECT_EQ(delegate.cancels, 1);
        }
        // Closing leaves the editor to a deferred delete; flushing those events runs it, so the
        // QPointer must read null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(editor.isNull());
    }
}

// The bullet click leaves only "• ", which commit cleaning reduces to nothing. Nothing counts as
// empty, so Return cancels.
TEST_F(CaptionEditorViewTest, AnEmptyBulletItemAloneCancels) {
    open({100, 600}, CaptionAnchorEdge::left, {});
    click(editor->bar()->bulletButton());
    key(Qt::Key_Return);
    EXPECT_TRUE(delegate.commits.empty());
    EXPECT_EQ(delegate.cancels, 1);
}

// The bold click is reported at once. Escape then cancels and drops "draft", but that earlier
// report is not taken back. A commit after closing must not call the delegate again.
TEST_F(CaptionEditorViewTest, EscapeDiscardsTheTextButReportedFormattingStays) {
    open({100, 600});
    type("draft");
    click(editor->bar()->boldButton());
    key(Qt::Key_Escape);
    EXPECT_TRUE(delegate.commits.empty());
    EXPECT_EQ(delegate.cancels, 1);
    ASSERT_EQ(delegate.formattings.size(), 1u);
    EXPECT_TRUE(delegate.formattings[0].bold);
    // Closing twice is harmless.
    editor->commit();
    EXPECT_EQ(delegate.cancels, 1);
}

// A fractional anchor and wrap width must reach the delegate unchanged, together with the edge and
// all formatting flags.
TEST_F(CaptionEditorViewTest, CommitReportsTheEditorsGeometry) {
    open({120.5, 400.25}, CaptionAnchorEdge::right, {true, true, CaptionSize::small}, 287.4);
    type("x");
    editor->resize(500, 500); // QTextEdit alone would wrap at a whole-pixel width
    EXPECT_EQ(text()->document()->textWidth(), 287.4);
    editor->commit();
    ASSERT_EQ(delegate.commits.size(), 1u);
    const Commit& c = delegate.commits[0];
    EXPECT_EQ(c.anchor, QPointF(120.5, 400.25));
    EXPECT_EQ(c.edge, CaptionAnchorEdge::right);
    EXPECT_EQ(c.wrapWidth, 287.4);
    EXPECT_EQ(c.formatting, (CaptionFormatting{true, true, CaptionSize::small}));
}

// The expected numbers place the anchor-side edge 8 outside the anchor (442 or 458 for x 450) and
// the top 8 above it (608 for y 600). They also start the width at 240 and cap it at the wrap
// width plus 16.
TEST_F(CaptionEditorViewTest, TheBoxGrowsDownAndAwayFromItsAnchor) {
    const qreal wrap = 300;
    for (const CaptionAnchorEdge edge : {CaptionAnchorEdge::left, CaptionAnchorEdge::right}) {
        SCOPED_TRACE(int(edge));
        open({450, 600}, edge, {}, wrap);
        const qreal anchorSide = edge == CaptionAnchorEdge::left ? left() : right();
        const qreal initialTop = top();
        const qreal initialHeight = editor->canvasFrame().height();
        EXPECT_EQ(editor->canvasFrame().width(), 240);
        EXPECT_EQ(initialTop, 608);
        EXPECT_EQ(anchorSide, edge == CaptionAnchorEdge::left ? 442 : 458);

        qreal previousHeight = initialHeight;
        // Thirty five-character words. After each one, the box may only widen up to its cap and
        // grow taller, while the top and the anchor-side edge stay put.
        for (int word = 0; word < 30; ++word) {
            type(QStringLiteral("word "));
            const QRectF box = editor->canvasFrame();
            EXPECT_GE(box.width(), 240);
            EXPECT_LE(box.width(), wrap + 16);
            EXPECT_GE(box.height(), previousHeight);
            EXPECT_EQ(top(), initialTop);
            EXPECT_EQ(edge == CaptionAnchorEdge::left ? left() : right(), anchorSide);
            previousHeight = box.height();
        }
        EXPECT_GT(editor->canvasFrame().width(), 240);
        EXPECT_GT(editor->canvasFrame().height(), 3 * initialHeight);
        // A word longer than the wrap width breaks inside itself, within the box.
        const qreal heightBefore = editor->canvasFrame().height();
        // Sixty 'm' characters run past the 300 wrap width, so the box must end within 30 of its
        // widest and gain more than 60 in height.
        type(QString(60, u'm'));
        EXPECT_LE(editor->canvasFrame().width(), wrap + 16);
        EXPECT_GT(editor->canvasFrame().width(), wrap + 16 - 30);
        EXPECT_GT(editor->canvasFrame().height(), heightBefore + 60);
        EXPECT_EQ(top(), initialTop);
        EXPECT_EQ(edge == CaptionAnchorEdge::left ? left() : right(), anchorSide);

        // The bar floats 6 above the box, flush on the anchor side; the hint 4 below, 4 in.
        const QRect box = editor->geometry();
        const QRect bar = editor->bar()->geometry();
        EXPECT_EQ(bar.size(), QSize(224, 30));
        EXPECT_EQ(bar.bottom() + 1 + 6, box.top());
        if (edge == CaptionAnchorEdge::left)
            EXPECT_EQ(bar.left(), box.left());
        else
            EXPECT_EQ(bar.right(), box.right());
        const QRect hint = editor->hint()->geometry();
        EXPECT_EQ(hint.top(), box.bottom() + 1 + 4);
        EXPECT_EQ(hint.left(), box.left() + 4);

        // Closes this editor before the loop opens one for the other edge.
        editor->dismiss();
    }
}

// The large size must refont every existing fragment on both lines to 32 px, and the current char
// format too, so new typing matches. The box grows while its top stays where it was.
TEST_F(CaptionEditorViewTest, TheLargeSizeRefontsAllTextAndGrowsTheBox) {
    open({100, 600});
    type("Hello");
    key(Qt::Key_Return, Qt::ShiftModifier);
    type("there");
    const QRectF before = editor->canvasFrame();
    click(editor->bar()->largeButton());
    for (QTextBlock block = text()->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            EXPECT_EQ(it.fragment().charFormat().font().pixelSize(), 32);
    EXPECT_EQ(text()->currentCharFormat().font().pixelSize(), 32);
    EXPECT_GT(editor->canvasFrame().height(), before.height());
    EXPECT_EQ(top(), before.y() + before.height());
}

// Bullet lines carry a left margin equal to the hanging indent from listParagraphStyle. On the
// third line, two Backspaces remove the "• " prefix, so "plain" lands on a line with zero margin
// and zero indent.
TEST_F(CaptionEditorViewTest, ListLinesShowTheHangingIndentTheyAreDrawnWith) {
    open({100, 600});
    click(editor->bar()->bulletButton());
    type("one");
    key(Qt::Key_Return, Qt::ShiftModifier);
    type("two");
    key(Qt::Key_Return, Qt::ShiftModifier);
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    type("plain");
    const QFont font = captionFont(editor->formatting());
    const QTextBlock first = text()->document()->begin();
    EXPECT_EQ(first.blockFormat().leftMargin(), listParagraphStyle(u"• one", font).headIndent);
    EXPECT_GT(first.next().blockFormat().leftMargin(), 0);
    EXPECT_EQ(first.next().next().text(), u"plain");
    EXPECT_EQ(first.next().next().blockFormat().leftMargin(), 0);
    EXPECT_EQ(first.next().next().blockFormat().textIndent(), 0);

    // Undo takes back the typing together with its formats.
    text()->undo();
    // A single undo step must remove the typed word.
    EXPECT_EQ(first.next().next().text(), u"");
}

// The clipboard offers both HTML and plain text. Only "Big red" must arrive, and every fragment
// takes the caption format: 18 px for small, bold from the formatting, not italic despite the
// HTML, and the request's blue instead of red.
TEST_F(CaptionEditorViewTest, PastedTextArrivesPlainInTheCaptionFormat) {
    open({100, 600}, CaptionAnchorEdge::left, {true, false, CaptionSize::small});
    EXPECT_FALSE(text()->acceptRichText());
    EXPECT_EQ(text()->autoFormatting(), QTextEdit::AutoNone);
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<h1 style='color:red'>Big <i>red</i></h1>"));
    rich->setText(QStringLiteral("Big red"));
    QGuiApplication::clipboard()->setMimeData(rich);
    text()->paste();
    EXPECT_EQ(typed(), u"Big red");
    for (auto it = text()->document()->begin().begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        EXPECT_EQ(format.font().pixelSize(), 18);
        EXPECT_TRUE(format.font().bold());
        EXPECT_FALSE(format.font().italic());
        EXPECT_EQ(format.foreground().color(), QColor(Qt::blue));
    }
}

TEST_F(CaptionEditorViewTest, PressesOnTheEditorBarAndHintBelongToIt) {
    open({100, 600});
    const qreal h = canvas.height();
    // Maps a widget pixel to canvas coordinates: x shifts to the pixel centre and y flips against
    // the canvas height. Example: with h 700, widget (10, 20) becomes (10.5, 679.5).
    const auto canvasPoint = [h](QPoint widgetPoint) {
        return QPointF(widgetPoint.x() + 0.5, h - widgetPoint.y() - 0.5);
    };
    EXPECT_TRUE(editor->containsCanvasPoint(canvasPoint(editor->geometry().center())));
    EXPECT_TRUE(editor->containsCanvasPoint(canvasPoint(editor->bar()->geometry().center())));
    EXPECT_TRUE(editor->containsCanvasPoint(canvasPoint(editor->hint()->geometry().center())));
    EXPECT_FALSE(editor->containsCanvasPoint({700, 100}));
    EXPECT_FALSE(editor->containsCanvasPoint(
        canvasPoint(editor->geometry().bottomRight() + QPoint(30, 60))));
}

// The window must be active for the text view to take focus when the editor opens.
TEST_F(CaptionEditorViewTest, OpensWithFocusShowsTheHintAndClearsUpAfterClosing) {
    canvas.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&canvas));
    open({100, 600});
    EXPECT_TRUE(text()->hasFocus());
    QPointer<CaptionHintView> hint = editor->hint();
    QPointer<CaptionFormattingBar> bar = editor->bar();
    EXPECT_EQ(hint->parentWidget(), &canvas);
    EXPECT_EQ(bar->parentWidget(), &canvas);
    EXPECT_EQ(editor->parentWidget(), &canvas);
    // Bar and hint lie under the editor.
    EXPECT_EQ(canvas.children().indexOf(editor), canvas.children().size() - 1);
    // The hint starts its 3500 ms fade-out timer shortly after opening.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hint->fadeOutTimer().isActive(); }, 1000));
    EXPECT_EQ(hint->fadeOutTimer().interval(), 3500);

    type("done");
    key(Qt::Key_Return);
    // Committing stops the hint's timer but leaves the hint alive, so it can fade out on its own
    // after the editor and bar are gone.
    EXPECT_TRUE(hint && !hint->fadeOutTimer().isActive());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(bar.isNull());
    EXPECT_FALSE(hint.isNull()); // still fading out
    EXPECT_TRUE(QTest::qWaitFor([&] { return hint.isNull(); }, 2000));
}
