#include "platform/ScreenGrabber.h"
#include "platform/X11Connection.h"
#include "platform/X11DisplayReader.h"
#include "platform/X11WithdrawalWatch.h"

#include <QPixmap>
#include <QScreen>

namespace markora::platform {
namespace {

// Reads the server's (composited) picture of the screen: through shared memory where the
// server offers it, else over the socket with Qt's grab of the root window.
class X11ScreenGrabber final : public ScreenGrabber {
public:
    QImage grab(QScreen& screen) override {
        const QRect geometry = screen.geometry();
        return grabArea(screen, QRect(0, 0, geometry.width(), geometry.height()));
    }

    QImage grabArea(QScreen& screen, const QRect& area) override {
        // Screens keep their origin in the server's pixels and scale about it.
        const qreal ratio = screen.devicePixelRatio();
        const QRect pixels(screen.geometry().topLeft() + area.topLeft() * ratio,
                           area.size() * ratio);
        QImage picture = reader().read(pixels);
        if (picture.isNull())
            return screen.grabWindow(0, area.x(), area.y(), area.width(), area.height())
                .toImage();
        picture.setDevicePixelRatio(ratio);
        return picture;
    }

    void prepare() override {
        // One read takes the server's side of the path too.
        if (reader().prepare())
            reader().read(QRect(0, 0, 1, 1));
    }

    std::unique_ptr<WithdrawalWatch> watchWithdrawal(const QList<QWindow*>& shown) override {
        return createX11WithdrawalWatch(shown);
    }

private:
    // Made on first use: the grabber exists before the application's connection does.
    x11::DisplayReader& reader() {
        if (!m_reader)
            m_reader = std::make_unique<x11::DisplayReader>(x11::connection());
        return *m_reader;
    }

    std::unique_ptr<x11::DisplayReader> m_reader;
};

} // namespace

std::unique_ptr<ScreenGrabber> createX11ScreenGrabber() {
    return std::make_unique<X11ScreenGrabber>();
}

} // namespace markora::platform
