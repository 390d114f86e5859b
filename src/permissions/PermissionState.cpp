/*
 * Reduces raw permission facts to the three-way state and decides from two states and a marker
 * whether onboarding is due.
 */
#include "permissions/PermissionState.h"

namespace markora {

PermissionState permissionState(bool granted, const QString& notNeededReason) {
    // A non-empty reason overrides the granted flag: (false, any reason) gives notNeeded, (false,
    // "") gives missing.
    if (!notNeededReason.isEmpty())
        return PermissionState::notNeeded;
    return granted ? PermissionState::granted : PermissionState::missing;
}

bool onboardingIsDue(bool markerPresent, PermissionState accessibility,
                     PermissionState screenRecording) {
    return markerPresent || !leavesNothingToDo(accessibility) ||
           !leavesNothingToDo(screenRecording);
}

} // namespace markora
