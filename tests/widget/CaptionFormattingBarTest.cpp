/*
 * Tests CaptionFormattingBar and CaptionHintView as stand-alone widgets. The bar tests build a bar
 * with an initial formatting, click its pills with real mouse events, and then compare three
 * things: what the delegate received, bar.formatting(), and a seven-flag snapshot of the active
 * pills. The hint tests check its label text, that clicks pass through it, that it takes no focus,
 * and that it fades in and out on its timer.
 */
#include "caption/CaptionFormattingBar.h"
#include "caption/CaptionHintView.h"
#include "caption/FormatPillButton.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace markora;

namespace {

// Keeps every report in order, so a test can check both how many arrived and the last value.
struct RecordingDelegate : CaptionFormattingBarDelegate {
    void formattingBarDidChange(const CaptionFormatting& f) override { received.push_back(f); }
    std::vector<CaptionFormatting> received;
};

// Pill states in a fixed order: bold, italic, small, medium, large, bullet, number. Every expected
// vector in these tests uses the same order.
std::vector<bool> activePills(const CaptionFormattingBar& bar) {
    return {bar.boldButton()->isActive(),  bar.italicButton()->isActive(),
            bar.smallButton()->isActive(), bar.mediumButton()->isActive(),
            bar.largeButton()->isActive(), bar.bulletButton()->isActive(),
            bar.numberButton()->isActive()};
}

void click(FormatPillButton* pill) {
    QTest::mouseClick(pill, Qt::LeftButton);
}

} // namespace

// Example: bold, medium and bullet give true at positions 0, 3 and 5 of the snapshot.
TEST(CaptionFormattingBar, HasItsNaturalSizeAndShowsTheInitialFormatting) {
    CaptionFormattingBar bar({true, false, CaptionSize::medium, CaptionListMode::bullet});
    EXPECT_EQ(bar.sizeHint(), QSize(224, 30));
    EXPECT_EQ(bar.size(), QSize(224, 30));
    EXPECT_EQ(activePills(bar), (std::vector<bool>{true, false, false, true, false, true, false}));
    EXPECT_EQ(bar.boldButton()->size(), QSize(26, 22));
}

// The steps run in order, each starting from the state the previous one left. Bullet starts
// active, so the first click turns it off. Number replaces bullet, the three sizes exclude each
// other, and a click on the active number pill turns the list off.
TEST(CaptionFormattingBar, EveryClickReportsTheWholeFormattingOnce) {
    CaptionFormattingBar bar({false, false, CaptionSize::medium, CaptionListMode::bullet});
    RecordingDelegate delegate;
    bar.setDelegate(&delegate);

    struct Step {
        FormatPillButton* pill;
        CaptionFormatting expected;
        std::vector<bool> active;
    };
    const std::vector<Step> steps{
        {bar.bulletButton(),
         {false, false, CaptionSize::medium, CaptionListMode::none},
         {false, false, false, true, false, false, false}},
        {bar.bulletButton(),
         {false, false, CaptionSize::medium, CaptionListMode::bullet},
         {false, false, false, true, false, true, false}},
        {bar.numberButton(),
         {false, false, CaptionSize::medium, CaptionListMode::numbered},
         {false, false, false, true, false, false, true}},
        {bar.boldButton(),
         {true, false, CaptionSize::medium, CaptionListMode::numbered},
         {true, false, false, true, false, false, true}},
        {bar.italicButton(),
         {true, true, CaptionSize::medium, CaptionListMode::numbered},
         {true, true, false, true, false, false, true}},
        {bar.largeButton(),
         {true, true, CaptionSize::large, CaptionListMode::numbered},
         {true, true, false, false, true, false, true}},
        {bar.smallButton(),
         {true, true, CaptionSize::small, CaptionListMode::numbered},
         {true, true, true, false, false, false, true}},
        // A click that changes nothing is still reported.
        {bar.smallButton(),
         {true, true, CaptionSize::small, CaptionListMode::numbered},
         {true, true, true, false, false, false, true}},
        {bar.mediumButton(),
         {true, true, CaptionSize::medium, CaptionListMode::numbered},
         {true, true, false, true, false, false, true}},
        {bar.numberButton(),
         {true, true, CaptionSize::medium, CaptionListMode::none},
         {true, true, false, true, false, false, false}},
    };
    // Each click must add exactly one report, carrying the bar's full formatting at that point.
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        click(steps[i].pill);
        ASSERT_EQ(delegate.received.size(), i + 1);
        EXPECT_EQ(delegate.received.back(), steps[i].expected);
        EXPECT_EQ(bar.formatting(), steps[i].expected);
        EXPECT_EQ(activePills(bar), steps[i].active);
    }
}

// Starting from default formatting, the result shows that clicks update the state with no delegate
// set, and that the default size is medium.
TEST(CaptionFormattingBar, UpdatesItsPillsWithoutADelegate) {
    CaptionFormattingBar bar({});
    click(bar.boldButton());
    click(bar.numberButton());
    EXPECT_EQ(bar.formatting(),
              (CaptionFormatting{true, false, CaptionSize::medium, CaptionListMode::numbered}));
    EXPECT_TRUE(bar.boldButton()->isActive());
    EXPECT_TRUE(bar.numberButton()->isActive());
}

// The text field holds focus before the click, and clicking a pill must toggle italic without
// taking that focus away.
TEST(CaptionFormattingBar, ClickingAPillLeavesTheKeyboardFocusWhereItWas) {
    QWidget window;
    auto* text = new QLineEdit(&window);
    auto* bar = new CaptionFormattingBar({}, &window);
    bar->move(0, 40);
    window.resize(300, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    text->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), text);
    click(bar->italicButton());
    EXPECT_TRUE(bar->formatting().italic);
    EXPECT_EQ(QApplication::focusWidget(), text);
}

// A null childAt over the hint shows that mouse presses pass through to the canvas. The hint
// starts fully transparent and never takes focus.
TEST(CaptionHintView, ReadsTheKeyboardHintAndLetsClicksThrough) {
    QWidget canvas;
    canvas.resize(300, 100);
    auto* hint = new CaptionHintView(&canvas);
    EXPECT_EQ(hint->label()->text(), QString::fromUtf16(u"\u21E7\u21A9 new line  \u00B7  "
                                                        u"\u21A9 done"));
    hint->setGeometry(10, 10, 200, 30);
    canvas.show();
    EXPECT_EQ(canvas.childAt(20, 20), nullptr);
    EXPECT_EQ(hint->opacity(), 0.0);
    EXPECT_EQ(hint->focusPolicy(), Qt::NoFocus);
}

// showFor takes seconds, while the timer uses milliseconds: 3.5 gives 3500 and 0.1 gives 100. A
// second call restarts the timer with the new interval.
TEST(CaptionHintView, FadesInAndOutByItself) {
    CaptionHintView hint;
    hint.showFor(3.5);
    EXPECT_TRUE(hint.fadeOutTimer().isActive());
    EXPECT_EQ(hint.fadeOutTimer().interval(), 3500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hint.opacity() == 1.0; }, 1000));

    // A short showing ends on its own.
    hint.showFor(0.1);
    EXPECT_EQ(hint.fadeOutTimer().interval(), 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hint.fadeOutTimer().isActive(); }, 1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hint.opacity() == 0.0; }, 1000));
}

// hide must stop a pending fade-out timer and still bring the opacity down to zero.
TEST(CaptionHintView, HideFadesOutAtOnceAndCancelsTheTimer) {
    CaptionHintView hint;
    hint.showFor(3.5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hint.opacity() == 1.0; }, 1000));
    hint.hide();
    EXPECT_FALSE(hint.fadeOutTimer().isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return hint.opacity() == 0.0; }, 1000));
}
