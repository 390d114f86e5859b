/*
 * Tests the arrow variant panel: how its two pills and the panel size themselves, how the pill
 * highlight follows the controller's auto-caption flag through notifications, and the animated
 * present and dismiss. The fixture builds a notification center, a tool controller and the panel
 * on top of both, and counts the controller's change notifications. The settled helper waits for a
 * present or dismiss animation to finish.
 */
#include "toolbar/ArrowVariantPanel.h"
#include "model/ToolController.h"
#include "panels/NonKeyToolbarPanel.h"
#include "shared/NotificationNames.h"

#include <QFontMetrics>
#include <QTest>

#include <gtest/gtest.h>

using namespace markora;

namespace {
struct VariantFixture : ::testing::Test {
    NotificationCenter center;
    ToolController tools{center};
    // Members initialise in declaration order, so center and tools exist before the panel takes
    // references to them.
    ArrowVariantPanel variant{tools, center};
    int changes = 0;
    // Counts each toolControllerDidChange delivered, so a test can check how many changes a press
    // posted.
    ScopedObserver counter{center, notifications::toolControllerDidChange, nullptr,
                           [this](const Notification&) { ++changes; }};

    bool settled() {
        return QTest::qWaitFor(
            [&] {
                const qreal opacity = variant.panel()->windowOpacity();
                // Settled means fully opaque while presented, or hidden once dismissed; qWaitFor
                // returns false if neither happens within 1000 ms.
                return variant.isPresented() ? opacity == 1.0 : !variant.panel()->isVisible();
            },
            1000);
    }
};
} // namespace

using ArrowVariant = VariantFixture;

TEST_F(ArrowVariant, PillsSizeThemselvesFromTheirTitlesAndThePanelFromThePills) {
    EXPECT_EQ(variant.plainButton()->title(), "Arrow");
    EXPECT_EQ(variant.captionButton()->title(), "Caption");
    for (VariantPillButton* pill : {variant.plainButton(), variant.captionButton()}) {
        QFont font = pill->font();
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        EXPECT_EQ(pill->sizeHint().width(),
                  QFontMetrics(font).horizontalAdvance(pill->title()) + 39 + 14);
        EXPECT_EQ(pill->height(), 30);
    }
    // The panel is the two pills' hinted widths plus 16 wide and 38 high, and starts transparent
    // and hidden.
    EXPECT_EQ(variant.panel()->width(), variant.plainButton()->sizeHint().width() +
                                            variant.captionButton()->sizeHint().width() + 16);
    EXPECT_EQ(variant.panel()->height(), 38);
    EXPECT_EQ(variant.panel()->windowOpacity(), 0.0);
    EXPECT_FALSE(variant.panel()->isVisible());
}

TEST_F(ArrowVariant, HighlightMirrorsAutoCaptionThroughTheNotificationRoundTrip) {
    EXPECT_TRUE(variant.plainButton()->isActive());
    EXPECT_FALSE(variant.captionButton()->isActive());
    // Acts on the press alone: a press dragged off the pill still counts.
    QTest::mousePress(variant.captionButton(), Qt::LeftButton);
    EXPECT_TRUE(tools.arrowAutoCaption());
    EXPECT_TRUE(variant.captionButton()->isActive());
    EXPECT_FALSE(variant.plainButton()->isActive());
    // One press posts exactly one change, and the highlight has already followed it.
    EXPECT_EQ(changes, 1);
    QTest::mousePress(variant.captionButton(), Qt::LeftButton);
    EXPECT_EQ(changes, 1) << "the same variant again posts nothing";
    // Changing the controller directly also moves the highlight, so the highlight follows the
    // notification and not only the press.
    tools.setArrowAutoCaption(false);
    EXPECT_TRUE(variant.plainButton()->isActive());
}

TEST_F(ArrowVariant, PresentRisesIntoPlaceAndASecondPresentOnlyMoves) {
    const QPoint anchor(500, 300);
    variant.present(anchor);
    const QPoint target = variant.originFor(anchor);
    // For anchor (500, 300) the panel is centred horizontally on x 500 and sits at y 306.
    EXPECT_EQ(target, QPoint(500 - variant.panel()->width() / 2, 306));
    EXPECT_TRUE(variant.panel()->isVisible());
    EXPECT_EQ(variant.panel()->pos(), target + QPoint(0, 4)) << "starts 4 below its place";
    EXPECT_LT(variant.panel()->windowOpacity(), 1.0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(variant.panel()->pos(), target);

    // A present while already up moves the panel at once, with no rise and no fade.
    variant.present(anchor + QPoint(30, 50));
    EXPECT_EQ(variant.panel()->pos(), target + QPoint(30, 50)) << "moved at once";
    EXPECT_EQ(variant.panel()->windowOpacity(), 1.0);
}

TEST_F(ArrowVariant, DismissFadesOutAndDismissingWhenHiddenDoesNothing) {
    // Dismissing a panel that was never presented leaves it hidden and starts nothing.
    variant.dismiss();
    EXPECT_FALSE(variant.panel()->isVisible());
    variant.present({400, 200});
    ASSERT_TRUE(settled());
    variant.dismiss();
    EXPECT_FALSE(variant.isPresented());
    // isPresented turns false at once, but the panel stays visible until its fade ends.
    EXPECT_TRUE(variant.panel()->isVisible()) << "still fading";
    ASSERT_TRUE(settled());
    EXPECT_FALSE(variant.panel()->isVisible());
}

TEST_F(ArrowVariant, PresentDuringAFadeOutKeepsThePanelUp) {
    variant.present({400, 200});
    ASSERT_TRUE(settled());
    variant.dismiss();
    ASSERT_TRUE(QTest::qWaitFor([&] { return variant.panel()->windowOpacity() < 1.0; }, 1000))
        << "the fade-out is under way";
    ASSERT_TRUE(variant.panel()->isVisible()) << "and not over yet";
    variant.present({400, 200});
    // The fade-in, started during the fade-out and longer than it, ends after the fade-out
    // would have: once it is done, a hiding that was going to come has come.
    static_assert(ArrowVariantPanel::presentDurationMs > ArrowVariantPanel::dismissDurationMs);
    // Settling waits for full opacity, which comes only after the dismiss's pending hide would
    // have fired.
    ASSERT_TRUE(settled());
    EXPECT_TRUE(variant.isPresented());
    EXPECT_TRUE(variant.panel()->isVisible());
    EXPECT_EQ(variant.panel()->windowOpacity(), 1.0);
    EXPECT_EQ(variant.panel()->pos(), variant.originFor({400, 200}));
}
