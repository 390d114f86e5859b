/*
 * Widget tests for the colour and stroke-size palettes, each built over a ToolController that
 * shares a NotificationCenter with the fixture's change counter. They check the launch layout and
 * which button carries the selection ring. They check how the ring tracks values set on the
 * controller from elsewhere, and how a click goes through onPick into the controller and starts
 * that button's pulse. A separate test drives PulseAnimation's inner QVariantAnimation by hand to
 * sample its scale curve.
 */
#include "model/ToolController.h"
#include "shared/NotificationNames.h"
#include "toolbar/ColorPaletteView.h"
#include "toolbar/StrokeSizePaletteView.h"

#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace markora;

namespace {

// Members initialise in declaration order, so counter subscribes only after center exists and
// changes is zeroed; each toolControllerDidChange notification adds one to changes.
struct PaletteFixture : ::testing::Test {
    NotificationCenter center;
    ToolController tools{center};
    int changes = 0;
    ScopedObserver counter{center, notifications::toolControllerDidChange, nullptr,
                           [this](const Notification&) { ++changes; }};
};

// Collects the ring flags in swatch order so a test can compare the whole row with one vector.
std::vector<bool> ringsOf(const ColorPaletteView& palette) {
    std::vector<bool> rings;
    for (const SwatchButton* swatch : palette.swatches())
        rings.push_back(swatch->isSelectedSwatch());
    return rings;
}

std::vector<bool> ringsOf(const StrokeSizePaletteView& palette) {
    std::vector<bool> rings;
    for (const StrokeSizeButton* button : palette.buttons())
        rings.push_back(button->isSelectedSize());
    return rings;
}

} // namespace

using ColorPalette = PaletteFixture;

TEST_F(ColorPalette, SixSwatchesInPresetOrderWithNamesAndTheRedOneRingedAtLaunch) {
    ColorPaletteView palette(tools, center);
    ASSERT_EQ(palette.swatches().size(), 6u);
    const QStringList names{"Blue", "Red", "Yellow", "Purple", "Green", "White"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(palette.swatches()[i]->swatchColor(), ToolController::presetColors()[i]);
        EXPECT_EQ(palette.swatches()[i]->toolTip(), names[i]);
        EXPECT_EQ(palette.swatches()[i]->size(), QSize(28, 28));
    }
    // Index 1 is Red, the preset expected to be ringed at launch.
    EXPECT_EQ(ringsOf(palette), (std::vector<bool>{false, true, false, false, false, false}));
    // Six 28-point swatches take 168 of the 188 points, which leaves 20 for spacing.
    EXPECT_EQ(palette.sizeHint(), QSize(188, 28));
}

// Cases: white rings the last swatch. Blue moved 0.009 in two channels still rings blue, but moved
// 0.011 in one channel it rings nothing. Half-transparent white rings nothing, so alpha must match
// too.
TEST_F(ColorPalette, RingFollowsTheColourSetFromAnywhereWithinOneHundredth) {
    ColorPaletteView palette(tools, center);
    const QColor blue = palette::systemBlue;
    struct Case {
        QColor color;
        std::vector<bool> rings;
    };
    const Case cases[] = {
        {palette::white, {false, false, false, false, false, true}},
        {QColor::fromRgbF(blue.redF() + 0.009f, blue.greenF() - 0.009f, blue.blueF()),
         {true, false, false, false, false, false}},
        {QColor::fromRgbF(blue.redF() + 0.011f, blue.greenF(), blue.blueF()),
         {false, false, false, false, false, false}},
        {QColor::fromRgbF(1, 1, 1, 0.5f), {false, false, false, false, false, false}},
        {palette::systemGreen, {false, false, false, false, true, false}},
    };
    for (const Case& c : cases) {
        tools.setColor(c.color);
        // The ARGB hex name in the failure message tells which case failed.
        EXPECT_EQ(ringsOf(palette), c.rings) << c.color.name(QColor::HexArgb).toStdString();
    }
}

TEST_F(ColorPalette, ClickReportsTheColourThenPulsesEvenWhenAlreadySelected) {
    ColorPaletteView palette(tools, center);
    // The view only reports the pick; the test wires it into the controller the way the app would.
    palette.onPick = [this](const QColor& color) { tools.setColor(color); };
    SwatchButton* yellow = palette.swatches()[2];
    QTest::mouseClick(yellow, Qt::LeftButton);
    EXPECT_EQ(tools.color(), palette::systemYellow);
    EXPECT_TRUE(yellow->isSelectedSwatch());
    EXPECT_TRUE(yellow->pulse().isRunning());
    EXPECT_EQ(changes, 1);

    // Waits out the first pulse, with 2000 ms of slack, so the running pulse checked after the
    // second click must be a new one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !yellow->pulse().isRunning(); },
                                PulseAnimation::durationMs + 2000));
    QTest::mouseClick(yellow, Qt::LeftButton);
    EXPECT_EQ(changes, 1) << "the same colour again posts nothing";
    EXPECT_TRUE(yellow->pulse().isRunning());
}

TEST(Pulse, ShrinksToSeventyEightPercentThenOvershootsAndSettlesEasingOut) {
    QWidget target;
    PulseAnimation pulse(&target);
    pulse.play();
    // The pulse's animation is found as a child of the target widget.
    auto* animation = target.findChild<QVariantAnimation*>();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration(), 280);
    // Pausing stops the clock, so each setCurrentTime alone decides the sampled scale.
    animation->pause();
    // The ease-out curve reaches the key times 0.25 and 0.65 early: at 1 - sqrt(0.75) and
    // 1 - sqrt(0.35) of the duration.
    const std::pair<int, qreal> samples[] = {{0, 1.0}, {37, 0.78}, {114, 1.08}, {279, 1.0}};
    for (const auto& [ms, scale] : samples) {
        animation->setCurrentTime(ms);
        EXPECT_NEAR(pulse.scale(), scale, 0.01) << ms << " ms";
    }
    // At 60 ms the scale lies between the trough and the overshoot, so restarting from here can be
    // told apart.
    animation->setCurrentTime(60);
    const qreal shrinking = pulse.scale();
    pulse.play();
    EXPECT_EQ(animation->currentTime(), 0) << "playing again starts over";
    EXPECT_GT(shrinking, 0.78);
    animation->stop();
    // Stopping early must leave the target at full size, not at a mid-pulse scale.
    EXPECT_EQ(pulse.scale(), 1.0);
}

using StrokeSizePalette = PaletteFixture;

TEST_F(StrokeSizePalette, ThreeWidthsWithTooltipsAndTheMiddleRingedAtLaunch) {
    StrokeSizePaletteView palette(tools, center);
    ASSERT_EQ(palette.buttons().size(), 3u);
    const qreal widths[] = {2, 4, 8};
    const qreal dots[] = {6, 10, 14};
    for (int i = 0; i < 3; ++i) {
        // Widths 2, 4 and 8 draw dots of 6, 10 and 14 points, and the tooltips read "Stroke size
        // 2" and so on.
        EXPECT_EQ(palette.buttons()[i]->lineWidth(), widths[i]);
        EXPECT_EQ(palette.buttons()[i]->dotDiameter(), dots[i]);
        EXPECT_EQ(palette.buttons()[i]->toolTip(),
                  QStringLiteral("Stroke size %1").arg(int(widths[i])));
    }
    // The middle width, 4, is expected to be ringed at launch.
    EXPECT_EQ(ringsOf(palette), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(palette.sizeHint(), QSize(80, 28));
}

TEST_F(StrokeSizePalette, NearestWidthIsRingedWithTiesToTheThinner) {
    StrokeSizePaletteView palette(tools, center);
    // 3 lies 1 from both 2 and 4 and picks 2; 6 lies 2 from both 4 and 8 and picks 4. 5.9 and 6.1
    // fall either side of that tie, and 0 and 100 clamp to the ends.
    const std::pair<qreal, std::vector<bool>> cases[] = {
        {3, {true, false, false}},   {6, {false, true, false}}, {100, {false, false, true}},
        {0, {true, false, false}},   {8, {false, false, true}}, {5.9, {false, true, false}},
        {6.1, {false, false, true}},
    };
    for (const auto& [width, rings] : cases) {
        tools.setLineWidth(width);
        EXPECT_EQ(ringsOf(palette), rings) << "width " << width;
    }
}

TEST_F(StrokeSizePalette, ClickOnTheCurrentWidthPostsNothingButPulses) {
    StrokeSizePaletteView palette(tools, center);
    palette.onPick = [this](qreal width) { tools.setLineWidth(width); };
    // Button 1 holds the current width of 4, so the pick changes nothing and posts nothing.
    QTest::mouseClick(palette.buttons()[1], Qt::LeftButton);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(palette.buttons()[1]->pulse().isRunning());
    QTest::mouseClick(palette.buttons()[2], Qt::LeftButton);
    EXPECT_EQ(tools.lineWidth(), 8.0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ringsOf(palette), (std::vector<bool>{false, false, true}));
}
