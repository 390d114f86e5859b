/*
 * Tests the canvas geometry helpers against exact worked values: angle snapping and square corners
 * for constrained drags, eraser hit testing for each kind of tool, caption placement behind an
 * arrow's tail, and arrow-head points. Each hit-test case sits just inside or just outside a
 * threshold. That pins down both the distance rule and the strict comparison at the edge.
 */
#include "canvas/CanvasGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace markora;

namespace {

// Allows 1e-9 per coordinate because the expected values come from square roots and trigonometry;
// the message shows the whole point.
void expectNear(QPointF actual, QPointF expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9)
        << "x of (" << actual.x() << ", " << actual.y() << ")";
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9)
        << "y of (" << actual.x() << ", " << actual.y() << ")";
}

Annotation mark(Tool tool, std::vector<QPointF> points, qreal width = 4) {
    return Annotation::make(tool, Qt::red, width, std::move(points));
}

} // namespace

TEST(SnapToAngle, ProjectsOntoNearestMultipleOf45Degrees) {
    struct Case {
        QPointF to;
        QPointF expected;
    };
    // Worked example: (10, 9) is nearer 45° than 0°, and its projection on the diagonal is ((10 +
    // 9) / 2, (10 + 9) / 2) = (9.5, 9.5).
    const Case cases[] = {
        {{10, 3}, {10, 0}},    {{10, 9}, {9.5, 9.5}}, {{-3, 10}, {0, 10}},
        {{-10, -1}, {-10, 0}}, {{0, -7}, {0, -7}},    {{-5, -6}, {-5.5, -5.5}},
    };
    for (const Case& c : cases)
        expectNear(snapToAngle({0, 0}, c.to), c.expected);
    // Snapping works on the offset from the start: (10, 3) snaps to (10, 0).
    expectNear(snapToAngle({100, 50}, {110, 53}), {110, 50});
}

TEST(SnapToAngle, LeavesAPointOnTheStartAlone) {
    expectNear(snapToAngle({3, 4}, {3, 4}), {3, 4});
}

TEST(SquareCorner, TakesTheLongerSideWithTheSignOfEachDifference) {
    // For the offset (10, -4), the longer side is 10, so both legs become 10 with their own signs,
    // giving (10, -10).
    expectNear(squareCorner({0, 0}, {10, -4}), {10, -10});
    expectNear(squareCorner({0, 0}, {-2, 7}), {-7, 7});
    expectNear(squareCorner({5, 5}, {5, 1}), {9, 1}); // zero difference counts as positive
    expectNear(squareCorner({0, 0}, {0, 0}), {0, 0});
}

TEST(HitTest, LineThresholdIsHalfWidthPlusToleranceExclusive) {
    const Annotation line = mark(Tool::line, {{0, 0}, {100, 0}}, 4); // threshold 10
    EXPECT_TRUE(hitTest(line, {50, 8}, eraserTolerance));
    EXPECT_TRUE(hitTest(line, {50, 9.99}, eraserTolerance));
    // A point exactly at the threshold misses, so the comparison is strict.
    EXPECT_FALSE(hitTest(line, {50, 10}, eraserTolerance));
    EXPECT_TRUE(hitTest(line, {-9, 0}, eraserTolerance)); // beyond the end, near the end point
    // (-10, 0.5) is slightly more than 10 from the end point (0, 0), since √(100 + 0.25) > 10, so
    // it misses.
    EXPECT_FALSE(hitTest(line, {-10, 0.5}, eraserTolerance));
}

TEST(HitTest, FreehandIsHitOnAnySegmentAndSinglePointsByDistance) {
    const Annotation pen = mark(Tool::pen, {{0, 0}, {10, 0}, {10, 100}}, 2); // threshold 9
    // (18, 60) is 8 from the vertical segment at x = 10, inside the threshold of 9, while (19, 60)
    // is exactly 9 away and misses.
    EXPECT_TRUE(hitTest(pen, {18, 60}, eraserTolerance));
    EXPECT_FALSE(hitTest(pen, {19, 60}, eraserTolerance));
    const Annotation dot = mark(Tool::pen, {{20, 20}}, 2);
    EXPECT_TRUE(hitTest(dot, {28.9, 20}, eraserTolerance));
    EXPECT_FALSE(hitTest(dot, {29, 20}, eraserTolerance));
    // A mark with no points misses, even at the origin.
    EXPECT_FALSE(hitTest(mark(Tool::pen, {}), {0, 0}, eraserTolerance));
}

TEST(HitTest, ShapesAreHitOnlyNearTheirBoundingRectangleEdges) {
    for (Tool tool : {Tool::rectangle, Tool::ellipse}) {
        const Annotation shape = mark(tool, {{100, 100}, {300, 200}}, 4);
        // The centre is far from every edge, so being inside the shape does not count as a hit.
        EXPECT_FALSE(hitTest(shape, {200, 150}, eraserTolerance)) << rawValue(tool).toStdString();
        EXPECT_TRUE(hitTest(shape, {200, 105}, eraserTolerance));
        // 309 is 9 beyond the right edge at 300, inside the threshold of 10; 310 is on the
        // threshold and misses.
        EXPECT_TRUE(hitTest(shape, {309, 150}, eraserTolerance));
        EXPECT_FALSE(hitTest(shape, {310, 150}, eraserTolerance));
    }
    // The corner of the bounding rectangle is on no ellipse, yet it hits.
    EXPECT_TRUE(
        hitTest(mark(Tool::ellipse, {{100, 100}, {300, 200}}), {100, 100}, eraserTolerance));
}

TEST(HitTest, CaptionsAreHitNearTheirAnchorOnly) {
    Annotation caption = Annotation::make(Tool::text, Qt::red, 4, {{100, 100}},
                                          QStringLiteral("a long caption text"));
    // lineWidth × 0.5 + 8 + 20 = 30
    EXPECT_TRUE(hitTest(caption, {129.9, 100}, eraserTolerance));
    EXPECT_FALSE(hitTest(caption, {130, 100}, eraserTolerance));
    EXPECT_FALSE(hitTest(caption, {200, 90}, eraserTolerance)); // over the text, far from anchor
    caption.points.clear();
    EXPECT_FALSE(hitTest(caption, {100, 100}, eraserTolerance));
}

TEST(ArrowCaptionPlacement, Sits22PointsBehindTheTailFacingAway) {
    struct Case {
        QPointF start, end, anchor;
        CaptionAnchorEdge edge;
    };
    // Worked example: the arrow (0, 0)→(-30, 40) has length 50, so 22 units back along the reverse
    // direction is 22 × (30, -40) / 50 = (13.2, -17.6). A zero-length arrow anchors at its start.
    const Case cases[] = {
        {{0, 0}, {100, 0}, {-22, 0}, CaptionAnchorEdge::right},
        {{0, 0}, {0, 100}, {0, -22}, CaptionAnchorEdge::left},
        {{0, 0}, {-30, 40}, {13.2, -17.6}, CaptionAnchorEdge::left},
        {{5, 5}, {5, 5}, {5, 5}, CaptionAnchorEdge::left},
    };
    for (const Case& c : cases) {
        const CaptionPlacement placement = arrowCaptionPlacement(c.start, c.end);
        expectNear(placement.anchor, c.anchor);
        EXPECT_EQ(placement.edge, c.edge);
    }
}

TEST(ArrowHeadPoints, LengthGrowsWithWidthAboveTheMinimum) {
    // The head is 10 long for widths 1 and 2 and 16 for width 4; the barbs sit ±π/7 off the shaft,
    // back from the tip.
    for (const auto& [width, length] : {std::pair{2.0, 10.0}, {4.0, 16.0}, {1.0, 10.0}}) {
        const auto head = arrowHeadPoints({0, 0}, {100, 0}, width);
        expectNear(head[0], {100, 0});
        const qreal half = M_PI / 7;
        expectNear(head[1], {100 - length * std::cos(half), length * std::sin(half)});
        expectNear(head[2], {100 - length * std::cos(half), -length * std::sin(half)});
    }
    // A head without a direction points towards +x.
    const auto still = arrowHeadPoints({5, 5}, {5, 5}, 2);
    EXPECT_LT(still[1].x(), 5);
    EXPECT_LT(still[2].x(), 5);
}
