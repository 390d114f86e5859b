/*
 * Paints canvas marks into images on three paths: over a cropped display grab, alone on white for
 * the whiteboard, and alone on transparency for ink-only captures. Each path makes an ARGB32
 * premultiplied image and returns nothing if it cannot be allocated. It then scales the painter to
 * pixels, switches to canvas coordinates and paints with drawAnnotations, ending the painter
 * before returning the image. prepareCompositing runs the grab path once on a tiny picture.
 */
#include "capture/CaptureCompositor.h"

#include "canvas/AnnotationRenderer.h"

#include <QPainter>

#include <cmath>

namespace markora {

std::optional<QImage> compositeCapture(const QImage& grab, const CapturePlan& plan,
                                       std::span<const Annotation> marks, qreal canvasHeight) {
    if (grab.isNull())
        return std::nullopt;
    const QRect wholePixels = plan.sourceRect.toRect();
    // The copy path needs a whole-pixel source rectangle and an output of exactly its size, which
    // is a 1:1 cut. A crop 10.5 pixels wide, or any scaling, takes the painted path instead.
    const bool unscaled = QRectF(wholePixels) == plan.sourceRect &&
                          wholePixels.size() == plan.outputSize;
    QImage output;
    if (unscaled) {
        // One copy of the pixels, and an opaque grab becomes premultiplied in place.
        output = grab.copy(wholePixels).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The copy keeps the grab's device pixel ratio; resetting it to 1 makes the painter below
        // work in plain output pixels, the same as on the painted path.
        output.setDevicePixelRatio(1);
    } else {
        output = QImage(plan.outputSize, QImage::Format_ARGB32_Premultiplied);
        if (!output.isNull())
            output.fill(Qt::transparent);
    }
    if (output.isNull())
        return std::nullopt;
    QPainter painter(&output);
    if (!painter.isActive())
        return std::nullopt;
    if (!unscaled) {
        // Source mode writes the grab's pixels unchanged, alpha included, instead of blending them
        // over the transparent fill; it is set back so that the marks blend normally.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(plan.outputSize)), grab,
                          plan.sourceRect);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // From here on, canvas points of the display land on the right output pixels.
    painter.scale(plan.scaleX, plan.scaleY);
    // A canvas point first loses the crop's origin and is then scaled. With the crop at (0, 25)
    // and scale 2, the point (10, 30) lands on pixel (20, 10).
    painter.translate(-plan.crop.x(), -plan.crop.y());
    useCanvasCoordinates(painter, canvasHeight);
    drawAnnotations(painter, marks);
    painter.end();
    return output;
}

void prepareCompositing() {
    std::vector<Annotation> marks;
    // One mark of each tool, skipping cursor and eraser. Only the text tool is given a string, so
    // that its font gets loaded.
    for (const Tool tool : allTools)
        if (tool != Tool::cursor && tool != Tool::eraser)
            marks.push_back(Annotation::make(
                tool, Qt::red, 4, {QPointF(2, 2), QPointF(12, 14), QPointF(20, 6)},
                tool == Tool::text ? std::optional<QString>(QStringLiteral("Aa")) : std::nullopt));
    QImage grab(32, 32, QImage::Format_RGB32);
    grab.fill(Qt::white);
    // A 32-point screen with a 32-pixel grab plans a 1:1 full-screen crop, so this run takes the
    // unscaled copy path. Its result is thrown away.
    if (const auto plan = planCapture(QRect(0, 0, 32, 32), QRect(0, 0, 32, 32), grab.size(),
                                      CaptureArea::fullScreen))
        compositeCapture(grab, *plan, marks, 32);
}

std::optional<QImage> renderOnWhite(QSizeF sizeInPoints, qreal devicePixelRatio,
                                    std::span<const Annotation> marks) {
    // Sizes are truncated, not rounded: 100.6 points at ratio 1 gives 100 pixels. A side that is
    // zero, negative, NaN (which fails both comparisons) or over 32768 gives no image.
    const qreal width = std::trunc(sizeInPoints.width() * devicePixelRatio);
    const qreal height = std::trunc(sizeInPoints.height() * devicePixelRatio);
    if (!(width > 0) || !(height > 0) || width > 1 << 15 || height > 1 << 15)
        return std::nullopt;
    QImage output(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (output.isNull())
        return std::nullopt;
    output.fill(Qt::white);
    QPainter painter(&output);
    painter.scale(devicePixelRatio, devicePixelRatio);
    // The whiteboard's own height serves as the canvas height, because its picture covers the
    // whole board.
    useCanvasCoordinates(painter, sizeInPoints.height());
    drawAnnotations(painter, marks);
    painter.end();
    return output;
}

std::optional<QImage> renderInkOnly(QSize displaySize, qreal devicePixelRatio,
                                    std::span<const Annotation> marks, qreal canvasHeight) {
    // Sizes are rounded here, unlike renderOnWhite: 1440 points at ratio 1.25 gives 1800 pixels.
    // The same limits apply.
    const qreal width = std::round(displaySize.width() * devicePixelRatio);
    const qreal height = std::round(displaySize.height() * devicePixelRatio);
    if (!(width > 0) || !(height > 0) || width > 1 << 15 || height > 1 << 15)
        return std::nullopt;
    QImage output(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (output.isNull())
        return std::nullopt;
    output.fill(Qt::transparent);
    QPainter painter(&output);
    painter.scale(devicePixelRatio, devicePixelRatio);
    useCanvasCoordinates(painter, canvasHeight);
    drawAnnotations(painter, marks);
    painter.end();
    return output;
}

} // namespace markora
