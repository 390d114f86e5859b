#pragma once

#include <Qt>

#include <optional>

class QWindow;

namespace markora::platform {

// What a window of ours becomes on a compositor with layer shell.
enum class WaylandWindowRole {
    layerSurface, // above every ordinary window, on every workspace: overlays, floating panels
    toplevel,     // a window the desktop manages and focuses: settings, onboarding, dialogs
    popup,        // a menu or tooltip of a toplevel, placed through Qt's xdg-shell
    layerPopup,   // a menu or tooltip of a layer surface, an xdg popup the layer surface parents
    hidden,       // a menu or tooltip of nothing we can place it against: never shown
};

struct WaylandWindowTraits {
    Qt::WindowType type = Qt::Window;
    bool frameless = false;
    bool staysOnTop = false;
    bool fillsOutput = false;
    // The role of the window it belongs to (Qt's transient parent), if any.
    std::optional<WaylandWindowRole> parentRole;
};

// Overlay panels and frameless always-on-top panels float over everything as layer
// surfaces; every other window is an ordinary toplevel, so that it gets the keyboard and a
// place in task bars. A menu needs a parent surface the compositor can place it against.
WaylandWindowRole waylandWindowRole(const WaylandWindowTraits& window);
// The role of a Qt window, from its type, flags, hints and transient parent.
WaylandWindowRole waylandWindowRole(const QWindow& window);

} // namespace markora::platform
