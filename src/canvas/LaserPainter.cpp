/*
 * Paints the laser pointer's picture in widget coordinates. In `paint`, a stroke at full combined
 * opacity is stroked straight onto the canvas on every frame. A translucent stroke is drawn once
 * into a sprite kept in `m_pieces` under its id, and redrawn only when its point count changes.
 * Each dot is blended from the one cached `m_dot` image. `paint` first collects every item with
 * its bounding box, then repaints each rectangle of the region with only the items that touch it.
 * `keepOnly` drops sprites of strokes no longer in the picture.
 */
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

// Canvas points are y-up and the widget is y-down, so each y is mirrored about the canvas height:
// with a height of 600, y 100 becomes 500.
std::vector<QPointF> inWidgetCoordinates(const std::vector<QPointF>& points, qreal canvasHeight) {
    std::vector<QPointF> flipped;
    flipped.reserve(points.size());
    for (const QPointF& p : points)
        flipped.emplace_back(p.x(), canvasHeight - p.y());
    return flipped;
}

// Translucency is applied once, through the painter's opacity, so the colour itself is painted at
// full alpha.
QColor opaque(QColor color) {
    color.setAlpha(255);
    return color;
}

} // namespace

void LaserPainter::drawSprite(Sprite& sprite, const LaserTrail::Stroke& stroke, QSizeF canvasSize,
                              qreal dpr) {
    const std::vector<QPointF> points = inWidgetCoordinates(stroke.points, canvasSize.height());
    const QRectF area = freehandBounds(points, LaserTrail::trailWidth)
                            .intersected(QRectF(QPointF(0, 0), canvasSize));
    // The count is recorded even when nothing lies on the canvas, so an off-canvas piece is not
    // drawn again until it gains points.
    sprite.pointsDrawn = stroke.points.size();
    if (area.isEmpty()) {
        sprite.image = QImage();
        return;
    }
    // Whole device pixels, so that the picture is blended without resampling.
    const QPointF topLeft(std::floor(area.left() * dpr) / dpr, std::floor(area.top() * dpr) / dpr);
    const QSize pixels(int(std::ceil((area.right() - topLeft.x()) * dpr)),
                       int(std::ceil((area.bottom() - topLeft.y()) * dpr)));
    sprite.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    sprite.image.setDevicePixelRatio(dpr);
    sprite.image.fill(Qt::transparent);
    sprite.topLeft = topLeft;
    QPainter painter(&sprite.image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shifting by the sprite's corner lets the widget-coordinate points land inside the image.
    painter.translate(-topLeft);
    strokeOpaquePolyline(painter, points, 0, LaserTrail::trailWidth, opaque(stroke.color), area);
}

const QImage& LaserPainter::dotSprite(const QColor& color, qreal dpr) {
    // There is only one cached image, so it is rebuilt whenever the colour or dpr differs from the
    // last call.
    if (!m_dot.isNull() && m_dotColor == color && m_dot.devicePixelRatio() == dpr)
        return m_dot;
    // The image is 2 * reach on each side, for example (16 + 2) * 2 * 2 = 72 pixels at dpr 2, with
    // the glow centred in it.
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
    // Both gradient stops share one colour, so the glow fades in alpha alone.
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

void LaserPainter::paint(QPainter& painter, const LaserTrail::Picture& picture, QSizeF canvasSize,
                         qreal dpr, const QRegion& region) {
    // Sprites are sized in device pixels and clipped to the canvas, so any change of dpr or canvas
    // size makes every one of them stale.
    if (m_piecesDpr != dpr || m_piecesCanvasSize != canvasSize) {
        m_pieces.clear();
        m_piecesDpr = dpr;
        m_piecesCanvasSize = canvasSize;
    }
    const qreal canvasHeight = canvasSize.height();
    // What each piece and dot is painted from, and where it can show.
    struct Shown {
        QRect box;
        qreal opacity = 1;
        const QImage* image = nullptr; // or stroked straight from `points`
        QPointF topLeft;
        std::vector<QPointF> points;
        QColor color;
    };
    std::vector<Shown> shown;
    shown.reserve(picture.strokes.size() + picture.dots.size());
    for (const LaserTrail::Stroke& stroke : picture.strokes) {
        // For example, a stroke opacity of 0.75 with colour alpha 0.5 blends at 0.375. Only a
        // result of 1 or more is stroked directly.
        const qreal opacity = stroke.opacity * stroke.color.alphaF();
        if (opacity >= 1) {
            std::vector<QPointF> points = inWidgetCoordinates(stroke.points, canvasHeight);
            const QRect box = freehandBounds(points, LaserTrail::trailWidth).toAlignedRect();
            shown.push_back({box, 1, nullptr, {}, std::move(points), opaque(stroke.color)});
            continue;
        }
        // A fading piece no longer grows; one in a translucent colour may, and is drawn again.
        Sprite& sprite = m_pieces[stroke.id];
        if (sprite.pointsDrawn != stroke.points.size())
            drawSprite(sprite, stroke, canvasSize, dpr);
        // A null image means no part of the piece lies on the canvas.
        if (sprite.image.isNull())
            continue;
        const QRectF box(sprite.topLeft, sprite.image.deviceIndependentSize());
        shown.push_back({box.toAlignedRect(), opacity, &sprite.image, sprite.topLeft, {}, {}});
    }
    const qreal reach = LaserTrail::glowRadius + antialiasMargin;
    for (const LaserTrail::Dot& dot : picture.dots) {
        const QImage& sprite = dotSprite(opaque(dot.color), dpr);
        // The dot's centre is flipped to y-down, then moved back by `reach` so that the sprite's
        // centre falls on it.
        const QPointF topLeft =
            QPointF(dot.centre.x(), canvasHeight - dot.centre.y()) - QPointF(reach, reach);
        const QRectF box(topLeft, sprite.deviceIndependentSize());
        shown.push_back(
            {box.toAlignedRect(), dot.opacity * dot.color.alphaF(), &sprite, topLeft, {}, {}});
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QRect& rect : region) {
        // One rectangle at a time: under a clip of several, the raster engine blends pictures
        // through its general span path, and hands the spans to a pool of threads.
        painter.setClipRect(rect);
        for (const Shown& item : shown) {
            // Most frames repaint a small part of a long trail.
            if (!item.box.intersects(rect))
                continue;
            painter.setOpacity(item.opacity);
            if (item.image)
                painter.drawImage(item.topLeft, *item.image);
            else
                strokeOpaquePolyline(painter, item.points, 0, LaserTrail::trailWidth, item.color,
                                     item.box & rect);
        }
    }
    // Restoring the painter undoes the clip, the opacity and the render hint set above.
    painter.restore();
}

qint64 LaserPainter::keptPixels() const {
    qint64 pixels = 0;
    for (const auto& [id, sprite] : m_pieces)
        pixels += qint64(sprite.image.width()) * sprite.image.height();
    return pixels;
}

void LaserPainter::keepOnly(const LaserTrail::Picture& picture) {
    // An entry is kept only while some stroke in `picture` carries its id.
    std::erase_if(m_pieces, [&picture](const auto& entry) {
        return std::none_of(picture.strokes.begin(), picture.strokes.end(),
                            [&entry](const LaserTrail::Stroke& s) { return s.id == entry.first; });
    });
}

} // namespace markora
