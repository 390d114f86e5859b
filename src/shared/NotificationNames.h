#pragma once

#include <QLatin1StringView>

// The exact names of the notifications that carry shared state between subsystems.
namespace markora::notifications {
inline constexpr QLatin1StringView toolDidChange{"toolDidChange"};
inline constexpr QLatin1StringView toolControllerDidChange{"toolControllerDidChange"};
inline constexpr QLatin1StringView canvasCaptionStateDidChange{"MK.canvasCaptionStateDidChange"};
inline constexpr QLatin1StringView overlaySpaceHeldChanged{"MK.overlaySpaceHeldChanged"};
inline constexpr QLatin1StringView overlayWillActivate{"MK.overlayWillActivate"};
inline constexpr QLatin1StringView toolbarToggleCollapse{"MK.toolbarToggleCollapse"};
inline constexpr QLatin1StringView captureCopyRequested{"MK.captureCopyRequested"};
inline constexpr QLatin1StringView captureSaveRequested{"MK.captureSaveRequested"};

// Keys of the user information of "MK.overlaySpaceHeldChanged".
inline constexpr QLatin1StringView heldKey{"held"};
inline constexpr QLatin1StringView synthKey{"synth"};
} // namespace markora::notifications
