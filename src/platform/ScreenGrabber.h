#pragma once

#include "platform/WithdrawalWatch.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QScreen;
class QWindow;

namespace markora {
class Preferences;
}

namespace markora::platform {

// Whether a way of reading the screen may be used.
enum class ScreenAccess {
    granted,
    notDetermined, // the desktop asks the user on the first capture
    denied,        // the desktop (or the user) refused the last capture
    unavailable,   // this desktop offers no way at all
};

// What a display shows right now, as the user sees it (composited).
class ScreenGrabber {
public:
    using Completion = std::function<void(QImage)>;

    virtual ~ScreenGrabber() = default;
    // The whole screen at its device pixel ratio; null when it cannot be read at once.
    virtual QImage grab(QScreen& screen) = 0;
    // The same for a capture that may wait for the desktop: the completion runs on the main
    // thread, possibly before this returns, with a null image on failure.
    virtual void grabLater(QScreen& screen, Completion completion) {
        completion(grab(screen));
    }
    // Makes ready ahead of time what the first read would otherwise make, so that the first
    // capture is as quick as the later ones.
    virtual void prepare() {}
    // False where every read costs the desktop a screenshot of its own (a portal saves
    // each one as a file): a capture then reads once, after our windows are gone.
    virtual bool readsCheaply() const { return true; }

    // Whether this grabber may read the screen; none where the platform's own permission
    // probe answers.
    virtual std::optional<ScreenAccess> access() { return std::nullopt; }
    // Lets the desktop ask the user, where it has a prompt for it.
    virtual void requestAccess() {}
    // What is missing and what the user can do about it; empty while granted.
    virtual QString accessAdvice() { return {}; }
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
// Native Wayland: wlr-screencopy where the compositor offers it, else the desktop portal.
std::unique_ptr<ScreenGrabber> createWaylandScreenGrabber(Preferences& preferences);
// The desktop portal's Screenshot (KDE, GNOME), or, without one, a grabber that explains
// why nothing can be captured. `preferences` keeps the portal's last answer, so that a
// desktop that allowed screenshots is not asked again at every launch.
std::unique_ptr<ScreenGrabber> createPortalScreenGrabber(Preferences& preferences);

} // namespace markora::platform
