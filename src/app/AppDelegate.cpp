#include "app/AppDelegate.h"

#include "app/GlobalShortcut.h"
#include "app/SessionKeeper.h"
#include "app/StatusBarController.h"
#include "canvas/CanvasView.h"
#include "capture/ToastHUD.h"
#include "capture/WhiteboardWindowController.h"
#include "model/ToolController.h"
#include "overlay/OverlayPanel.h"
#include "overlay/OverlayWindowController.h"
#include "platform/GlobalHotKey.h"
#include "platform/Permissions.h"
#include "platform/Relaunch.h"
#include "platform/TaskbarEntry.h"
#include "settings/OnboardingWindowController.h"
#include "settings/PermissionActions.h"
#include "settings/PermissionState.h"
#include "settings/SettingsWindowController.h"
#include "settings/StaleTokenBanner.h"
#include "settings/TaskbarPresence.h"
#include "settings/Updater.h"
#include "shared/NonKeyToolbarPanel.h"
#include "shared/NotificationNames.h"
#include "shared/Preferences.h"
#include "toolbar/ArrowVariantPanel.h"
#include "toolbar/ToolbarPanelController.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace markora {

class AppDelegate::OverlaySide : public AnnotatingOverlay {
public:
    explicit OverlaySide(AppDelegate& app)
        : m_app(app) {}
    bool isActive() const override { return m_app.m_overlay->isActive(); }
    void activate() override { m_app.m_overlay->activate(); }
    void deactivate() override { m_app.m_overlay->deactivate(); }

private:
    AppDelegate& m_app;
};

class AppDelegate::ToolbarSide : public AnnotatingToolbar {
public:
    explicit ToolbarSide(AppDelegate& app)
        : m_app(app) {}
    void showPanel() override {
        m_app.m_toolbar->showPanel();
        m_app.m_platform.stacking->restack();
    }
    void hidePanel() override { m_app.m_toolbar->hidePanel(); }

private:
    AppDelegate& m_app;
};

AppDelegate::AppDelegate(ToolController& tools, NotificationCenter& center,
                         Preferences& preferences, OverlayPlatform platform,
                         CaptionEditorFactory editorFactory)
    : m_tools(tools)
    , m_center(center)
    , m_preferences(preferences)
    , m_platform(std::move(platform))
    , m_editorFactory(std::move(editorFactory)) {}

AppDelegate::~AppDelegate() {
    if (m_session)
        m_session->endSession();
    m_observers.clear();
    m_onboarding.reset();
    m_settings.reset();
    m_taskbar.reset();
    m_capture.reset();
    m_whiteboard.reset();
    m_shortcut.reset();
    m_hotKey.reset();
    m_statusBar.reset();
    m_toolbar.reset();
    m_overlay.reset();
    m_session.reset();
}

QString AppDelegate::forceOnboardingMarkerPath() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    return QDir(data).filePath(QStringLiteral("Markora/force_onboarding"));
}

void AppDelegate::applicationDidFinishLaunching() {
    setUpPermissions();
    Updater::shared();
    ToastHUD::shared().setStacking(m_platform.stacking.get());
    StaleTokenBanner::shared().setStacking(m_platform.stacking.get());

    m_overlay =
        std::make_unique<OverlayWindowController>(m_platform, m_tools, m_center, m_editorFactory);
    m_overlay->onShowToast = [](const QString& message, QScreen* screen, double seconds) {
        ToastHUD::shared().show(message, screen, seconds);
    };
    const bool restored = restoreSavedSession();
    m_toolbar = std::make_unique<ToolbarPanelController>(m_tools, m_center);
    keepFloatingWindowsAbove();

    m_overlaySide = std::make_unique<OverlaySide>(*this);
    m_toolbarSide = std::make_unique<ToolbarSide>(*this);
    m_statusBar = std::make_unique<StatusBarController>(m_tools, m_center, *m_overlaySide,
                                                        *m_toolbarSide, Updater::shared());
    m_statusBar->onOpenSettings = [this] { openSettingsWindow(); };
    m_statusBar->onOpenWhiteboard = [this] { toggleWhiteboard(); };
    // Qt only honours a shortcut of an action carried by a visible window; the toolbar is
    // up whenever one of our windows has the keyboard.
    m_toolbar->panel()->addActions(m_statusBar->applicationActions());

    m_capture = std::make_unique<CaptureRequests>(
        static_cast<CaptureTargets&>(*this), *m_platform.screenGrabber, QApplication::clipboard());
    wireToolbar();
    registerGlobalShortcut();
    observeNotifications();

    const QString marker = forceOnboardingMarkerPath();
    const bool forced = !marker.isEmpty() && QFile::exists(marker);
    if (forced)
        QFile::remove(marker); // a failed delete leads to onboarding again next time
    if (onboardingIsDue(forced,
                        permissionState(m_permissions->hasAccessibility(),
                                        m_permissions->accessibilityNotNeededReason()),
                        permissionState(m_permissions->hasScreenRecording(), {}))) {
        showOnboarding();
        return;
    }
    // Drawings brought back from an earlier run are shown at once.
    if ((m_preferences.autoStartAnnotating() || restored) && !m_overlay->isActive())
        startAnnotatingInCursorMode();
    tellWhenThereIsNoTray();
}

void AppDelegate::setUpPermissions() {
    m_permissions =
        platform::withScreenAccessOf(*m_platform.screenGrabber, std::move(m_platform.permissions));
    // Where a grant counts at once, no restart is ever due.
    m_launchedWithScreenRecording = m_permissions->hasScreenRecording() ||
                                    m_permissions->screenRecordingTakesEffectAtOnce();
    m_permissionActions = std::make_unique<PermissionActions>(
        *m_permissions, m_preferences, [](const QString& hint) {
            ToastHUD::shared().show(hint, nullptr, PermissionActions::hintSeconds);
        });
    m_taskbar = std::make_unique<TaskbarPresence>(m_preferences, platform::createX11TaskbarEntry());
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    applicationDidBecomeActive();
            });
}

void AppDelegate::applicationDidBecomeActive() {
    RestartBannerTrigger::Facts facts;
    facts.launchedWithScreenRecording = m_launchedWithScreenRecording;
    facts.hasOpenedSettings = m_permissionActions->hasOpenedSettings();
    facts.isOnboardingOpen = m_onboarding != nullptr;
    facts.isBannerShowing = StaleTokenBanner::shared().isShowing();
    if (RestartBannerTrigger::shouldShow(facts, [this] { return m_permissions->hasScreenRecording(); }))
        StaleTokenBanner::shared().show([this] { relaunch(); });
}

bool AppDelegate::restoreSavedSession() {
    m_session = std::make_unique<SessionKeeper>(SessionFiles(SessionFiles::defaultFolder()));
    const auto keyOf = [](const QScreen& screen) {
        return DisplayKey{screen.name(), screen.geometry()};
    };
    m_overlay->onCanvasesBuilt = [this, keyOf] {
        std::vector<SessionKeeper::DisplayCanvas> canvases;
        for (std::size_t i = 0; i < m_overlay->panels().size(); ++i)
            if (const QScreen* screen = m_overlay->panels()[i]->builtScreen())
                canvases.push_back({keyOf(*screen), m_overlay->canvases()[i]});
        m_session->canvasesBuilt(canvases);
    };
    std::vector<DisplayKey> displays;
    for (const QScreen* screen : QGuiApplication::screens())
        displays.push_back(keyOf(*screen));
    return m_session->loadSaved(displays);
}

void AppDelegate::relaunch() {
    m_session->keepForRelaunch();
    platform::relaunch();
}

void AppDelegate::keepFloatingWindowsAbove() {
    auto& stacking = *m_platform.stacking;
    for (QWidget* window : {static_cast<QWidget*>(m_toolbar->panel()),
                            static_cast<QWidget*>(m_toolbar->variantPanel().panel())}) {
        stacking.prepareFloatingWidget(*window);
        stacking.keepAbove(*window, platform::StackingLayer::floating);
    }
}

void AppDelegate::wireToolbar() {
    m_toolbar->onUndo = [this] { undoLast(); };
    m_toolbar->onRedo = [this] { redoLast(); };
    m_toolbar->onClear = [this] { clearAnnotations(); };
    m_toolbar->onCopyImage = [this] { copyImage(CaptureArea::visible); };
    m_toolbar->onSaveImage = [this] { saveImage(CaptureArea::visible); };
    m_toolbar->onCopyImageFull = [this] { copyImage(CaptureArea::fullScreen); };
    m_toolbar->onSaveImageFull = [this] { saveImage(CaptureArea::fullScreen); };
    m_toolbar->onWhiteboardToggle = [this] { toggleWhiteboard(); };
}

void AppDelegate::registerGlobalShortcut() {
    m_hotKey = std::move(m_platform.hotKey);
    m_shortcut = std::make_unique<GlobalShortcut>(m_preferences, *m_hotKey);
    m_shortcut->onConflict = [](const QString& message) {
        std::fprintf(stderr, "markora: %s\n", qPrintable(message));
        ToastHUD::shared().show(message, nullptr, 3.0);
    };
    m_shortcut->onDesktopBindingNeeded = [this](const QString& advice) {
        std::fprintf(stderr, "markora: %s\n", qPrintable(advice));
        ToastHUD::shared().show(advice, nullptr, 10.0);
        m_toldDesktopBinding = true;
    };
    QPointer<AppDelegate> self(this);
    m_shortcut->registerKeyUpHandler([self] {
        if (self && self->m_statusBar)
            self->m_statusBar->smartToggle();
    });
}

void AppDelegate::observeNotifications() {
    m_observers.emplace_back(m_center, notifications::captureCopyRequested, nullptr,
                             [this](const Notification&) { copyImage(CaptureArea::visible); });
    m_observers.emplace_back(m_center, notifications::captureSaveRequested, nullptr,
                             [this](const Notification&) { saveImage(CaptureArea::visible); });
    m_observers.emplace_back(m_center, notifications::overlayWillActivate, nullptr,
                             [this](const Notification&) {
                                 if (m_whiteboard && m_whiteboard->isVisible())
                                     m_whiteboard->hide();
                             });
}

void AppDelegate::tellWhenThereIsNoTray() {
    if (m_statusBar->isTrayAvailable())
        return;
    // Where the desktop binds the shortcut, the keys do nothing until the user has bound them.
    const QString message =
        m_shortcut->desktopBindingAdvice().isEmpty()
            ? QStringLiteral("No system tray: use Ctrl+Shift+A, or start Markora again, to "
                             "switch annotating")
            : QStringLiteral("No system tray: run \"markora --toggle\", or start Markora "
                             "again, to switch annotating");
    std::fprintf(stderr, "markora: %s\n", qPrintable(message));
    // The advice on binding the shortcut, just shown, says more; it stays.
    if (!m_toldDesktopBinding)
        ToastHUD::shared().show(message, nullptr, 3.0);
}

bool AppDelegate::applicationShouldHandleReopen() {
    // While the onboarding is open it is what the user sees; nothing else changes.
    if (!m_statusBar || m_onboarding)
        return true;
    m_statusBar->setActive(!m_overlay->isActive());
    return false;
}

void AppDelegate::openSettingsWindow() {
    if (!m_settings) {
        m_settings = std::make_unique<SettingsWindowController>(SettingsContext{
            m_preferences, *m_shortcut, *m_permissionActions, [this] { relaunch(); }});
        m_settings->window()->addActions(m_statusBar->applicationActions());
        m_taskbar->manage(m_settings->window());
    }
    m_settings->showWindow();
}

void AppDelegate::startAnnotatingInCursorMode() {
    m_statusBar->startAnnotatingInCursorMode();
}

void AppDelegate::startAnnotatingWith(Tool tool) {
    if (!isDrawingTool(tool))
        return;
    m_tools.setLastDrawingTool(tool);
    if (m_overlay->isActive())
        m_tools.setTool(tool);
    else
        m_statusBar->toggle();
    m_statusBar->refreshMenuTitle();
}

void AppDelegate::showOnboarding() {
    m_onboarding = std::make_unique<OnboardingWindowController>(*m_permissionActions);
    QPointer<AppDelegate> self(this);
    m_onboarding->onComplete = [self] {
        if (self)
            self->onboardingDidComplete();
    };
    m_onboarding->showWindow();
}

void AppDelegate::onboardingDidComplete() {
    // The controller is still closing its window: it goes once that is done.
    if (m_onboarding)
        m_onboarding.release()->deleteLater();
    if (!m_overlay->isActive())
        startAnnotatingInCursorMode();
}

std::unique_ptr<QMessageBox> AppDelegate::makeRestartAlert() {
    auto alert = std::make_unique<QMessageBox>();
    alert->setIcon(QMessageBox::Information);
    alert->setText(QStringLiteral("Restart to enable Screen Recording"));
    alert->setInformativeText(QStringLiteral(
        "Markora can see that Screen Recording is granted, but this running session still has "
        "the old (denied) state cached. Restart the app to enable screen capture."));
    QPushButton* restart = alert->addButton(QStringLiteral("Restart Now"), QMessageBox::AcceptRole);
    alert->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    alert->setDefaultButton(restart);
    return alert;
}

void AppDelegate::promptRestartForScreenRecording() {
    // X11 grants screen capture to every client, so no capture is ever refused for it;
    // the alert stays for the day a desktop does refuse.
    const auto alert = makeRestartAlert();
    alert->exec();
    if (alert->buttonRole(alert->clickedButton()) == QMessageBox::AcceptRole)
        relaunch();
}

void AppDelegate::toggleWhiteboard() {
    if (m_whiteboard && m_whiteboard->isVisible()) {
        m_whiteboard->hide();
        return;
    }
    m_overlayWasActiveBeforeWhiteboard = m_overlay->isActive();
    if (m_overlay->isActive())
        m_statusBar->toggle();
    if (!m_whiteboard) {
        m_whiteboard =
            std::make_unique<WhiteboardWindowController>(m_tools, m_center, m_editorFactory);
        QPointer<AppDelegate> self(this);
        m_whiteboard->onHide = [self] {
            if (self)
                self->whiteboardDidHide();
        };
        m_whiteboard->window()->addActions(m_statusBar->applicationActions());
        m_whiteboard->window()->winId();
        m_platform.stacking->keepOrdinary(*m_whiteboard->window()->windowHandle());
        m_taskbar->manage(m_whiteboard->window());
    }
    m_whiteboard->showWhiteboard();
    m_toolbarSide->showPanel();
    m_toolbar->setWhiteboardOpen(true);
}

void AppDelegate::whiteboardDidHide() {
    m_toolbar->setWhiteboardOpen(false);
    if (m_overlayWasActiveBeforeWhiteboard) {
        if (!m_overlay->isActive())
            startAnnotatingInCursorMode();
    } else {
        m_toolbar->hidePanel();
    }
    m_overlayWasActiveBeforeWhiteboard = false;
}

void AppDelegate::undoLast() {
    stepHistory(&UndoManager::undo);
}
void AppDelegate::redoLast() {
    stepHistory(&UndoManager::redo);
}

void AppDelegate::stepHistory(void (UndoManager::*step)()) {
    // The key whiteboard's own history, or else the latest step on every display at once.
    const std::vector<CanvasView*> canvases = whiteboardIsKey()
                                                  ? std::vector<CanvasView*>{m_whiteboard->canvas()}
                                                  : m_overlay->canvases();
    for (CanvasView* canvas : canvases) {
        (canvas->undoManager().*step)();
        canvas->update();
    }
}

void AppDelegate::clearAnnotations() {
    if (whiteboardIsKey())
        m_whiteboard->canvas()->clearAll();
    else
        m_overlay->clearAllCanvases();
}

void AppDelegate::copyImage(CaptureArea area) {
    m_capture->copyImage(area);
}
void AppDelegate::saveImage(CaptureArea area) {
    m_capture->saveImage(area);
}

// --- What captures need --------------------------------------------------------------------

QScreen* AppDelegate::toolbarScreen() {
    if (QWidget* panel = m_toolbar->panel(); panel && panel->isVisible()) {
        if (QScreen* screen = QGuiApplication::screenAt(panel->geometry().center()))
            return screen;
    }
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

CanvasView* AppDelegate::canvasForScreen(QScreen* screen) {
    const auto found = m_overlay->canvasForScreen(screen);
    return found ? found->canvas : nullptr;
}

QRect AppDelegate::visibleArea(QScreen& screen) {
    return platform::visibleArea(screen, *m_platform.reservedAreas);
}

bool AppDelegate::whiteboardIsKey() {
    return m_whiteboard && m_whiteboard->isKeyWindow();
}

std::optional<QImage> AppDelegate::renderWhiteboard() {
    return m_whiteboard ? m_whiteboard->render() : std::nullopt;
}

void AppDelegate::suspendForCapture() {
    // A withdrawn window loses the keyboard to whatever the window manager picks next; the
    // one that had it takes it back on restore, so that the next Ctrl+C still reaches it.
    m_keyboardBeforeCapture = QGuiApplication::focusWindow();
    m_overlay->suspend();
    m_toolbar->suspend();
    ToastHUD::shared().removeAtOnce();
}

void AppDelegate::restoreAfterCapture() {
    m_overlay->resume();
    m_toolbar->resume();
    m_platform.stacking->restack();
    if (m_keyboardBeforeCapture && m_keyboardBeforeCapture->isVisible())
        m_platform.stacking->giveKeyboardFocus(*m_keyboardBeforeCapture);
}

void AppDelegate::suspendToolbar() {
    m_toolbar->suspend();
}

void AppDelegate::resumeToolbar() {
    m_toolbar->resume();
    m_platform.stacking->restack();
}

void AppDelegate::showToast(const QString& message, QScreen* screen, double seconds) {
    ToastHUD::shared().show(message, screen, seconds);
}

} // namespace markora
