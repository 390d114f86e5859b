#pragma once

#include <QString>

#include <functional>

namespace markora {

class Preferences;

namespace platform {
class Permissions;
}

// What the permission buttons do. X11 has no privacy settings to open: each opener shows
// a hint saying what is missing and what to do about it.
class PermissionActions {
public:
    static constexpr double hintSeconds = 3.0;

    PermissionActions(platform::Permissions& permissions, Preferences& preferences,
                      std::function<void(const QString&)> showHint);

    void openAccessibilitySettings();
    void openScreenRecordingSettings();
    // The onboarding's grant action: the first press ever also asks the system.
    void requestScreenRecording();
    // The Permissions pane's action: asks while not granted, then opens the settings.
    void requestThenOpenScreenRecordingSettings();

    // Whether an opener ran, so that the return to Markora afterwards is worth a look.
    bool hasOpenedSettings() const { return m_hasOpenedSettings; }

    platform::Permissions& permissions() { return m_permissions; }

    static QString accessibilityGrantedHint();
    static QString screenRecordingGrantedHint();

private:
    platform::Permissions& m_permissions;
    Preferences& m_preferences;
    std::function<void(const QString&)> m_showHint;
    bool m_hasOpenedSettings = false;
};

} // namespace markora
