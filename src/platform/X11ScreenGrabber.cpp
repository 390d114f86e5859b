#include "platform/ScreenGrabber.h"
#include "platform/X11WithdrawalWatch.h"

#include <QPixmap>
#include <QScreen>

namespace markora::platform {
namespace {

// Qt's grab of the root window reads the server's (composited) picture of the screen.
class X11ScreenGrabber final : public ScreenGrabber {
public:
    QImage grab(QScreen& screen) override {
        const QRect geometry = screen.geometry();
        return grabArea(screen, QRect(0, 0, geometry.width(), geometry.height()));
    }

    QImage grabArea(QScreen& screen, const QRect& area) override {
        return screen.grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    }

    std::unique_ptr<WithdrawalWatch> watchWithdrawal(const QList<QWindow*>& shown) override {
        return createX11WithdrawalWatch(shown);
    }
};

} // namespace

std::unique_ptr<ScreenGrabber> createX11ScreenGrabber() {
    return std::make_unique<X11ScreenGrabber>();
}

} // namespace markora::platform
