// Start-up of a build without the layer-shell integration: every session is X11, a Wayland
// one through Xwayland.
#include "platform/DisplayProbes.h"
#include "platform/DisplaySession.h"
#include "platform/ScreenGrabber.h"
#include "platform/WindowInputRegion.h"

namespace markora::platform {
namespace {
bool s_setPlatform = false;
}

DisplaySession prepareDisplaySession() {
    DisplayEnvironment env;
    env.waylandDisplay = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    env.xDisplay = qEnvironmentVariableIsSet("DISPLAY");
    env.forcedPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const DisplaySession session = chooseDisplaySession(env);
    s_setPlatform = applyDisplaySession(env, session);
    return session;
}

void finishDisplaySessionSetup() {
    // Programs we start choose their own platform.
    if (s_setPlatform)
        qunsetenv("QT_QPA_PLATFORM");
}

// Never reached: without native Wayland support no session is native.
std::unique_ptr<ScreenGrabber> createWaylandScreenGrabber(Preferences& preferences) {
    return createPortalScreenGrabber(preferences);
}
std::unique_ptr<WindowInputRegion> createWaylandWindowInputRegion() {
    return createX11WindowInputRegion();
}
std::unique_ptr<DisplayProbes> createWaylandDisplayProbes() {
    return createX11DisplayProbes();
}

} // namespace markora::platform
