#pragma once

#include "platform/DisplayProbes.h"
#include "platform/Permissions.h"
#include "platform/WindowInputRegion.h"

#include <memory>

namespace markora::platform {

// The dynamic property of a QWindow that makes the layer-shell integration cover the
// window's whole output with it (the overlay panels).
inline constexpr char fillsOutputProperty[] = "markoraFillsOutput";
// The dynamic property of an overlay panel's QWindow that says whether it accepts the
// keyboard (missing: it does). A layer surface that stops accepting it gives the keyboard
// back to the window the compositor focused before.
inline constexpr char takesKeyboardProperty[] = "markoraTakesKeyboard";

// Input regions through Qt's window mask, which Qt's Wayland platform sends as the
// surface's input region.
std::unique_ptr<WindowInputRegion> createWaylandWindowInputRegion();
// A Wayland compositor always composites; it lets no client watch or route another
// client's input, so the overlay is never "trusted" and its input regions do the routing.
std::unique_ptr<DisplayProbes> createWaylandDisplayProbes();
// Nothing to grant for passing input through: the input regions do it. Screen access is
// reported missing until a Wayland way of capturing answers for it.
std::unique_ptr<Permissions> createWaylandPermissions();

} // namespace markora::platform
