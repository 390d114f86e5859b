#pragma once

#include <QString>

namespace markora::platform {

// How Markora meets the desktop it starts on.
enum class DisplaySession {
    x11,               // an X11 session
    xwayland,          // a Wayland session without layer shell: X11 through Xwayland
    waylandLayerShell, // native Wayland, the overlay as layer surfaces
    none,              // no display at all
};

// What start-up knows before the application object exists.
struct DisplayEnvironment {
    bool waylandDisplay = false;    // WAYLAND_DISPLAY names a compositor we reached
    bool xDisplay = false;          // DISPLAY is set (X11 or Xwayland)
    bool layerShell = false;        // the compositor offers zwlr_layer_shell_v1
    bool nativeWaylandBuilt = false; // this build has the layer-shell integration
    QString forcedPlatform;          // QT_QPA_PLATFORM as the user set it, if at all
};

// The one rule that picks the session: native Wayland only where the compositor offers
// layer shell and this build can use it, unless the user forced a Qt platform.
DisplaySession chooseDisplaySession(const DisplayEnvironment& environment);

// Reads the environment, probes the compositor's globals, sets Qt's platform and shell
// integration for the chosen session and says once, on standard error, when a Wayland
// session runs through Xwayland. Call before the QApplication exists.
DisplaySession prepareDisplaySession();
// Call once the QApplication exists: the variables that chose our shell integration must
// not reach programs we start.
void finishDisplaySessionSetup();

// Points Qt at the platform of `session`, unless the user forced one, and says once on
// standard error when a Wayland session runs through Xwayland. True when it chose the
// platform variable, which programs we start must then not inherit.
bool applyDisplaySession(const DisplayEnvironment& environment, DisplaySession session);

// The message printed when a Wayland session runs through Xwayland; empty otherwise.
QString xwaylandFallbackMessage(const DisplayEnvironment& environment, DisplaySession session);

} // namespace markora::platform
