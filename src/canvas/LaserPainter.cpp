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

QColor opaque(QColor color) {
    color.setAlpha(255);
    return color;
}

} // namespace

LaserPainter::Sprite LaserPainter::pieceSprite(const LaserTrail::Stroke& stroke, qreal canvasHeight,
                                               qreal dpr) const {
    const std::vector<QPointF> points = inWidgetCoordinates(stroke.points, canvasHeight);
    qreal left = points.front().x(), right = left, top = points.front().y(), bottom = top;
    for (const QPointF& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    const qreal pad = LaserTrail::trailWidth / 2 + antialiasMargin;
    // Whole device pixels, so that the picture is blended without resampling.
    const QPointF topLeft(std::floor((left - pad) * dpr) / dpr,
                          std::floor((top - pad) * dpr) / dpr);
    const QSize pixels(int(std::ceil((right + pad - topLeft.x()) * dpr)),
                       int(std::ceil((bottom + pad - topLeft.y()) * dpr)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-topLeft);
    strokePolyline(painter, points, LaserTrail::trailWidth, opaque(stroke.color));
    return {image, topLeft};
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
                         qreal dpr) {
    if (m_piecesDpr != dpr || m_piecesCanvasHeight != canvasHeight) {
        m_pieces.clear();
        m_piecesDpr = dpr;
        m_piecesCanvasHeight = canvasHeight;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const LaserTrail::Stroke& stroke : picture.strokes) {
        const qreal opacity = stroke.opacity * stroke.color.alphaF();
        if (!stroke.finished) {
            // Still growing, and short: stroked as it is.
            QColor color = opaque(stroke.color);
            color.setAlphaF(float(opacity));
            strokePolyline(painter, inWidgetCoordinates(stroke.points, canvasHeight),
                           LaserTrail::trailWidth, color);
            continue;
        }
        auto found = m_pieces.find(stroke.id);
        if (found == m_pieces.end())
            found = m_pieces.emplace(stroke.id, pieceSprite(stroke, canvasHeight, dpr)).first;
        painter.setOpacity(opacity);
        painter.drawImage(found->second.topLeft, found->second.image);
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
