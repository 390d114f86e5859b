#pragma once

#include "platform/CapsLockReader.h"
#include "platform/ClipboardOwner.h"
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
#include "platform/TaskbarEntry.h"
#include "platform/WindowInputRegion.h"
#include "platform/WindowStacking.h"

#include <memory>

namespace markora {
class Preferences;
}

namespace markora::platform {

// Every service Markora uses of the display system: those of the session start-up chose in
// the application, fakes in tests (which leave unset what the code under test does not use).
struct PlatformServices {
    std::unique_ptr<WindowInputRegion> inputRegion;
    std::unique_ptr<WindowStacking> stacking;
    std::unique_ptr<DisplayProbes> probes;
    std::unique_ptr<ForeignWindows> foreignWindows;
    std::unique_ptr<SyntheticKeys> syntheticKeys;
    std::unique_ptr<GlobalKeyMonitor> keyMonitor;
    std::unique_ptr<ScreenGrabber> screenGrabber;
    std::unique_ptr<ReservedAreas> reservedAreas;
    std::unique_ptr<PointerTap> pointerTap;
    std::unique_ptr<Permissions> permissions = nullptr;
    std::unique_ptr<GlobalHotKey> hotKey = nullptr;
    std::unique_ptr<TaskbarEntry> taskbarEntry = nullptr;
    std::unique_ptr<CapsLockReader> capsLock = nullptr;
    std::unique_ptr<ClipboardOwner> clipboard = nullptr;

    // The one place that picks the services for `session`. `preferences` keeps what a
    // service remembers between launches (the screenshot portal's last answer).
    static PlatformServices forSession(DisplaySession session, Preferences& preferences);
};

} // namespace markora::platform
