#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>

#include <optional>

namespace markora {

enum class CaptureArea { visible, fullScreen };

// How one display grab becomes the output image. Rectangles are in the screen's own
// coordinates with the origin at its top-left corner (Qt's direction): the crop in
// points, the source in pixels of the grab.
struct CapturePlan {
    QRectF crop;      // points, relative to the screen's top-left corner
    qreal scaleX = 1; // grab pixels per point
    qreal scaleY = 1;
    QSize outputSize;  // pixels
    QRectF sourceRect; // pixels of the grab
};

// `frame` and `visibleFrame` are the screen's geometry and available geometry in global
// points; `grabSize` is the size the grab actually has, which decides the scale.
// No plan when the sizes give no pixel.
std::optional<CapturePlan> planCapture(const QRect& frame, const QRect& visibleFrame,
                                       const QSize& grabSize, CaptureArea area);

} // namespace markora
