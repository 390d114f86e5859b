#pragma once

#include "capture/CaptureGeometry.h"
#include "model/Annotation.h"

#include <QImage>

#include <optional>
#include <span>

namespace markora {

// Cuts the planned region out of a display grab and paints a canvas's committed marks over
// it with the same renderer as the screen, at the grab's scale. `canvasHeight` is the height
// in points of the canvas that covers the whole display. No image when it cannot be made.
std::optional<QImage> compositeCapture(const QImage& grab, const CapturePlan& plan,
                                       std::span<const Annotation> marks, qreal canvasHeight);

// Paints one mark of every kind on a small picture, so that what painting them loads the
// first time (the caption's fonts above all) is loaded before a capture waits for it.
void prepareCompositing();

// The whiteboard's picture: its marks on white, at `devicePixelRatio` pixels per point.
std::optional<QImage> renderOnWhite(QSizeF sizeInPoints, qreal devicePixelRatio,
                                    std::span<const Annotation> marks);

// A display's marks alone on a transparent picture of the display, `displaySize` points at
// `devicePixelRatio` pixels per point. `canvasHeight` as for `compositeCapture`.
std::optional<QImage> renderInkOnly(QSize displaySize, qreal devicePixelRatio,
                                    std::span<const Annotation> marks, qreal canvasHeight);

} // namespace markora
