/*
 * Works out, for one grab of a screen, which part to keep and at what scale. The crop comes from
 * the visible area or the whole frame, in points relative to the frame's corner. The scale on each
 * axis is grab pixels per point. Together they give the output size and the source rectangle in
 * grab pixels, and pixelCount turns sizes into pixel counts or rejects them.
 */
#include "capture/CaptureGeometry.h"

#include <cmath>
#include <limits>

namespace markora {
namespace {
// Rounds halves away from zero; a size that cannot be a pixel count yields nothing.
std::optional<int> pixelCount(qreal value) {
    const qreal rounded = std::round(value);
    // This rejects NaN and infinity from degenerate scales, values beyond int's range, and
    // negative sizes.
    if (!std::isfinite(rounded) || rounded > std::numeric_limits<int>::max() || rounded < 0)
        return std::nullopt;
    return static_cast<int>(rounded);
}
} // namespace

std::optional<CapturePlan> planCapture(const QRect& frame, const QRect& visibleFrame,
                                       const QSize& grabSize, CaptureArea area) {
    if (frame.width() <= 0 || frame.height() <= 0 || grabSize.isEmpty())
        return std::nullopt;
    CapturePlan plan;
    // An invalid visible area falls back to the whole screen. A frame at (1440, 0) with a visible
    // area at (1440, 25) gives a crop starting at (0, 25).
    if (area == CaptureArea::visible && visibleFrame.isValid()) {
        plan.crop = QRectF(visibleFrame.x() - frame.x(), visibleFrame.y() - frame.y(),
                           visibleFrame.width(), visibleFrame.height());
    } else {
        plan.crop = QRectF(0, 0, frame.width(), frame.height());
    }
    // The grab's real size sets the scale, not the screen's reported ratio: a 2880-pixel grab of a
    // 1440-point frame gives 2.
    plan.scaleX = qreal(grabSize.width()) / frame.width();
    plan.scaleY = qreal(grabSize.height()) / frame.height();
    const auto width = pixelCount(plan.crop.width() * plan.scaleX);
    const auto height = pixelCount(plan.crop.height() * plan.scaleY);
    // A crop that rounds to zero pixels on either side gives no plan, so the compositor never sees
    // an empty output.
    if (!width || !height || *width == 0 || *height == 0)
        return std::nullopt;
    plan.outputSize = QSize(*width, *height);
    plan.sourceRect = QRectF(plan.crop.x() * plan.scaleX, plan.crop.y() * plan.scaleY,
                             plan.crop.width() * plan.scaleX, plan.crop.height() * plan.scaleY);
    return plan;
}

} // namespace markora
