/*
 * Wires together the permission sources, the actions behind the permission buttons and the restart
 * banner. The constructor wraps the platform permissions with the grabber's screen access, records
 * whether screen recording counted at launch, routes hints to the shared toast and listens for the
 * application becoming active. On each activation it gathers facts and lets RestartBannerTrigger
 * decide whether to show the shared banner.
 */
#include "permissions/PermissionsFlow.h"

#include "panels/ToastHUD.h"
#include "permissions/PermissionActions.h"
#include "permissions/StaleTokenBanner.h"

#include <QGuiApplication>

namespace markora {

PermissionsFlow::PermissionsFlow(platform::ScreenGrabber& grabber,
                                 std::unique_ptr<platform::Permissions> platformPermissions,
                                 Preferences& preferences, std::function<bool()> isOnboardingOpen,
                                 std::function<void()> restart)
    : m_permissions(platform::withScreenAccessOf(grabber, std::move(platformPermissions)))
    , m_isOnboardingOpen(std::move(isOnboardingOpen))
    , m_restart(std::move(restart)) {
    // Where a grant counts at once, no restart is ever due.
    m_launchedWithScreenRecording =
        m_permissions->hasScreenRecording() || m_permissions->screenRecordingTakesEffectAtOnce();
    m_actions =
        std::make_unique<PermissionActions>(*m_permissions, preferences, [](const QString& hint) {
            ToastHUD::shared().show(hint, nullptr, PermissionActions::hintSeconds);
        });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    applicationDidBecomeActive();
            });
}

PermissionsFlow::~PermissionsFlow() = default;

void PermissionsFlow::applicationDidBecomeActive() {
    RestartBannerTrigger::Facts facts;
    facts.launchedWithScreenRecording = m_launchedWithScreenRecording;
    facts.hasOpenedSettings = m_actions->hasOpenedSettings();
    // A missing callback counts as no onboarding open.
    facts.isOnboardingOpen = m_isOnboardingOpen && m_isOnboardingOpen();
    facts.isBannerShowing = StaleTokenBanner::shared().isShowing();
    // The current grant is passed as a callback so it is only queried once every cheaper fact
    // allows the banner.
    if (RestartBannerTrigger::shouldShow(facts,
                                         [this] { return m_permissions->hasScreenRecording(); }))
        StaleTokenBanner::shared().show(m_restart);
}

} // namespace markora
