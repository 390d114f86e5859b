#pragma once

#include <memory>

namespace markora::platform {

// Facts about the display that decide which of our features work.
class DisplayProbes {
public:
    virtual ~DisplayProbes() = default;
    // A compositing manager is running: translucent windows show what lies beneath them.
    // Without one, transparent pixels show black.
    virtual bool hasCompositor() = 0;
    // The server lets us watch keys sent to other clients and send synthetic keys to them
    // (XTEST and XInput 2.2): the counterpart of being trusted for accessibility. Read
    // afresh on every call.
    virtual bool isTrusted() = 0;
    // The compositor routes every press by our windows' input regions and nothing else sees
    // it first (Wayland): letting presses through means emptying the region.
    virtual bool routesPressesByInputRegion() { return false; }
};

std::unique_ptr<DisplayProbes> createX11DisplayProbes();
// A Wayland compositor always composites; it lets no client watch or route another
// client's input, so the overlay is never "trusted" and its input regions do the routing.
std::unique_ptr<DisplayProbes> createWaylandDisplayProbes();
// Xwayland on a Wayland desktop: the X server's facts, but the compositor routes presses by
// our windows' input shapes, and no X11 tap can hand a press to a native window.
std::unique_ptr<DisplayProbes> createXwaylandDisplayProbes();

} // namespace markora::platform
