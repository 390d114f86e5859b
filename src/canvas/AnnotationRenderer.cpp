#include "canvas/AnnotationRenderer.h"

#include "canvas/CanvasGeometry.h"
#include "canvas/CaptionLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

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

void strokePolylinePath(QPainter& painter, const QPainterPath& path, qreal width,
                        const QColor& color) {
    if (path.elementCount() > 0 && isSinglePoint(path)) {
        // Qt strokes nothing for a path of zero length (it even drops the repeated point);
        // round caps on it make a dot.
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

void strokePolyline(QPainter& painter, std::span<const QPointF> points, qreal width,
                    const QColor& color) {
    if (points.size() < 2)
        return;
    QPainterPath path(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    strokePolylinePath(painter, path, width, color);
}

void drawAnnotation(QPainter& painter, const Annotation& a) {
    painter.save();
    painter.setPen(a.color);
    painter.setBrush(a.color);
    switch (a.tool) {
    case Tool::pen:
    case Tool::highlighter:
        strokePolyline(painter, a.points, strokeWidth(a), strokeColor(a));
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
    case Tool::cursor:
    case Tool::eraser:
        break;
    }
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
    case Tool::cursor:
    case Tool::eraser:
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
