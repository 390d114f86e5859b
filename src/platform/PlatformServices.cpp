#include "platform/PlatformServices.h"

namespace markora::platform {
namespace {

PlatformServices x11Services() {
    PlatformServices services;
    services.inputRegion = createX11WindowInputRegion();
    services.stacking = createX11WindowStacking();
    services.probes = createX11DisplayProbes();
    services.foreignWindows = createX11ForeignWindows();
    services.syntheticKeys = createX11SyntheticKeys();
    services.keyMonitor = createX11GlobalKeyMonitor();
    services.screenGrabber = createX11ScreenGrabber();
    services.reservedAreas = createX11ReservedAreas();
    services.pointerTap = createX11PointerTap();
    services.permissions = createX11Permissions();
    services.hotKey = createX11GlobalHotKey();
    services.taskbarEntry = createX11TaskbarEntry();
    services.capsLock = createX11CapsLockReader();
    services.clipboard = createDirectClipboardOwner();
    return services;
}

} // namespace

PlatformServices PlatformServices::forSession(DisplaySession session, Preferences& preferences) {
    PlatformServices services = x11Services();
    if (session == DisplaySession::waylandLayerShell) {
        // The compositor stacks the layer surfaces and routes input by their input regions.
        // Services without a Wayland counterpart keep their X11 form, which does nothing
        // without an X connection.
        services.inputRegion = createWaylandWindowInputRegion();
        services.probes = createWaylandDisplayProbes();
        services.screenGrabber = createWaylandScreenGrabber(preferences);
        services.permissions = createWaylandPermissions();
        services.hotKey = createPortalGlobalHotKey();
        services.taskbarEntry = createWaylandTaskbarEntry();
        services.capsLock = createWaylandCapsLockReader();
        // KWin takes a selection only from the client that has the keyboard.
        services.clipboard = createWaylandClipboardOwner();
    } else if (session == DisplaySession::xwayland) {
        // The compositor, not Xwayland, decides where a press goes, by the input shapes our
        // windows had when mapped; a root grab could not replay a press to a native window.
        services.inputRegion = createXwaylandWindowInputRegion();
        services.probes = createXwaylandDisplayProbes();
        services.permissions = createXwaylandPermissions();
        // X11 reads the windows of native Wayland clients as black.
        services.screenGrabber = createPortalScreenGrabber(preferences);
        // Xwayland passes a key grab only while one of its own windows has the keyboard.
        services.hotKey = createPortalGlobalHotKey();
    }
    return services;
}

} // namespace markora::platform
