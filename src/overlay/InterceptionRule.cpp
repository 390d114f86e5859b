/*
 * Decides whether one left press belongs to drawing and converts between Qt's logical coordinates
 * and the display's pixels on a scaled screen.
 */
#include "overlay/InterceptionRule.h"

#include <QtMath>

#include <algorithm>

namespace markora {

bool interceptsPress(const InterceptionSnapshot& snapshot, QPoint point) {
    if (snapshot.tool == Tool::cursor || snapshot.spaceHeld || snapshot.captionEditing)
        return false;
    const auto contains = [point](const QRect& r) { return r.contains(point); };
    // Own windows win over visible areas: a press on the toolbar inside a screen is never taken.
    if (std::any_of(snapshot.ownWindows.begin(), snapshot.ownWindows.end(), contains))
        return false;
    return std::any_of(snapshot.visibleAreas.begin(), snapshot.visibleAreas.end(), contains);
}

QRect toDevicePixels(const QRect& logical, QPoint screenOrigin, qreal ratio) {
    // Scaled about the screen's origin, not (0,0). Example: origin (1000,0), ratio 1.5, logical
    // (1100,10,50,21) gives top left (1150,15) and size 75 × 31.5, rounded up to 32.
    const QPointF topLeft = screenOrigin + QPointF(logical.topLeft() - screenOrigin) * ratio;
    const QSizeF size = QSizeF(logical.size()) * ratio;
    return QRect(QPoint(qFloor(topLeft.x()), qFloor(topLeft.y())),
                 QSize(qCeil(size.width()), qCeil(size.height())));
}

QPointF fromDevicePixels(QPoint device, QPoint screenOrigin, qreal ratio) {
    // The inverse of toDevicePixels without rounding, so a pixel maps to a fractional logical
    // point.
    return QPointF(screenOrigin) + QPointF(device - screenOrigin) / ratio;
}

} // namespace markora
