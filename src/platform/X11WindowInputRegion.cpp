#include "platform/WindowInputRegion.h"
#include "platform/X11Connection.h"

#include <QWindow>

#include <vector>
#include <xcb/shape.h>

namespace markora::platform {
namespace {

// The X input shape (SK_INPUT) of the window: a run-time property of the native window,
// so the window stays mapped and keeps its place while the region changes.
class X11WindowInputRegion final : public WindowInputRegion {
public:
    void setInputRegion(QWindow& window, const QRegion& region) override {
        xcb_connection_t* connection = x11::connection();
        if (!connection)
            return;
        x11::setInputShape(connection, x11::nativeWindow(window), window.devicePixelRatio(),
                           region);
        xcb_flush(connection);
    }
};

} // namespace

void x11::setInputShape(xcb_connection_t* connection, xcb_window_t window, qreal ratio,
                        const QRegion& region) {
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& r : region) {
        const QRect native(
            QPoint(qFloor(r.left() * ratio), qFloor(r.top() * ratio)),
            QPoint(qCeil((r.right() + 1) * ratio) - 1, qCeil((r.bottom() + 1) * ratio) - 1));
        rectangles.push_back(
            {static_cast<int16_t>(native.x()), static_cast<int16_t>(native.y()),
             static_cast<uint16_t>(native.width()), static_cast<uint16_t>(native.height())});
    }
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                         XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         static_cast<uint32_t>(rectangles.size()), rectangles.data());
}

std::unique_ptr<WindowInputRegion> createX11WindowInputRegion() {
    return std::make_unique<X11WindowInputRegion>();
}

} // namespace markora::platform
