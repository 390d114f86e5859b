#include "capture/CaptureCompositor.h"

#include "canvas/AnnotationRenderer.h"

#include <QPainter>

#include <cmath>

namespace markora {

std::optional<QImage> compositeCapture(const QImage& grab, const CapturePlan& plan,
                                       std::span<const Annotation> marks, qreal canvasHeight) {
    QImage output(plan.outputSize, QImage::Format_ARGB32_Premultiplied);
    if (output.isNull() || grab.isNull())
        return std::nullopt;
    output.fill(Qt::transparent);
    QPainter painter(&output);
    if (!painter.isActive())
        return std::nullopt;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(plan.outputSize)), grab, plan.sourceRect);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // From here on, canvas points of the display land on the right output pixels.
    painter.scale(plan.scaleX, plan.scaleY);
    painter.translate(-plan.crop.x(), -plan.crop.y());
    useCanvasCoordinates(painter, canvasHeight);
    drawAnnotations(painter, marks);
    painter.end();
    return output;
}

std::optional<QImage> renderOnWhite(QSizeF sizeInPoints, qreal devicePixelRatio,
                                    std::span<const Annotation> marks) {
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
    useCanvasCoordinates(painter, sizeInPoints.height());
    drawAnnotations(painter, marks);
    painter.end();
    return output;
}

std::optional<QImage> renderInkOnly(QSize displaySize, qreal devicePixelRatio,
                                    std::span<const Annotation> marks, qreal canvasHeight) {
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
