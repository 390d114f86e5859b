#include "platform/DisplayProbes.h"
#include "platform/WindowInputRegion.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

namespace markora::platform {
namespace {

class WaylandWindowInputRegion final : public WindowInputRegion {
public:
    void setInputRegion(QWindow& window, const QRegion& region) override {
        // An empty mask means "no mask", that is input everywhere; a single pixel outside
        // the window is the way to take no input at all.
        window.setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
        // Qt 6.7 and later send a new input region with the window's next frame, which a
        // still picture never draws: held Space would pass nothing. A commit without a new
        // buffer applies it now and keeps the picture; an unexposed window has none to keep.
        if (!window.isExposed())
            return;
        if (auto* surface = static_cast<wl_surface*>(
                QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface",
                                                                                    &window)))
            wl_surface_commit(surface);
    }
};

class WaylandDisplayProbes final : public DisplayProbes {
public:
    bool hasCompositor() override { return true; }
    bool isTrusted() override { return false; }
    bool routesPressesByInputRegion() override { return true; }
};

} // namespace

std::unique_ptr<WindowInputRegion> createWaylandWindowInputRegion() {
    return std::make_unique<WaylandWindowInputRegion>();
}

std::unique_ptr<DisplayProbes> createWaylandDisplayProbes() {
    return std::make_unique<WaylandDisplayProbes>();
}

} // namespace markora::platform
