// Start-up of a build with native Wayland support.
#include "platform/DisplaySession.h"
#include "platform/wayland/startup/LayerShellSetup.h"

#include <cstring>
#include <wayland-client.h>

namespace markora::platform {
namespace {

// Holds applyDisplaySession's answer; when it is true, QT_QPA_PLATFORM is cleared again once the
// application exists.
bool s_setPlatform = false;
// Lets the finishing step run the layer-shell setup only when preparing started it.
bool s_layerShell = false;

// Registry callback that sets the bool passed as data when the compositor announces
// zwlr_layer_shell_v1; other globals are ignored.
void noteGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0)
        *static_cast<bool*>(data) = true;
}
// Removals of globals do not matter to a one-shot probe.
void forgetGlobal(void*, wl_registry*, uint32_t) {}
const wl_registry_listener globalsListener{noteGlobal, forgetGlobal};

// Connects once to the compositor to read its globals; false when none is reachable.
bool probeCompositor(bool& layerShell) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &globalsListener, &layerShell);
    // One roundtrip delivers the globals the registry announces; a negative result means the
    // connection failed.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered;
}

} // namespace

// Runs before the QApplication exists, because it sets environment variables that Qt reads at
// start.
DisplaySession prepareDisplaySession() {
    DisplayEnvironment env;
    env.nativeWaylandBuilt = true;
    env.xDisplay = qEnvironmentVariableIsSet("DISPLAY");
    env.forcedPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        env.waylandDisplay = probeCompositor(env.layerShell);
    const DisplaySession session = chooseDisplaySession(env);
    s_setPlatform = applyDisplaySession(env, session);
    s_layerShell = session == DisplaySession::waylandLayerShell;
    if (s_layerShell)
        wayland::prepareLayerShell();
    return session;
}

void finishDisplaySessionSetup() {
    // The layer-shell step runs before the platform variable is removed.
    if (s_layerShell)
        wayland::finishLayerShellSetup();
    if (s_setPlatform)
        qunsetenv("QT_QPA_PLATFORM");
}

} // namespace markora::platform
