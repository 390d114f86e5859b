#include "platform/DisplayProbes.h"
#include "platform/WindowInputRegion.h"

#include "platform/wayland/SurfaceCommit.h"

#include <QWindow>

namespace markora::platform {
namespace {

class WaylandWindowInputRegion final : public WindowInputRegion {
public:
    void setInputRegion(QWindow& window, const QRegion& region) override {
        // An empty mask means "no mask", that is input everywhere; a single pixel outside
        // the window is the way to take no input at all.
        window.setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
        // Held Space would pass nothing while the still overlay drew no new frame.
        wayland::commitSurfaceState(window);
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
