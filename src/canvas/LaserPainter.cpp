#include "canvas/LaserPainter.h"

#include "canvas/AnnotationRenderer.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace markora {

namespace {

// Antialiased edges reach a little beyond the geometry.
constexpr qreal antialiasMargin = 2;
// Opacity of the dot's glow at its centre.
constexpr qreal glowAlpha = 0.45;

std::vector<QPointF> inWidgetCoordinates(const std::vector<QPointF>& points, qreal canvasHeight) {
    std::vector<QPointF> flipped;
    flipped.reserve(points.size());
    for (const QPointF& p : points)
        flipped.emplace_back(p.x(), canvasHeight - p.y());
    return flipped;
}

// Room a growing piece's picture is given on every side beyond its segments so far.
constexpr qreal growthRoom = 48;

QRectF boxAround(const std::vector<QPointF>& points) {
    qreal left = points.front().x(), right = left, top = points.front().y(), bottom = top;
    for (const QPointF& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QColor opaque(QColor color) {
    color.setAlpha(255);
    return color;
}

} // namespace

void LaserPainter::drawPiece(Sprite& sprite, const LaserTrail::Stroke& stroke, qreal canvasHeight,
                             qreal dpr) const {
    const std::size_t from = sprite.pointsDrawn == 0 ? 0 : sprite.pointsDrawn - 1;
    const std::vector<QPointF> points = inWidgetCoordinates(
        std::vector<QPointF>(stroke.points.begin() + std::ptrdiff_t(from), stroke.points.end()),
        canvasHeight);
    const qreal pad = LaserTrail::trailWidth / 2 + antialiasMargin;
    const QRectF needed = boxAround(points).adjusted(-pad, -pad, pad, pad);
    const QRectF held(sprite.topLeft, sprite.image.deviceIndependentSize());
    if (sprite.image.isNull() || !held.contains(needed) || (stroke.finished && sprite.roomToGrow)) {
        // A growing piece gets room for the segments to come, so that its picture is not
        // made again for each of them: on the sides it outgrew, as much again as it holds
        // there, since a trail goes on the way it went. A finished one is cut down to its
        // stroke.
        QRectF area;
        if (stroke.finished) {
            area = boxAround(inWidgetCoordinates(stroke.points, canvasHeight))
                       .adjusted(-pad, -pad, pad, pad);
        } else if (sprite.image.isNull()) {
            area = needed.adjusted(-growthRoom, -growthRoom, growthRoom, growthRoom);
        } else {
            area = held;
            const qreal across = std::max(growthRoom, held.width() / 2);
            const qreal down = std::max(growthRoom, held.height() / 2);
            if (needed.left() < held.left())
                area.setLeft(needed.left() - across);
            if (needed.right() > held.right())
                area.setRight(needed.right() + across);
            if (needed.top() < held.top())
                area.setTop(needed.top() - down);
            if (needed.bottom() > held.bottom())
                area.setBottom(needed.bottom() + down);
        }
        // Whole device pixels, so that the picture is blended without resampling.
        const QPointF topLeft(std::floor(area.left() * dpr) / dpr,
                              std::floor(area.top() * dpr) / dpr);
        const QSize pixels(int(std::ceil((area.right() - topLeft.x()) * dpr)),
                           int(std::ceil((area.bottom() - topLeft.y()) * dpr)));
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        if (!sprite.image.isNull()) {
            QPainter copier(&image);
            copier.setCompositionMode(QPainter::CompositionMode_Source);
            copier.drawImage(sprite.topLeft - topLeft, sprite.image);
        }
        sprite.image = std::move(image);
        sprite.topLeft = topLeft;
        sprite.roomToGrow = !stroke.finished;
    }
    if (sprite.pointsDrawn < stroke.points.size()) {
        QPainter painter(&sprite.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-sprite.topLeft);
        // Round caps join each batch of segments to the one before as round joins would.
        strokePolyline(painter, points, LaserTrail::trailWidth, opaque(stroke.color));
        sprite.pointsDrawn = stroke.points.size();
    }
}

const QImage& LaserPainter::dotSprite(const QColor& color, qreal dpr) {
    if (!m_dot.isNull() && m_dotColor == color && m_dot.devicePixelRatio() == dpr)
        return m_dot;
    const qreal reach = LaserTrail::glowRadius + antialiasMargin;
    m_dot = QImage(QSize(int(std::ceil(2 * reach * dpr)), int(std::ceil(2 * reach * dpr))),
                   QImage::Format_ARGB32_Premultiplied);
    m_dot.setDevicePixelRatio(dpr);
    m_dot.fill(Qt::transparent);
    m_dotColor = color;
    QPainter painter(&m_dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre(reach, reach);
    QRadialGradient glow(centre, LaserTrail::glowRadius);
    QColor inner = opaque(color);
    inner.setAlphaF(float(glowAlpha));
    QColor outer = inner;
    outer.setAlphaF(0);
    glow.setColorAt(0, inner);
    glow.setColorAt(1, outer);
    painter.setBrush(glow);
    painter.drawEllipse(centre, LaserTrail::glowRadius, LaserTrail::glowRadius);
    painter.setBrush(opaque(color));
    painter.drawEllipse(centre, LaserTrail::dotRadius, LaserTrail::dotRadius);
    // A lighter centre makes the dot read as a light rather than a spot of paint.
    painter.setBrush(QColor(255, 255, 255, 178));
    painter.drawEllipse(centre, LaserTrail::dotRadius / 2.5, LaserTrail::dotRadius / 2.5);
    return m_dot;
}

void LaserPainter::paint(QPainter& painter, const LaserTrail::Picture& picture, qreal canvasHeight,
                         qreal dpr, const QRegion& region) {
    if (m_piecesDpr != dpr || m_piecesCanvasHeight != canvasHeight) {
        m_pieces.clear();
        m_piecesDpr = dpr;
        m_piecesCanvasHeight = canvasHeight;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const LaserTrail::Stroke& stroke : picture.strokes) {
        Sprite& sprite = m_pieces[stroke.id];
        if (sprite.pointsDrawn < stroke.points.size() || (stroke.finished && sprite.roomToGrow))
            drawPiece(sprite, stroke, canvasHeight, dpr);
        // Most frames repaint a small part of a long trail.
        if (!region.intersects(
                QRectF(sprite.topLeft, sprite.image.deviceIndependentSize()).toAlignedRect()))
            continue;
        painter.setOpacity(stroke.opacity * stroke.color.alphaF());
        painter.drawImage(sprite.topLeft, sprite.image);
    }
    for (const LaserTrail::Dot& dot : picture.dots) {
        const QImage& sprite = dotSprite(opaque(dot.color), dpr);
        const qreal reach = LaserTrail::glowRadius + antialiasMargin;
        const QPointF centre(dot.centre.x(), canvasHeight - dot.centre.y());
        painter.setOpacity(dot.opacity * dot.color.alphaF());
        painter.drawImage(centre - QPointF(reach, reach), sprite);
    }
    painter.restore();
}

void LaserPainter::keepOnly(const LaserTrail::Picture& picture) {
    std::erase_if(m_pieces, [&picture](const auto& entry) {
        return std::none_of(picture.strokes.begin(), picture.strokes.end(),
                            [&entry](const LaserTrail::Stroke& s) { return s.id == entry.first; });
    });
}

} // namespace markora
