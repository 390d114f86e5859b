#include "canvas/StrokeShape.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace markora {

namespace {

// The lightest touch still draws this share of the full width.
constexpr qreal lightestShare = 0.25;
// Samples are at most this far apart along a segment's chord, in points.
constexpr qreal sampleSpacing = 3;
constexpr int maximumSamplesPerSegment = 32;
// Antialiased edges reach a little beyond the geometry.
constexpr qreal antialiasMargin = 2;
// The length of stroke one box of a freehand cover holds.
constexpr qreal coverPieceLength = 64;

qreal length(QPointF v) {
    return std::hypot(v.x(), v.y());
}

} // namespace

qreal pressedWidth(qreal fullWidth, qreal pressure) {
    return fullWidth * (lightestShare + (1 - lightestShare) * std::clamp(pressure, 0.0, 1.0));
}

void appendCurveSegment(std::span<const QPointF> points, std::size_t segment, StrokeSamples& out) {
    const QPointF p1 = points[segment];
    const QPointF p2 = points[segment + 1];
    const qreal chord = length(p2 - p1);
    if (chord == 0) {
        out.points.push_back(p2);
        out.positions.push_back(qreal(segment + 1));
        return;
    }
    // Missing neighbours at the ends are mirrored, so that the curve leaves its first point
    // and reaches its last one heading along their segment.
    const QPointF p0 = segment > 0 ? points[segment - 1] : 2 * p1 - p2;
    const QPointF p3 = segment + 2 < points.size() ? points[segment + 2] : 2 * p2 - p1;
    // Centripetal: knots spaced by the square root of the distances.
    const qreal dt1 = std::sqrt(chord);
    qreal dt0 = std::sqrt(length(p1 - p0));
    qreal dt2 = std::sqrt(length(p3 - p2));
    // A neighbour on top of its point adds nothing to the tangent; its knot only needs to
    // stay away from zero.
    if (dt0 < 1e-6)
        dt0 = dt1;
    if (dt2 < 1e-6)
        dt2 = dt1;
    const QPointF m1 = dt1 * ((p1 - p0) / dt0 - (p2 - p0) / (dt0 + dt1) + (p2 - p1) / dt1);
    const QPointF m2 = dt1 * ((p2 - p1) / dt1 - (p3 - p1) / (dt1 + dt2) + (p3 - p2) / dt2);

    const int count =
        std::clamp(int(std::ceil(chord / sampleSpacing)), 1, maximumSamplesPerSegment);
    for (int j = 1; j < count; ++j) {
        const qreal t = qreal(j) / count;
        const qreal t2 = t * t;
        const qreal t3 = t2 * t;
        out.points.push_back((2 * t3 - 3 * t2 + 1) * p1 + (t3 - 2 * t2 + t) * m1 +
                             (-2 * t3 + 3 * t2) * p2 + (t3 - t2) * m2);
        out.positions.push_back(qreal(segment) + t);
    }
    // The point itself, not the polynomial's rounding of it.
    out.points.push_back(p2);
    out.positions.push_back(qreal(segment + 1));
}

StrokeSamples centripetalCatmullRom(std::span<const QPointF> points) {
    StrokeSamples samples;
    if (points.empty())
        return samples;
    samples.points.push_back(points.front());
    samples.positions.push_back(0);
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        appendCurveSegment(points, i, samples);
    return samples;
}

qreal valueAt(std::span<const qreal> values, qreal position) {
    if (values.empty())
        return 0;
    const qreal last = qreal(values.size() - 1);
    const qreal clamped = std::clamp(position, 0.0, last);
    const auto i = std::size_t(std::floor(clamped));
    if (i + 1 >= values.size())
        return values.back();
    const qreal t = clamped - qreal(i);
    return values[i] + (values[i + 1] - values[i]) * t;
}

void addTaperedSegment(QPainterPath& path, QPointF a, qreal widthA, QPointF b, qreal widthB) {
    // Qt's arcs measure angles clockwise in these y-up coordinates (counter-clockwise on a
    // y-down screen); every hull and disc below is traced with positive sweeps, so all turn
    // the same way.
    constexpr qreal degrees = 180 / std::numbers::pi;
    const qreal ra = widthA / 2;
    const qreal rb = widthB / 2;
    const qreal d = length(b - a);
    const auto disc = [&path](QPointF centre, qreal r) {
        path.moveTo(centre + QPointF(r, 0));
        path.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 0, 360);
        path.closeSubpath();
    };
    if (d <= std::abs(ra - rb)) {
        // One end's disc holds the other.
        if (ra >= rb)
            disc(a, ra);
        else
            disc(b, rb);
        return;
    }
    const QPointF u = (b - a) / d;
    const QPointF n(-u.y(), u.x());
    const qreal c = (ra - rb) / d;
    const qreal s = std::sqrt(std::max(0.0, 1 - c * c));
    const QPointF upper = c * u + s * n;
    const QPointF lower = c * u - s * n;
    const qreal alpha = std::atan2(u.y(), u.x()) * degrees;
    const qreal phi = std::acos(std::clamp(c, -1.0, 1.0)) * degrees;

    path.moveTo(a + ra * upper);
    path.lineTo(b + rb * upper);
    // Around b's far side, from the upper tangent down to the lower one.
    path.arcTo(QRectF(b.x() - rb, b.y() - rb, 2 * rb, 2 * rb), -(alpha + phi), 2 * phi);
    path.lineTo(a + ra * lower);
    // Around a's far side, back up to where the hull began.
    path.arcTo(QRectF(a.x() - ra, a.y() - ra, 2 * ra, 2 * ra), -(alpha - phi), 360 - 2 * phi);
    path.closeSubpath();
}

QPainterPath variableWidthOutline(std::span<const QPointF> points, std::span<const qreal> widths) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (points.empty() || widths.size() != points.size())
        return path;
    if (points.size() == 1) {
        addTaperedSegment(path, points[0], widths[0], points[0], widths[0]);
        return path;
    }
    for (std::size_t i = 1; i < points.size(); ++i)
        addTaperedSegment(path, points[i - 1], widths[i - 1], points[i], widths[i]);
    return path;
}

std::vector<QRectF> freehandCover(std::span<const QPointF> points, qreal strokeWidth) {
    std::vector<QRectF> cover;
    if (points.empty())
        return cover;
    const qreal pad = strokeWidth / 2 + antialiasMargin;
    const auto box = [pad](QPointF a, QPointF b) {
        return QRectF(QPointF(std::min(a.x(), b.x()) - pad, std::min(a.y(), b.y()) - pad),
                      QPointF(std::max(a.x(), b.x()) + pad, std::max(a.y(), b.y()) + pad));
    };
    // Short segments share a box until it holds `coverPieceLength` of stroke; a longer segment
    // gets boxes of its own, one for each piece of that length along it.
    QRectF run = box(points.front(), points.front());
    qreal runLength = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1];
        const QPointF b = points[i];
        const qreal length = QLineF(a, b).length();
        if (length <= coverPieceLength) {
            if (runLength + length > coverPieceLength) {
                cover.push_back(run);
                run = box(a, a);
                runLength = 0;
            }
            run = run.united(box(a, b));
            runLength += length;
            continue;
        }
        if (runLength > 0)
            cover.push_back(run);
        const int pieces = int(std::ceil(length / coverPieceLength));
        QPointF from = a;
        for (int k = 1; k <= pieces; ++k) {
            const QPointF to = k == pieces ? b : a + (b - a) * (qreal(k) / pieces);
            cover.push_back(box(from, to));
            from = to;
        }
        run = box(b, b);
        runLength = 0;
    }
    cover.push_back(run);
    return cover;
}

} // namespace markora
