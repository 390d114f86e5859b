/*
 * Makes the permission buttons show hints: each opener asks the platform Permissions for its text
 * and passes the first non-empty choice, else a built-in line, to the injected showHint callback.
 * Every opener also records that it ran, which PermissionsFlow reads on the next activation. The
 * first-press request asks the platform only while the preference flag is unset, then sets it.
 */
#include "permissions/PermissionActions.h"

#include "platform/Permissions.h"
#include "shared/Preferences.h"

namespace markora {

PermissionActions::PermissionActions(platform::Permissions& permissions, Preferences& preferences,
                                     std::function<void(const QString&)> showHint)
    : m_permissions(permissions)
    , m_preferences(preferences)
    , m_showHint(std::move(showHint)) {}

QString PermissionActions::accessibilityGrantedHint() {
    return QStringLiteral("Nothing to grant: on this X server Markora can already pass input "
                          "through.");
}

QString PermissionActions::screenRecordingGrantedHint() {
    return QStringLiteral("Nothing to grant: on this X server Markora can already capture the "
                          "screen.");
}

void PermissionActions::openAccessibilitySettings() {
    // Set before anything else, so the press counts even when no showHint callback was given.
    m_hasOpenedSettings = true;
    const QString advice = m_permissions.accessibilityAdvice();
    const QString notNeeded = m_permissions.accessibilityNotNeededReason();
    if (m_showHint)
        m_showHint(!advice.isEmpty()    ? advice
                   : notNeeded.isEmpty() ? accessibilityGrantedHint()
                                         : notNeeded);
}

void PermissionActions::openScreenRecordingSettings() {
    m_hasOpenedSettings = true;
    const QString advice = m_permissions.screenRecordingAdvice();
    // Same order as for accessibility, except the platform's own granted text stands in for the
    // not-needed reason.
    const QString granted = m_permissions.screenRecordingGrantedHint();
    if (m_showHint)
        m_showHint(!advice.isEmpty()   ? advice
                   : granted.isEmpty() ? screenRecordingGrantedHint()
                                       : granted);
}

void PermissionActions::requestScreenRecording() {
    if (!m_preferences.hasRequestedScreenRecording()) {
        m_permissions.requestScreenRecording();
        m_preferences.setBool(prefkeys::hasRequestedScreenRecording, true);
    }
    // X11 shows no prompt of its own, so the first press gets the hint as well: without it
    // the button would seem to do nothing.
    openScreenRecordingSettings();
}

void PermissionActions::requestThenOpenScreenRecordingSettings() {
    if (!m_permissions.hasScreenRecording())
        m_permissions.requestScreenRecording();
    openScreenRecordingSettings();
}

} // namespace markora
