#pragma once

#include "platform/Permissions.h"

#include <QObject>

#include <functional>
#include <memory>

namespace markora {

class PermissionActions;
class Preferences;

namespace platform {
class ScreenGrabber;
}

// The permissions this session grants, what the user can do about them, and the banner that
// offers a restart when a grant made while Markora ran only counts after one.
class PermissionsFlow : public QObject {
    Q_OBJECT
public:
    // Screen access is answered by `grabber` where it has an answer of its own, the rest by
    // `platformPermissions`. `isOnboardingOpen` holds the banner back while the onboarding
    // speaks for itself; `restart` relaunches Markora.
    PermissionsFlow(platform::ScreenGrabber& grabber,
                    std::unique_ptr<platform::Permissions> platformPermissions,
                    Preferences& preferences, std::function<bool()> isOnboardingOpen,
                    std::function<void()> restart);
    ~PermissionsFlow() override;

    platform::Permissions& permissions() { return *m_permissions; }
    PermissionActions& actions() { return *m_actions; }

    // Markora became the active application again: after a permission opener ran, a fresh
    // Screen Recording grant is worth a restart.
    void applicationDidBecomeActive();

private:
    std::unique_ptr<platform::Permissions> m_permissions;
    std::unique_ptr<PermissionActions> m_actions;
    std::function<bool()> m_isOnboardingOpen;
    std::function<void()> m_restart;
    bool m_launchedWithScreenRecording = true;
};

} // namespace markora
