// Start-up of a build with the layer-shell integration.
#include "platform/DisplaySession.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtPlugin>
#include <qpa/qplatformnativeinterface.h>

#include <cstring>
#include <wayland-client.h>

Q_IMPORT_PLUGIN(LayerShellIntegrationPlugin)

namespace markora::platform {
namespace {

bool s_setPlatform = false;

void noteGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0)
        *static_cast<bool*>(data) = true;
}
void forgetGlobal(void*, wl_registry*, uint32_t) {}
const wl_registry_listener globalsListener{noteGlobal, forgetGlobal};

// Connects once to the compositor to read its globals; false when none is reachable.
bool probeCompositor(bool& layerShell) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &globalsListener, &layerShell);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered;
}

} // namespace

DisplaySession prepareDisplaySession() {
    DisplayEnvironment env;
    env.nativeWaylandBuilt = true;
    env.xDisplay = qEnvironmentVariableIsSet("DISPLAY");
    env.forcedPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        env.waylandDisplay = probeCompositor(env.layerShell);
    const DisplaySession session = chooseDisplaySession(env);
    s_setPlatform = applyDisplaySession(env, session);
    return session;
}

void finishDisplaySessionSetup() {
    // Qt reads the shell-integration variable when it first needs the integration; asking
    // the platform for any resource of a window makes that happen now, before the variable
    // goes.
    if (qEnvironmentVariableIsSet("QT_WAYLAND_SHELL_INTEGRATION") &&
        QGuiApplication::platformName() == QLatin1String("wayland")) {
        QWindow unshown;
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow(
            "markora-shell-integration", &unshown);
    }
    qunsetenv("QT_WAYLAND_SHELL_INTEGRATION");
    if (s_setPlatform)
        qunsetenv("QT_QPA_PLATFORM");
}

} // namespace markora::platform
