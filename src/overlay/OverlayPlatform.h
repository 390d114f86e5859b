#pragma once

#include "platform/DisplayProbes.h"
#include "platform/DisplaySession.h"
#include "platform/ForeignWindows.h"
#include "platform/GlobalHotKey.h"
#include "platform/GlobalKeyMonitor.h"
#include "platform/Permissions.h"
#include "platform/PointerTap.h"
#include "platform/ReservedAreas.h"
#include "platform/ScreenGrabber.h"
#include "platform/SyntheticKeys.h"
#include "platform/WindowInputRegion.h"
#include "platform/WaylandServices.h"
#include "platform/WindowStacking.h"

#include <memory>

namespace markora {

// The display services the overlay, and the application around it, work through: those of
// the session in the application, fakes in tests.
struct OverlayPlatform {
    std::unique_ptr<platform::WindowInputRegion> inputRegion;
    std::unique_ptr<platform::WindowStacking> stacking;
    std::unique_ptr<platform::DisplayProbes> probes;
    std::unique_ptr<platform::ForeignWindows> foreignWindows;
    std::unique_ptr<platform::SyntheticKeys> syntheticKeys;
    std::unique_ptr<platform::GlobalKeyMonitor> keyMonitor;
    std::unique_ptr<platform::ScreenGrabber> screenGrabber;
    std::unique_ptr<platform::ReservedAreas> reservedAreas;
    std::unique_ptr<platform::PointerTap> pointerTap;
    // Used by the application around the overlay; tests of the overlay leave them unset.
    std::unique_ptr<platform::Permissions> permissions = nullptr;
    std::unique_ptr<platform::GlobalHotKey> hotKey = nullptr;

    static OverlayPlatform x11() {
        return {platform::createX11WindowInputRegion(), platform::createX11WindowStacking(),
                platform::createX11DisplayProbes(),     platform::createX11ForeignWindows(),
                platform::createX11SyntheticKeys(),     platform::createX11GlobalKeyMonitor(),
                platform::createX11ScreenGrabber(),     platform::createX11ReservedAreas(),
                platform::createX11PointerTap(),        platform::createX11Permissions(),
                platform::createGlobalHotKey()};
    }

    // The services of the session start-up chose. On native Wayland the compositor stacks
    // the layer surfaces and routes input by their input regions; services without a
    // Wayland counterpart yet keep their X11 form, which does nothing without an X
    // connection.
    static OverlayPlatform forSession(platform::DisplaySession session) {
        OverlayPlatform platform = x11();
        if (session == platform::DisplaySession::waylandLayerShell) {
            platform.inputRegion = platform::createWaylandWindowInputRegion();
            platform.probes = platform::createWaylandDisplayProbes();
            platform.screenGrabber = platform::createWaylandScreenGrabber();
            platform.permissions = platform::createWaylandPermissions();
            platform.hotKey = platform::createPortalGlobalHotKey();
        } else if (session == platform::DisplaySession::xwayland) {
            // X11 reads the windows of native Wayland clients as black.
            platform.screenGrabber = platform::createPortalScreenGrabber();
            // Xwayland passes a key grab only while one of its own windows has the keyboard.
            platform.hotKey = platform::createPortalGlobalHotKey();
        }
        return platform;
    }
};

} // namespace markora
