#include "platform/ScreenGrabber.h"

#include <QPixmap>
#include <QScreen>

namespace markora::platform {
namespace {

// On X11 a grab of the root window with coordinates relative to the screen reads the
// composited picture of that monitor.
class X11ScreenGrabber final : public ScreenGrabber {
public:
    QImage grab(QScreen* screen) override {
        if (!screen)
            return {};
        const QPixmap pixmap = screen->grabWindow(0);
        return pixmap.toImage();
    }
};

} // namespace

std::unique_ptr<ScreenGrabber> createScreenGrabber() {
    return std::make_unique<X11ScreenGrabber>();
}

} // namespace markora::platform
