#pragma once

#include <QList>

#include <functional>

class QWindow;

namespace markora::platform {

// Follows the display while some of our windows leave it, and tells when it has been drawn
// again where they were: a window is clear once the display server has taken it off and,
// after that, every pixel of its area has been drawn anew (by the compositor, or by the
// windows beneath when there is none). Drawing that happened before the window went never
// counts, however late it is reported.
class WithdrawalWatch {
public:
    virtual ~WithdrawalWatch() = default;

    // The windows that have just been withdrawn, out of those shown when the watch was made.
    // `drawnOver` runs whenever the display is drawn over a followed window's area after
    // that window went.
    virtual void follow(const QList<QWindow*>& withdrawn, std::function<void()> drawnOver) = 0;
    // Every followed window is clear.
    virtual bool allClear() const = 0;
    // Forgets what has been drawn so far: every followed area must be drawn again.
    virtual void requireNewDrawing() = 0;
};

} // namespace markora::platform
