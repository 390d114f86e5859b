#pragma once

#include "model/Annotation.h"

#include <QPointF>

#include <array>

namespace markora {

// Pointer geometry in canvas coordinates (points, origin bottom-left, y up).

// Projects `p` onto the nearest of the eight directions from `from` that are multiples of 45°,
// keeping the projected length.
QPointF snapToAngle(QPointF from, QPointF p);

// The corner that makes the box from `from` to `p` a square of side max(|dx|, |dy|), on the
// side of `p` (a zero difference counts as positive).
QPointF squareCorner(QPointF from, QPointF p);

qreal distanceToSegment(QPointF p, QPointF a, QPointF b);

// Whether the eraser at `p` touches `mark`. Shapes are hit on their bounding rectangle's edges
// only; captions near their anchor (20 more points of slack), whatever their text covers.
bool hitTest(const Annotation& mark, QPointF p, qreal tolerance);

inline constexpr qreal eraserTolerance = 8;

// The radius of a numbered step's disc for the stroke width it was placed with: 11, 14 and 20
// points for the toolbar's small, medium and large widths.
qreal stepRadius(qreal lineWidth);

// Where the caption of a finished arrow goes: 22 points behind its tail along its line, the
// box extending away from the arrow.
struct CaptionPlacement {
    QPointF anchor;
    CaptionAnchorEdge edge = CaptionAnchorEdge::left;
};
CaptionPlacement arrowCaptionPlacement(QPointF start, QPointF end);

// Apex first, then the two back corners of an arrowhead of side max(4 w, 10) and apex angle
// 2π/7, pointing from `start` to `tip`.
std::array<QPointF, 3> arrowHeadPoints(QPointF start, QPointF tip, qreal lineWidth);

} // namespace markora
