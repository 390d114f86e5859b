#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <span>
#include <vector>

namespace markora {

// The geometry of pen and highlighter strokes beyond straight segments of one width: widths
// that follow a tablet's pressure, and curves through the points of a smooth stroke. Canvas
// coordinates throughout.

// The width at a point pressed this hard (0 to 1, clamped): a quarter of the full width at the
// lightest touch, all of it at the hardest.
qreal pressedWidth(qreal fullWidth, qreal pressure);

// Points along a stroke with, for each, where it lies among the stroke's own points: position
// i + t is the fraction t of the way from point i to point i + 1 (along the curve's parameter).
struct StrokeSamples {
    std::vector<QPointF> points;
    std::vector<qreal> positions;
};

// A centripetal Catmull-Rom curve through `points`, sampled finely enough that straight lines
// between the samples look curved. The first point is the first sample; each segment then adds
// samples up to and including its end point, so every point of the stroke is a sample. Each
// segment's samples depend only on the two points around it and their neighbours (the ends
// have mirrored neighbours), so a segment computed on its own matches the whole curve.
StrokeSamples centripetalCatmullRom(std::span<const QPointF> points);
// The samples of one segment, from `points[segment]` (left out) to `points[segment + 1]`.
void appendCurveSegment(std::span<const QPointF> points, std::size_t segment, StrokeSamples& out);

// The value at `position` (as in StrokeSamples) of a quantity given at each point, straight
// between neighbours.
qreal valueAt(std::span<const qreal> values, qreal position);

// The outline of a stroke whose width changes from point to point: each segment is the convex
// hull of the round ends at its two points, every hull turning the same way so that the union
// of all of them fills once under the winding rule (a translucent stroke never darkens where
// its segments overlap). One point gives a disc. `widths` holds one width per point.
QPainterPath variableWidthOutline(std::span<const QPointF> points, std::span<const qreal> widths);
// Adds one segment's hull to `path`.
void addTaperedSegment(QPainterPath& path, QPointF a, qreal widthA, QPointF b, qreal widthB);

// Rectangles that together contain every pixel of the straight segments through `points`:
// boxes along the stroke, so that a long diagonal segment is not repainted as the whole
// rectangle it spans. They may overlap.
std::vector<QRectF> freehandCover(std::span<const QPointF> points, qreal strokeWidth);

} // namespace markora
