#pragma once

#include <QString>

namespace markora {

// How one permission stands for the user. The onboarding and the Permissions pane show it
// the same way, and launch opens the onboarding by it.
enum class PermissionState {
    granted,
    missing,
    notNeeded, // the desktop has no such permission: the feature works without it
};

// A desktop that says why it needs no permission has none to grant, whatever it reports.
PermissionState permissionState(bool granted, const QString& notNeededReason);

// Granted and not needed both leave nothing for the user to do.
inline bool leavesNothingToDo(PermissionState state) {
    return state != PermissionState::missing;
}

// The onboarding is due when the marker forces it or a permission is missing.
bool onboardingIsDue(bool markerPresent, PermissionState accessibility,
                     PermissionState screenRecording);

} // namespace markora
