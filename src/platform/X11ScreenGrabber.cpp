#include "platform/ScreenGrabber.h"

#include <QPixmap>
#include <QScreen>

namespace markora::platform {
namespace {

// Qt's grab of the root window reads the server's (composited) picture of the screen.
class X11ScreenGrabber final : public ScreenGrabber {
public:
    QImage grab(QScreen& screen) override {
        const QRect geometry = screen.geometry();
        return screen.grabWindow(0, 0, 0, geometry.width(), geometry.height()).toImage();
    }
};

} // namespace

std::unique_ptr<ScreenGrabber> createX11ScreenGrabber() {
    return std::make_unique<X11ScreenGrabber>();
}

} // namespace markora::platform
