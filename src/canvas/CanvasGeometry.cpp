/*
 * Pointer geometry for the canvas: snapping a drag to 45° steps or to a square, the distance from
 * a point to a segment, and the eraser's hit test built on that distance. It also sizes
 * numbered-step discs and places arrowheads and arrow captions, all in canvas coordinates.
 */
#include "canvas/CanvasGeometry.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace markora {

QPointF snapToAngle(QPointF from, QPointF p) {
    const qreal dx = p.x() - from.x();
    const qreal dy = p.y() - from.y();
    // The negated test also catches NaN offsets, so a zero-length or undefined drag returns `p`
    // unchanged.
    if (!(dx * dx + dy * dy > 0))
        return p;
    const qreal step = std::numbers::pi / 4;
    // Example: dx = 3, dy = 1 gives about 18.4°, which is 0.41 steps, so k = 0; then t = 3 and the
    // result is (from.x + 3, from.y).
    const qreal k = std::round(std::atan2(dy, dx) / step); // halves away from zero
    const qreal phi = k * step;
    // t is the signed projection onto the chosen direction, so the snapped point may land behind
    // `from` along it.
    const qreal t = dx * std::cos(phi) + dy * std::sin(phi);
    return {from.x() + t * std::cos(phi), from.y() + t * std::sin(phi)};
}

QPointF squareCorner(QPointF from, QPointF p) {
    const qreal dx = p.x() - from.x();
    const qreal dy = p.y() - from.y();
    const qreal side = std::max(std::abs(dx), std::abs(dy));
    return {from.x() + (dx < 0 ? -side : side), from.y() + (dy < 0 ? -side : side)};
}

qreal distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF v = b - a;
    const qreal length2 = QPointF::dotProduct(v, v);
    if (length2 > 0) {
        // Clamping keeps the nearest point between a and b; a zero-length segment falls back to
        // the distance to a.
        const qreal t = std::clamp(QPointF::dotProduct(p - a, v) / length2, 0.0, 1.0);
        return QLineF(p, a + t * v).length();
    }
    return QLineF(p, a).length();
}

bool hitTest(const Annotation& mark, QPointF p, qreal tolerance) {
    const qreal threshold = mark.lineWidth * 0.5 + tolerance;
    const auto& points = mark.points;
    if (points.empty())
        return false;
    switch (mark.tool) {
    case Tool::rectangle:
    case Tool::ellipse: {
        const QPointF a = points.front();
        const QPointF b = points.back();
        const QPointF c1(b.x(), a.y());
        const QPointF c2(a.x(), b.y());
        // Both shapes use the four edges of the box from the first to the last point, so an
        // ellipse's interior and a rectangle's inside never count.
        const qreal d = std::min({distanceToSegment(p, a, c1), distanceToSegment(p, c1, b),
                                  distanceToSegment(p, b, c2), distanceToSegment(p, c2, a)});
        return d < threshold;
    }
    case Tool::text:
        return QLineF(p, points.front()).length() < threshold + 20;
    case Tool::counter:
        // The step is a filled disc: anywhere on it counts.
        return QLineF(p, points.front()).length() < stepRadius(mark.lineWidth) + tolerance;
    default:
        if (points.size() == 1)
            return QLineF(p, points.front()).length() < threshold;
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (distanceToSegment(p, points[i - 1], points[i]) < threshold)
                return true;
        }
        return false;
    }
}

qreal stepRadius(qreal lineWidth) {
    // Width 2 gives 11, 4 gives 14, 8 gives 20; widths above 16 stop at 32.
    return 8 + 1.5 * std::clamp(lineWidth, 1.0, 16.0);
}

CaptionPlacement arrowCaptionPlacement(QPointF start, QPointF end) {
    const QPointF d = end - start;
    // The floor of 1 avoids dividing by zero; a zero-length arrow puts the anchor at `start`.
    const qreal length = std::max(std::hypot(d.x(), d.y()), 1.0);
    return {start - (d / length) * 22,
            d.x() > 0 ? CaptionAnchorEdge::right : CaptionAnchorEdge::left};
}

std::array<QPointF, 3> arrowHeadPoints(QPointF start, QPointF tip, qreal lineWidth) {
    const qreal angle = std::atan2(tip.y() - start.y(), tip.x() - start.x());
    // Width 2 gives 10, width 5 gives 20.
    const qreal length = std::max(4 * lineWidth, 10.0);
    const qreal half = std::numbers::pi / 7;
    return {tip, tip - length * QPointF(std::cos(angle - half), std::sin(angle - half)),
            tip - length * QPointF(std::cos(angle + half), std::sin(angle + half))};
}

} // namespace markora
