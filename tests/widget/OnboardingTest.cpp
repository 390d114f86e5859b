/*
 * Drives the onboarding window against fake permissions and a temporary preferences file. It
 * checks which buttons and row states appear as permissions change, that Grant asks the system
 * only once, and that completion is reported once however the window goes away. The fixture builds
 * the controller lazily, so each test can set the fake permissions before the controller first
 * reads them. The second half checks the restart banner's panel and the rule that decides when the
 * banner is shown.
 */
#include "FakePermissions.h"

#include "onboarding/OnboardingWindowController.h"
#include "permissions/PermissionActions.h"
#include "permissions/StaleTokenBanner.h"
#include "shared/Preferences.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace markora;
using markora::testing::FakePermissions;

namespace {

class OnboardingFixture : public ::testing::Test {
protected:
    // Built on first use, so any permission values a test sets beforehand are already in place.
    // Each completion is counted.
    OnboardingWindowController& onboarding() {
        if (!controller) {
            controller = std::make_unique<OnboardingWindowController>(actions);
            controller->onComplete = [this] { ++completions; };
        }
        return *controller;
    }
    // Index 1 is the screen recording row; index 0 is accessibility.
    PermissionRow* screenRecordingRow() { return onboarding().permissionRows()[1]; }

    QTemporaryDir dir;
    // Settings are kept in a file inside a temporary directory created for this fixture.
    Preferences preferences{dir.filePath(QStringLiteral("Markora.conf"))};
    FakePermissions permissions;
    std::vector<QString> hints;
    // Every hint the actions ask to show is collected so tests can count the hints.
    PermissionActions actions{permissions, preferences,
                              [this](const QString& hint) { hints.push_back(hint); }};
    int completions = 0;
    // Declared last, so it is destroyed before the actions, preferences and fakes it uses.
    std::unique_ptr<OnboardingWindowController> controller;
};

} // namespace

using Onboarding = OnboardingFixture;

TEST_F(Onboarding, BothGrantedShowsStartAnnotatingFromTheFirstRefreshAndReturnEndsIt) {
    onboarding().showWindow();
    QWidget* window = onboarding().window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Markora"));
    EXPECT_EQ(window->size(), QSize(460, 460));
    EXPECT_TRUE(onboarding().primaryButton()->isVisible());
    EXPECT_FALSE(onboarding().skipButton()->isVisible());
    for (PermissionRow* row : onboarding().permissionRows()) {
        EXPECT_TRUE(row->grantedPill()->isVisible());
        EXPECT_FALSE(row->grantButton()->isVisible());
    }
    // Renders the window at both ratios to PNG files in the output directory, with "@2x" added to
    // the name of the 2x one.
    for (const qreal ratio : {1.0, 2.0}) {
        QImage image(window->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        window->render(&image);
        QDir().mkpath(QStringLiteral(MARKORA_TEST_OUTPUT_DIR));
        EXPECT_TRUE(image.save(QStringLiteral(MARKORA_TEST_OUTPUT_DIR "/onboarding%1.png")
                                   .arg(ratio > 1 ? QStringLiteral("@2x") : QString())));
    }
    // Return acts on the primary button. That completes onboarding, hides the window and stops
    // permission polling.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(onboarding().isPolling());
}

TEST_F(Onboarding, ScreenRecordingWaitsForAccessibilityAndFollowsWithinOnePoll) {
    permissions.accessibility = false;
    permissions.screenRecording = false;
    onboarding().showWindow();
    PermissionRow* row = screenRecordingRow();
    EXPECT_TRUE(row->isDimmed());
    EXPECT_EQ(row->descriptionText(), QStringLiteral("Grant Accessibility first"));
    EXPECT_TRUE(row->grantButton()->isVisible());
    EXPECT_FALSE(row->grantButton()->isEnabled());
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    // A dimmed row fades through a 0.55 opacity effect, and the effect is removed once the row is
    // no longer dimmed.
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.55);
    EXPECT_TRUE(onboarding().skipButton()->isVisible());
    EXPECT_FALSE(onboarding().primaryButton()->isVisible());

    permissions.accessibility = true;
    // The controller notices the change only by polling, so its poll interval has to stay under
    // this 1.5 s wait.
    QTRY_VERIFY_WITH_TIMEOUT(!row->isDimmed(), 1500);
    EXPECT_TRUE(row->grantButton()->isEnabled());
    EXPECT_EQ(row->descriptionText(),
              QStringLiteral("Capture the screen behind your annotations to copy or save"));
    EXPECT_EQ(row->graphicsEffect(), nullptr);

    // "Grant" asks the system once and is remembered; every press says what to do.
    row->grantButton()->click();
    // Of the two presses, only the first asks the system and records the request in preferences.
    // Each press yields a hint, and settings have been opened.
    row->grantButton()->click();
    EXPECT_EQ(permissions.screenRecordingRequests, 1);
    EXPECT_TRUE(preferences.hasRequestedScreenRecording());
    EXPECT_EQ(hints.size(), 2u);
    EXPECT_TRUE(actions.hasOpenedSettings());

    permissions.screenRecording = true;
    QTRY_VERIFY_WITH_TIMEOUT(onboarding().primaryButton()->isVisible(), 1500);
    EXPECT_FALSE(onboarding().skipButton()->isVisible());

    // Revoking brings "Skip for now" back.
    permissions.accessibility = false;
    // After accessibility is lost, the screen recording row keeps its granted, undimmed look.
    QTRY_VERIFY_WITH_TIMEOUT(onboarding().skipButton()->isVisible(), 1500);
    EXPECT_FALSE(onboarding().primaryButton()->isVisible());
    EXPECT_FALSE(row->isDimmed()) << "a granted row is never dimmed";
}

TEST_F(Onboarding, APermissionTheDesktopLacksReadsNotNeededAndUnlocksTheNextRow) {
    permissions.accessibility = true;
    // A non-empty not-needed reason makes the row read as not needed. That counts as granted,
    // hides its button and becomes its description.
    permissions.accessibilityNotNeeded = QStringLiteral("Not needed here: reasons.");
    permissions.screenRecording = false;
    PermissionRow* accessibility = onboarding().permissionRows()[0];
    EXPECT_EQ(accessibility->state(), PermissionState::notNeeded);
    EXPECT_TRUE(accessibility->isGranted());
    EXPECT_EQ(accessibility->grantedPill()->text(), QStringLiteral("✓ Not needed"));
    EXPECT_EQ(accessibility->descriptionText(), permissions.accessibilityNotNeeded);
    EXPECT_TRUE(accessibility->grantButton()->isHidden());
    // With accessibility counted as granted, the screen recording row is unlocked at once, before
    // any poll.
    EXPECT_FALSE(screenRecordingRow()->isDimmed());
    EXPECT_TRUE(screenRecordingRow()->grantButton()->isEnabled());
}

TEST_F(Onboarding, CompletesOnceWhetherSkippedOrClosed) {
    permissions.screenRecording = false;
    onboarding().showWindow();
    onboarding().skipButton()->click();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(onboarding().window()->isVisible());
    // Closing after a skip must not report a second completion.
    onboarding().window()->close();
    EXPECT_EQ(completions, 1);

    // A fresh controller checks that closing the window alone completes onboarding.
    controller.reset();
    completions = 0;
    onboarding().showWindow();
    onboarding().window()->close(); // the window's close button
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(onboarding().isPolling());
    // Skipping after the window was closed reports nothing more.
    onboarding().skipTapped();
    EXPECT_EQ(completions, 1);
}

// --- The restart banner --------------------------------------------------------------------

TEST(RestartBanner, ShowsOnceFadesOnDismissAndComesBack) {
    StaleTokenBanner banner;
    int restarts = 0;
    banner.show([&] { ++restarts; });
    // A second show while the banner is showing must not add another top-level panel.
    banner.show([&] { restarts += 10; });
    ASSERT_TRUE(banner.isShowing());
    QWidget* panel = banner.panel();
    EXPECT_EQ(QApplication::topLevelWidgets().count(panel), 1);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The panel sits 24 pixels below the primary screen's top edge and is centred horizontally to
    // within one pixel.
    EXPECT_EQ(panel->y(), screen.y() + 24);
    EXPECT_LE(std::abs(panel->geometry().center().x() - screen.center().x()), 1);
    // The panel and its restart button are set up never to take keyboard focus.
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(banner.restartButton()->focusPolicy(), Qt::NoFocus);
    const auto texts = panel->findChildren<QLabel*>();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0]->text(), QStringLiteral("Screen Recording is ready"));
    EXPECT_EQ(texts[1]->text(), QStringLiteral("Restart Markora to enable capture."));

    // QPointer becomes null if the panel is deleted, so the wait below passes whether the fade
    // hides the panel or deletes it.
    QPointer<QWidget> fading(panel);
    banner.dismissButton()->click();
    EXPECT_FALSE(banner.isShowing());
    EXPECT_TRUE(fading && fading->isVisible()) << "it fades rather than vanishing";
    QTRY_VERIFY_WITH_TIMEOUT(!fading || !fading->isVisible(), 2000);

    banner.show([&] { ++restarts; });
    ASSERT_TRUE(banner.isShowing());
    // Showing after a dismissal builds a new panel.
    EXPECT_NE(banner.panel(), panel);
    // Restart runs the latest callback once and ends the banner.
    banner.restartButton()->click();
    EXPECT_EQ(restarts, 1);
    EXPECT_FALSE(banner.isShowing());
}

TEST(RestartBanner, ShownOnlyAfterAnOpenerForAProcessLaunchedWithoutAccess) {
    using Facts = RestartBannerTrigger::Facts;
    const auto granted = [] { return true; };
    const auto denied = [] { return false; };
    // The baseline where the banner is due: settings were opened and the other three facts are
    // false. The predicate supplies current access. Each case below changes one thing and must
    // keep the banner hidden.
    Facts due{false, true, false, false};
    EXPECT_TRUE(RestartBannerTrigger::shouldShow(due, granted));
    EXPECT_FALSE(RestartBannerTrigger::shouldShow(due, denied));
    Facts launchedWithAccess = due;
    launchedWithAccess.launchedWithScreenRecording = true;
    EXPECT_FALSE(RestartBannerTrigger::shouldShow(launchedWithAccess, granted));
    Facts onboardingOpen = due;
    onboardingOpen.isOnboardingOpen = true;
    EXPECT_FALSE(RestartBannerTrigger::shouldShow(onboardingOpen, granted));
    Facts showing = due;
    showing.isBannerShowing = true;
    EXPECT_FALSE(RestartBannerTrigger::shouldShow(showing, granted));
    Facts noOpener = due;
    noOpener.hasOpenedSettings = false;
    EXPECT_FALSE(RestartBannerTrigger::shouldShow(noOpener, granted));
}
