#include "canvas/AnnotationRenderer.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/CaptionLayout.h"
#include "canvas/StrokeShape.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygonF>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <vector>

namespace markora {

namespace {

constexpr qreal highlighterAlpha = 0.45;
constexpr qreal highlighterWidthFactor = 4.5;
constexpr qreal shadowAlpha = 0.55;
constexpr qreal shadowOffsetDown = 1;
constexpr qreal shadowBlurRadius = 3;
// Room around a caption for its shadow's blur and offset.
constexpr qreal shadowMargin = 2 * shadowBlurRadius + shadowOffsetDown + 1;
// Antialiased edges reach a little beyond the geometry.
constexpr qreal antialiasMargin = 2;
// A step's number is this high for its disc's radius (as the font's pixel size).
constexpr qreal stepDigitHeight = 1.15;

QRectF pointsBox(std::span<const QPointF> points) {
    qreal left = points.front().x(), right = left;
    qreal bottom = points.front().y(), top = bottom;
    for (const QPointF& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        bottom = std::min(bottom, p.y());
        top = std::max(top, p.y());
    }
    return QRectF(QPointF(left, bottom), QPointF(right, top));
}

QRectF shapeRect(const Annotation& a) {
    const QPointF f = a.points.front();
    const QPointF l = a.points.back();
    return QRectF(std::min(f.x(), l.x()), std::min(f.y(), l.y()), std::abs(l.x() - f.x()),
                  std::abs(l.y() - f.y()));
}

QPen outlinePen(const Annotation& a) {
    // The platform's defaults for shape outlines: mitred corners and butt ends.
    return QPen(a.color, a.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

// One blur pass of a separable Gaussian over a single channel.
void blurLine(const float* in, float* out, int count, int stride, std::span<const float> kernel) {
    const int radius = int(kernel.size() / 2);
    for (int i = 0; i < count; ++i) {
        float sum = 0;
        for (int k = -radius; k <= radius; ++k) {
            const int j = i + k;
            if (j >= 0 && j < count)
                sum += in[j * stride] * kernel[k + radius];
        }
        out[i * stride] = sum;
    }
}

// A black copy of `text`'s alpha, blurred by a Gaussian of the given radius in pixels (the
// blur radius spans two standard deviations) and scaled to `alpha`.
QImage shadowOf(const QImage& text, qreal radiusPixels, qreal alpha) {
    const int w = text.width();
    const int h = text.height();
    const qreal sigma = std::max(radiusPixels / 2, 0.1);
    const int radius = int(std::ceil(3 * sigma));
    std::vector<float> kernel(2 * radius + 1);
    float total = 0;
    for (int k = -radius; k <= radius; ++k)
        total += kernel[k + radius] = float(std::exp(-(k * k) / (2 * sigma * sigma)));
    for (float& value : kernel)
        value /= total;

    std::vector<float> a(std::size_t(w) * h), b(a.size());
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(text.constScanLine(y));
        for (int x = 0; x < w; ++x)
            a[std::size_t(y) * w + x] = float(qAlpha(line[x]));
    }
    for (int y = 0; y < h; ++y)
        blurLine(&a[std::size_t(y) * w], &b[std::size_t(y) * w], w, 1, kernel);
    for (int x = 0; x < w; ++x)
        blurLine(&b[x], &a[x], h, w, kernel);

    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int value =
                std::clamp(int(std::lround(a[std::size_t(y) * w + x] * alpha)), 0, 255);
            line[x] = qRgba(0, 0, 0, value);
        }
    }
    return shadow;
}

// Draws a caption's shadow in the caption's own y-down coordinates (origin at the text block's
// top-left corner).
void drawShadow(QPainter& painter, QTextDocument& document, QSizeF size) {
    const QTransform device = painter.deviceTransform();
    const qreal scale = std::max(std::sqrt(std::abs(device.determinant())), 1.0);
    const QRectF area(-shadowMargin, -shadowMargin, size.width() + 2 * shadowMargin,
                      size.height() + 2 * shadowMargin);
    QImage text((area.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    text.fill(Qt::transparent);
    {
        QPainter p(&text);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(scale, scale);
        p.translate(shadowMargin, shadowMargin);
        document.drawContents(&p);
    }
    const QImage shadow = shadowOf(text, shadowBlurRadius * scale, shadowAlpha);
    painter.drawImage(area.translated(0, shadowOffsetDown), shadow);
}

bool isSinglePoint(const QPainterPath& path) {
    const QPointF first = path.elementAt(0);
    for (int i = 1; i < path.elementCount(); ++i) {
        if (QPointF(path.elementAt(i)) != first)
            return false;
    }
    return true;
}

bool segmentNear(QPointF a, QPointF b, const QRectF& near) {
    return std::max(a.x(), b.x()) >= near.left() && std::min(a.x(), b.x()) <= near.right() &&
           std::max(a.y(), b.y()) >= near.top() && std::min(a.y(), b.y()) <= near.bottom();
}

// Around a region, where a part of a stroke of this width must lie to change its pixels.
QRectF nearRegion(const QRectF& region, qreal width) {
    const qreal reach = width / 2 + 2 * antialiasMargin;
    return region.adjusted(-reach, -reach, reach, reach);
}

// Discs laid along a stroke, drawn once by the raster engine for each colour, size, scale and
// place within a device pixel, and copied from then on: a stroke puts one at each of its
// points, and an antialiased ellipse costs the engine many times a copy of its pixels. Each is
// drawn under the painter's own scale and flip, so the copy holds the pixels the engine would
// have blended there.
class DiscStamps {
public:
    // The disc of `radius` in `color` drawn through `scale` (a transform that only scales and
    // flips) with its centre `offset` into the pixel at (`margin`, `margin`) of the picture.
    const QImage& stamp(const QColor& color, qreal radius, const QTransform& scale, QPointF offset,
                        int margin, qreal dpr) {
        for (const Stamp& kept : m_stamps)
            if (kept.rgba == color.rgba() && kept.radius == radius && kept.scale == scale &&
                kept.offset == offset && kept.image.devicePixelRatio() == dpr)
                return kept.image;
        // Strokes come in a few colours and sizes at a time; a new set starts afresh.
        if (m_stamps.size() >= maxKept)
            m_stamps.clear();
        QImage image(2 * margin + 1, 2 * margin + 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.setTransform(scale * QTransform::fromTranslate(margin + offset.x(), margin + offset.y()));
        painter.drawEllipse(QPointF(), radius, radius);
        painter.end();
        image.setDevicePixelRatio(dpr);
        m_stamps.push_back({color.rgba(), radius, scale, offset, std::move(image)});
        return m_stamps.back().image;
    }

private:
    static constexpr std::size_t maxKept = 32;
    struct Stamp {
        QRgb rgba;
        qreal radius;
        QTransform scale;
        QPointF offset;
        QImage image;
    };
    std::vector<Stamp> m_stamps;
};

bool isWholeOrHalf(qreal fraction) {
    return fraction == 0 || fraction == 0.5;
}

// Whether discs drawn through `painter` can be copies: a raster device at full opacity, and a
// transform that only moves, scales evenly and flips, under which every disc is alike.
bool takesDiscStamps(const QPainter& painter) {
    const QTransform t = painter.deviceTransform();
    return painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster &&
           painter.opacity() == 1 && t.type() <= QTransform::TxScale &&
           qFuzzyCompare(std::abs(t.m11()), std::abs(t.m22()));
}

// The smooth curve of one width: its samples stroked as one path with round caps and joins.
void strokeCurve(QPainter& painter, const QPainterPath& path, qreal width, const QColor& color) {
    if (path.elementCount() > 0 && isSinglePoint(path)) {
        // Qt strokes nothing for a path of zero length; round caps on it make a dot.
        const QPointF p = path.elementAt(0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(p, width / 2, width / 2);
        return;
    }
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

} // namespace

void useCanvasCoordinates(QPainter& painter, qreal canvasHeight) {
    painter.translate(0, canvasHeight);
    painter.scale(1, -1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

QColor strokeColor(const Annotation& a) {
    if (a.tool != Tool::highlighter)
        return a.color;
    QColor color = a.color;
    color.setAlphaF(highlighterAlpha);
    return color;
}

qreal strokeWidth(const Annotation& a) {
    return a.tool == Tool::highlighter ? a.lineWidth * highlighterWidthFactor : a.lineWidth;
}

void strokePolyline(QPainter& painter, std::span<const QPointF> points, qreal width,
                    const QColor& color, const QRectF& near) {
    if (points.size() < 2)
        return;
    if (color.alpha() == 255) {
        strokeOpaquePolyline(painter, points, 0, width, color, near);
        return;
    }
    // Drawn opaque into a picture of its own, then laid on at the colour's alpha: where the
    // segments and discs overlap, the stroke keeps one alpha, as a single outline would.
    const QRectF reach = near.isNull() ? QRectF() : nearRegion(near, width);
    QRectF area = freehandBounds(points, width);
    if (!near.isNull())
        area = area.intersected(reach);
    const QTransform toDevice = painter.deviceTransform();
    QRect device = toDevice.mapRect(area).toAlignedRect().intersected(
        QRect(0, 0, painter.device()->width(), painter.device()->height()));
    if (painter.hasClipping())
        device = device.intersected(toDevice.mapRect(painter.clipBoundingRect()).toAlignedRect());
    if (device.isEmpty())
        return;
    QImage layer(device.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHint(QPainter::Antialiasing);
        layerPainter.setTransform(toDevice * QTransform::fromTranslate(-device.x(), -device.y()));
        QColor opaque = color;
        opaque.setAlpha(255);
        strokeOpaquePolyline(layerPainter, points, 0, width, opaque, near);
    }
    const qreal dpr = painter.device()->devicePixelRatio();
    layer.setDevicePixelRatio(dpr);
    painter.save();
    painter.resetTransform();
    painter.setOpacity(painter.opacity() * layerOpacity(color.alpha()));
    painter.drawImage(QPointF(device.topLeft()) / dpr, layer);
    painter.restore();
}

void strokeOpaquePolyline(QPainter& painter, std::span<const QPointF> points, std::size_t from,
                          qreal width, const QColor& color, const QRectF& near) {
    if (points.size() < 2 || from >= points.size())
        return;
    const QRectF reach = near.isNull() ? QRectF() : nearRegion(near, width);
    const QPen segmentPen(color, width, Qt::SolidLine, Qt::FlatCap);
    const qreal radius = width / 2;
    painter.save();
    painter.setBrush(color);
    // Every disc is drawn after the segments: strokes of one colour blend alike in any order.
    std::vector<QPointF> discs;
    const auto disc = [&](QPointF centre) {
        if (reach.isNull() || reach.contains(centre))
            discs.push_back(centre);
    };
    painter.setPen(segmentPen);
    if (from == 0)
        disc(points.front());
    for (std::size_t i = std::max<std::size_t>(from, 1); i < points.size(); ++i) {
        const QPointF a = points[i - 1];
        const QPointF b = points[i];
        // A repeated point adds no segment: its disc is already there.
        if (a != b && (reach.isNull() || segmentNear(a, b, reach)))
            painter.drawLine(a, b);
        disc(b);
    }
    painter.setPen(Qt::NoPen);
    // Pointer positions fall on whole or half device pixels; a disc anywhere else (a
    // fractional position, a smoothed point) would make a stamp used once, so the engine
    // draws it. The discs keep their order, as blending rounds each one.
    static thread_local DiscStamps stamps;
    const bool stamping = takesDiscStamps(painter);
    const QTransform world = painter.worldTransform();
    const QTransform toDevice = painter.deviceTransform();
    const QTransform scale(toDevice.m11(), 0, 0, toDevice.m22(), 0, 0);
    const int margin = int(std::ceil(radius * std::abs(toDevice.m11()))) + 2;
    const qreal dpr = painter.device()->devicePixelRatio();
    bool inDevicePixels = false;
    for (const QPointF& centre : discs) {
        const QPointF device = toDevice.map(centre);
        const QPointF pixel(std::floor(device.x()), std::floor(device.y()));
        const QPointF offset = device - pixel;
        const bool stamp = stamping && isWholeOrHalf(offset.x()) && isWholeOrHalf(offset.y());
        if (stamp != inDevicePixels) {
            if (stamp)
                painter.resetTransform();
            else
                painter.setWorldTransform(world);
            inDevicePixels = stamp;
        }
        if (stamp)
            painter.drawImage((pixel - QPointF(margin, margin)) / dpr,
                              stamps.stamp(color, radius, scale, offset, margin, dpr));
        else
            painter.drawEllipse(centre, radius, radius);
    }
    painter.restore();
}

qreal layerOpacity(int alpha) {
    // The raster engine scales an opacity of n/256 to (n × 255) >> 8 of 255: this n gives
    // the alpha itself.
    return std::min((alpha * 256 + 254) / 255, 256) / 256.0;
}

bool isPlainFreehand(const Annotation& a) {
    return !a.smooth && a.pressures.empty();
}

namespace {

// The points a freehand mark is drawn through, with where each lies among its own points.
StrokeSamples freehandSamples(const Annotation& a) {
    if (a.smooth)
        return centripetalCatmullRom(a.points);
    StrokeSamples samples{a.points, {}};
    samples.positions.reserve(a.points.size());
    for (std::size_t i = 0; i < a.points.size(); ++i)
        samples.positions.push_back(qreal(i));
    return samples;
}

} // namespace

void drawFreehand(QPainter& painter, const Annotation& a, const QColor& color, const QRectF& near) {
    if (a.points.size() < 2)
        return;
    const qreal width = strokeWidth(a);
    if (isPlainFreehand(a)) {
        strokePolyline(painter, a.points, width, color, near);
        return;
    }
    const StrokeSamples samples = freehandSamples(a);
    const std::vector<QPointF>& points = samples.points;
    const QRectF around = near.isNull() ? QRectF() : nearRegion(near, width);
    const auto wanted = [&](std::size_t i) {
        return near.isNull() || segmentNear(points[i - 1], points[i], around);
    };

    if (a.pressures.size() != a.points.size()) {
        // One width: a stroked path, as for a plain mark, through the curve's samples.
        QPainterPath path;
        bool inRun = false;
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (!wanted(i)) {
                inRun = false;
                continue;
            }
            if (!inRun)
                path.moveTo(points[i - 1]);
            path.lineTo(points[i]);
            inRun = true;
        }
        strokeCurve(painter, path, width, color);
        return;
    }

    const auto widthAt = [&](std::size_t i) {
        return pressedWidth(width, valueAt(a.pressures, samples.positions[i]));
    };
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (wanted(i))
            addTaperedSegment(outline, points[i - 1], widthAt(i - 1), points[i], widthAt(i));
    }
    painter.fillPath(outline, color);
}

QRectF grownFreehandBounds(const Annotation& a, std::size_t shownCount) {
    const std::span<const QPointF> points(a.points);
    if (points.empty())
        return {};
    shownCount = std::clamp<std::size_t>(shownCount, 1, points.size());
    if (!a.smooth)
        return freehandBounds(points.subspan(shownCount - 1), strokeWidth(a));
    // A curve's last segment bends towards the next point once it comes: the segment before
    // the new ones is redrawn, and the picture it had goes.
    const std::size_t from = shownCount >= 2 ? shownCount - 2 : 0;
    StrokeSamples samples{{points[from]}, {}};
    if (shownCount >= 2)
        appendCurveSegment(points.first(shownCount), from, samples);
    for (std::size_t i = from; i + 1 < points.size(); ++i)
        appendCurveSegment(points, i, samples);
    return freehandBounds(samples.points, strokeWidth(a));
}

void drawAnnotation(QPainter& painter, const Annotation& a) {
    painter.save();
    painter.setPen(a.color);
    painter.setBrush(a.color);
    switch (a.tool) {
    case Tool::pen:
    case Tool::highlighter:
        drawFreehand(painter, a, strokeColor(a));
        break;
    case Tool::arrow:
    case Tool::line: {
        if (a.points.empty())
            break;
        const std::array<QPointF, 2> shaft{a.points.front(), a.points.back()};
        strokePolyline(painter, shaft, a.lineWidth, a.color);
        if (a.tool == Tool::arrow) {
            const auto head = arrowHeadPoints(shaft[0], shaft[1], a.lineWidth);
            painter.setPen(Qt::NoPen);
            painter.setBrush(a.color);
            painter.drawPolygon(QPolygonF({head[0], head[1], head[2]}));
        }
        break;
    }
    case Tool::rectangle:
    case Tool::ellipse:
        if (a.points.empty())
            break;
        painter.setPen(outlinePen(a));
        painter.setBrush(Qt::NoBrush);
        if (a.tool == Tool::rectangle)
            painter.drawRect(shapeRect(a));
        else
            painter.drawEllipse(shapeRect(a));
        break;
    case Tool::text:
        drawCaption(painter, a);
        break;
    case Tool::counter:
        drawStep(painter, a);
        break;
    case Tool::cursor:
    case Tool::eraser:
    case Tool::laser:
        break;
    }
    painter.restore();
}

void drawStep(QPainter& painter, const Annotation& a) {
    if (a.points.empty())
        return;
    const QPointF centre = a.points.front();
    const qreal radius = stepRadius(a.lineWidth);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(a.color);
    painter.drawEllipse(centre, radius, radius);

    // The number as an outline, centred on its ink rather than on the font's line box, so
    // that it sits in the middle of the disc whatever the font.
    QFont font;
    font.setBold(true);
    font.setPixelSize(std::max(1, int(std::lround(radius * stepDigitHeight))));
    QPainterPath number;
    number.addText(0, 0, font, QString::number(a.stepNumber));
    const QRectF ink = number.boundingRect();
    const qreal widest = 1.5 * radius;
    const qreal scale = ink.width() > widest ? widest / ink.width() : 1.0;
    painter.translate(centre);
    painter.scale(scale, -scale); // text is laid out y-down
    painter.translate(-ink.center());
    if (isLightColor(a.color))
        painter.strokePath(number, QPen(QColor::fromRgbF(0, 0, 0, shadowAlpha), 2 / scale,
                                        Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(number, Qt::white);
    painter.restore();
}

void drawAnnotations(QPainter& painter, std::span<const Annotation> annotations) {
    for (const Annotation& a : annotations)
        drawAnnotation(painter, a);
}

namespace {

std::unique_ptr<QTextDocument> captionDocument(const Annotation& a) {
    const QFont font = captionFont(a.captionFormatting.value_or(CaptionFormatting{}));
    return buildCaptionDocument(*a.text, font, a.color, a.captionWrapWidth);
}

bool drawsCaption(const Annotation& a) {
    return !a.points.empty() && a.text && !a.text->isEmpty();
}

QRectF placeCaption(const Annotation& a, QSizeF size) {
    const QPointF anchor = a.points.front();
    const qreal x =
        a.captionAnchorEdge == CaptionAnchorEdge::right ? anchor.x() - size.width() : anchor.x();
    return QRectF(x, anchor.y() - size.height(), size.width(), size.height());
}

} // namespace

QRectF captionRect(const Annotation& a) {
    if (!drawsCaption(a))
        return {};
    return placeCaption(a, captionTextSize(*captionDocument(a)));
}

void drawCaption(QPainter& painter, const Annotation& a) {
    if (!drawsCaption(a))
        return;
    const auto document = captionDocument(a);
    const QSizeF size = captionTextSize(*document);
    const QRectF rect = placeCaption(a, size);

    painter.save();
    // Text is laid out y-down: put the origin at the block's top-left corner and flip back.
    painter.translate(rect.left(), rect.bottom());
    painter.scale(1, -1);
    if (isLightColor(a.color))
        drawShadow(painter, *document, size);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, a.color);
    document->documentLayout()->draw(&painter, context);
    painter.restore();
}

bool isLightColor(const QColor& color) {
    if (!color.isValid())
        return false;
    const QColor rgb = color.toRgb();
    return 0.2126 * rgb.redF() + 0.7152 * rgb.greenF() + 0.0722 * rgb.blueF() > 0.85;
}

QRectF annotationBounds(const Annotation& a) {
    if (a.points.empty())
        return {};
    qreal pad = 0;
    switch (a.tool) {
    case Tool::pen:
    case Tool::highlighter:
        // A curve may bow out past its points.
        if (a.smooth)
            return freehandBounds(centripetalCatmullRom(a.points).points, strokeWidth(a));
        return freehandBounds(a.points, strokeWidth(a));
    case Tool::line:
        pad = a.lineWidth / 2;
        break;
    case Tool::arrow:
        pad = std::max(a.lineWidth / 2, std::max(4 * a.lineWidth, 10.0));
        break;
    case Tool::rectangle:
    case Tool::ellipse:
        pad = a.lineWidth; // a mitred corner reaches √2 × half the width out
        break;
    case Tool::text: {
        const QRectF rect = captionRect(a);
        return rect.isEmpty()
                   ? rect
                   : rect.adjusted(-shadowMargin, -shadowMargin, shadowMargin, shadowMargin);
    }
    case Tool::counter: {
        const qreal reach = stepRadius(a.lineWidth) + antialiasMargin;
        const QPointF c = a.points.front();
        return QRectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach);
    }
    case Tool::cursor:
    case Tool::eraser:
    case Tool::laser:
        return {};
    }
    const std::array ends{a.points.front(), a.points.back()};
    pad += antialiasMargin;
    return pointsBox(ends).adjusted(-pad, -pad, pad, pad);
}

QRectF freehandBounds(std::span<const QPointF> points, qreal strokeWidth) {
    if (points.empty())
        return {};
    const qreal pad = strokeWidth / 2 + antialiasMargin;
    return pointsBox(points).adjusted(-pad, -pad, pad, pad);
}

} // namespace markora
