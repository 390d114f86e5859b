/*
 * Checks the stroke-shaping functions. pressedWidth scales a width by pen pressure.
 * centripetalCatmullRom and appendCurveSegment turn input points into curve samples, each with a
 * position. valueAt reads per-point values at such a position. variableWidthOutline builds a
 * filled outline with its own width at each point. The curve tests see samples only through the
 * points and positions fields, and a sample at integer position i is input point i.
 */
#include "canvas/StrokeShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace markora;

namespace {

// Returns how far the direction turns at `at`, from 0 to 180 degrees. atan2 of the cross and dot
// products of the incoming and outgoing vectors gives the signed angle between them. For (0,0),
// (1,0), (1,1) that is atan2(1, 0), which is 90.
qreal turnAt(QPointF before, QPointF at, QPointF after) {
    const QPointF in = at - before;
    const QPointF out = after - at;
    const qreal angle =
        std::atan2(in.x() * out.y() - in.y() * out.x(), in.x() * out.x() + in.y() * out.y());
    return std::abs(angle) * 180 / std::numbers::pi;
}

} // namespace

// The expected widths fit width × (0.25 + 0.75 × pressure), with pressure held to 0..1. Width 8 at
// 0.5 gives 8 × 0.625 = 5, and width 12 at 0.2 gives 12 × 0.4 = 4.8. Pressures −0.5 and 3 act as 0
// and 1.
TEST(PressedWidth, AQuarterAtTheLightestTouchAndAllAtTheHardest) {
    const struct {
        qreal width;
        qreal pressure;
        qreal expected;
    } cases[] = {
        {8, 0, 2},      {8, 1, 8},    {8, 0.5, 5},
        {12, 0.2, 4.8}, {8, -0.5, 2}, {8, 3, 8}, // out of range: clamped
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(pressedWidth(c.width, c.pressure), c.expected)
            << c.width << " at " << c.pressure;
}

TEST(CatmullRomCurve, PassesThroughEveryPointInOrder) {
    // The points include a one-unit step and an exact repeat, where the chord between neighbours
    // is nearly or wholly zero. Every sample must still be finite and every position must still
    // rise.
    const std::vector<QPointF> points{{0, 0},    {40, 30},  {80, -10}, {81, -10},
                                      {120, 50}, {120, 50}, {60, 90}};
    const StrokeSamples curve = centripetalCatmullRom(points);
    ASSERT_EQ(curve.points.size(), curve.positions.size());
    // next counts the input points met so far. A sample whose position equals next must be that
    // very point, so reaching points.size() means each input point appeared, in order.
    std::size_t next = 0;
    for (std::size_t i = 0; i < curve.points.size(); ++i) {
        ASSERT_TRUE(std::isfinite(curve.points[i].x()) && std::isfinite(curve.points[i].y()));
        if (i > 0) {
            // Positions rise strictly, so even the repeated point does not share a position with
            // its twin.
            EXPECT_GT(curve.positions[i], curve.positions[i - 1]);
        }
        if (curve.positions[i] == qreal(next)) {
            EXPECT_EQ(curve.points[i], points[next]) << "point " << next;
            ++next;
        }
    }
    EXPECT_EQ(next, points.size());
}

// The counts fit one sample for the first point plus ceil(length / 3) per segment, at least 1 and
// at most 32. So 30 long gives 10, 3000 long gives 32 for 33 in all, and the 42.4-long diagonals
// give 15 each.
TEST(CatmullRomCurve, SamplesEachSegmentFinelyAndCollinearPointsStayOnTheirLine) {
    const struct {
        std::vector<QPointF> points;
        std::size_t samples;
    } cases[] = {
        {{}, 0},
        {{{5, 5}}, 1},
        {{{0, 0}, {2, 0}}, 2},     // a short segment: its end only
        {{{0, 0}, {30, 0}}, 11},   // ten steps of 3 points
        {{{0, 0}, {3000, 0}}, 33}, // at most 32 samples a segment
        {{{0, 0}, {30, 30}, {60, 60}, {61, 61}}, 1 + 15 + 15 + 1},
    };
    for (const auto& c : cases) {
        const StrokeSamples curve = centripetalCatmullRom(c.points);
        EXPECT_EQ(curve.points.size(), c.samples) << c.points.size() << " points";
        // With fewer than two points there is no line to test against.
        if (c.points.size() < 2)
            continue;
        const QPointF a = c.points.front();
        const QPointF along = c.points.back() - a;
        for (const QPointF& p : curve.points) {
            const QPointF v = p - a;
            // The cross product of a sample's offset with the first-to-last chord is zero for
            // points on that line; 1e-6 allows for rounding.
            EXPECT_NEAR(v.x() * along.y() - v.y() * along.x(), 0, 1e-6)
                << "(" << p.x() << ", " << p.y() << ") is off the line";
        }
    }
}

TEST(CatmullRomCurve, TurnsSmoothlyWhereStraightSegmentsMakeCorners) {
    const std::vector<QPointF> zigzag{{0, 0}, {30, 30}, {60, 0}, {90, 30}, {120, 0}};
    const StrokeSamples curve = centripetalCatmullRom(zigzag);
    // Only inner samples have a neighbour on each side for turnAt. The polyline itself turns by 90
    // at each inner input point.
    for (std::size_t i = 1; i + 1 < curve.points.size(); ++i)
        EXPECT_LT(turnAt(curve.points[i - 1], curve.points[i], curve.points[i + 1]), 45)
            << "at sample " << i << " (the polyline turns by 90 there)";
}

TEST(CatmullRomCurve, AHairpinStaysCloseToItsPointsWithoutLoops) {
    // Where a uniform Catmull-Rom curve overshoots and loops, the centripetal one stays near.
    const std::vector<QPointF> hairpin{{0, 0}, {100, 0}, {101, 4}, {0, 6}};
    const StrokeSamples curve = centripetalCatmullRom(hairpin);
    // The points span x 0..101 and y 0..6, and each sample must stay within a few units of that
    // box.
    for (const QPointF& p : curve.points) {
        EXPECT_LT(p.x(), 104);
        EXPECT_GT(p.y(), -3);
        EXPECT_LT(p.y(), 9);
    }
}

TEST(CatmullRomCurve, ASegmentComputedAloneMatchesTheWholeCurve) {
    const std::vector<QPointF> points{{0, 0}, {40, 30}, {80, -10}, {120, 50}, {60, 90}};
    const StrokeSamples whole = centripetalCatmullRom(points);
    // Seeded with the first point at position 0, as the whole curve starts. Each
    // appendCurveSegment call then adds segment i using the full point list for its neighbours,
    // and the results must equal the whole curve exactly, not just nearly.
    StrokeSamples pieces{{points[0]}, {0}};
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        appendCurveSegment(points, i, pieces);
    ASSERT_EQ(pieces.points.size(), whole.points.size());
    for (std::size_t i = 0; i < whole.points.size(); ++i) {
        EXPECT_EQ(pieces.points[i], whole.points[i]);
        EXPECT_EQ(pieces.positions[i], whole.positions[i]);
    }
}

TEST(ValueAt, IsStraightBetweenPointsAndHeldBeyondTheEnds) {
    // Between indices the value is a straight blend: position 1.5 gives 1 + 0.5 × (0.5 − 1) =
    // 0.75. Positions before 0 or past the last index hold the end values, and an empty list gives
    // 0.
    const std::vector<qreal> values{0, 1, 0.5};
    const struct {
        qreal position;
        qreal expected;
    } cases[] = {{0, 0}, {0.25, 0.25}, {1, 1}, {1.5, 0.75}, {2, 0.5}, {-1, 0}, {7, 0.5}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(valueAt(values, c.position), c.expected) << c.position;
    EXPECT_EQ(valueAt({}, 0.5), 0);
}

TEST(VariableWidthOutline, EachPointGetsItsOwnWidth) {
    const std::vector<QPointF> points{{0, 0}, {100, 0}};
    // Widths are diameters: radius 2 at (0,0) and 10 at (100,0), so halfway the half-width is 6,
    // which puts 5.5 inside and 7.5 outside.
    const QPainterPath outline = variableWidthOutline(points, std::vector<qreal>{4, 20});
    EXPECT_TRUE(outline.contains(QPointF(0, 1.5)));
    EXPECT_FALSE(outline.contains(QPointF(0, 2.5))) << "the thin end is 4 wide";
    EXPECT_TRUE(outline.contains(QPointF(100, 9.5)));
    EXPECT_TRUE(outline.contains(QPointF(109.5, 0))) << "a round end";
    EXPECT_FALSE(outline.contains(QPointF(100, 10.5))) << "the thick end is 20 wide";
    EXPECT_TRUE(outline.contains(QPointF(50, 5.5))) << "the sides run straight between";
    EXPECT_FALSE(outline.contains(QPointF(50, 7.5)));
}

TEST(VariableWidthOutline, OverlappingSegmentsFillOnceWhicheverWayTheyRun) {
    // Back and forth over the same ground, and across: every overlap still counts as inside.
    const std::vector<QPointF> points{{0, 0}, {100, 0}, {0, 2}, {50, -40}, {50, 40}};
    const std::vector<qreal> widths{10, 10, 10, 6, 14};
    const QPainterPath outline = variableWidthOutline(points, widths);
    // Winding fill is required because under the odd-even rule a point covered by two segments
    // would count as outside.
    EXPECT_EQ(outline.fillRule(), Qt::WindingFill);
    for (const QPointF p :
         {QPointF(25, 1), QPointF(75, 1), QPointF(50, 0), QPointF(50, 30), QPointF(50, -30)})
        EXPECT_TRUE(outline.contains(p)) << p.x() << ", " << p.y();
    // (20, 20) lies away from every segment, so the outline has not swallowed the gaps between
    // them.
    EXPECT_FALSE(outline.contains(QPointF(20, 20)));
}

TEST(VariableWidthOutline, OnePointIsADisc) {
    const std::vector<QPointF> one{{10, 10}};
    // Width 8 gives a disc of radius 4. (13.5, 13.5) lies about 4.95 from the centre, so it falls
    // outside.
    const QPainterPath disc = variableWidthOutline(one, std::vector<qreal>{8});
    EXPECT_TRUE(disc.contains(QPointF(13.5, 10)));
    EXPECT_TRUE(disc.contains(QPointF(10, 6.5)));
    EXPECT_FALSE(disc.contains(QPointF(13.5, 13.5)));
}
