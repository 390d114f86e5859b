#pragma once

#include "platform/WithdrawalWatch.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <memory>

class QScreen;
class QWindow;

namespace markora::platform {

// What a display shows right now, as the user sees it (composited).
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // The whole screen at its device pixel ratio; null when it cannot be read.
    virtual QImage grab(QScreen& screen) = 0;
    // A part of the screen, in points from its top-left corner, at its device pixel ratio.
    virtual QImage grabArea(QScreen& screen, const QRect& area) {
        const QImage whole = grab(screen);
        const qreal ratio = whole.devicePixelRatio();
        return whole.copy(QRect(area.topLeft() * ratio, area.size() * ratio));
    }
    // Made while `shown` are still on the display, before some of them are withdrawn; null
    // where the platform cannot tell when the display no longer shows them.
    virtual std::unique_ptr<WithdrawalWatch> watchWithdrawal(const QList<QWindow*>& shown) {
        Q_UNUSED(shown);
        return nullptr;
    }
};

std::unique_ptr<ScreenGrabber> createX11ScreenGrabber();

} // namespace markora::platform
