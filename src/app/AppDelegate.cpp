/*
 * Builds Markora's parts and wires them to each other. The constructor makes only the annotating
 * switch and its two adapters, which reach the overlay and toolbar through this delegate's own
 * pointers. `applicationDidFinishLaunching` makes the rest in order (permissions, taskbar,
 * floating panels, commands, shortcut, hand-over steps) and then either opens the onboarding or
 * may switch annotating on in cursor mode. The command-line methods forward to mark commands,
 * capture requests and the whiteboard. A hand-over to a new instance holds annotating off and
 * flushes the session to disk, then switches it back on afterwards if it was on. The destructor
 * tears the parts down in a fixed order.
 */
#include "app/AppDelegate.h"

#include "annotating/AnnotatingSwitch.h"
#include "app/MarkCommands.h"
#include "capture/CaptureRequests.h"
#include "capture/CaptureScene.h"
#include "desktop/TaskbarPresence.h"
#include "model/ToolController.h"
#include "onboarding/OnboardingWindowController.h"
#include "overlay/OverlayWindowController.h"
#include "panels/NonKeyToolbarPanel.h"
#include "panels/ToastHUD.h"
#include "panels/WidgetStacking.h"
#include "permissions/PermissionActions.h"
#include "permissions/PermissionState.h"
#include "permissions/PermissionsFlow.h"
#include "permissions/StaleTokenBanner.h"
#include "platform/Relaunch.h"
#include "session/SessionFiles.h"
#include "session/SessionKeeper.h"
#include "session/SessionRestore.h"
#include "settings/SettingsWindowController.h"
#include "shared/NotificationNames.h"
#include "shared/Preferences.h"
#include "shortcut/GlobalShortcut.h"
#include "toolbar/ArrowVariantPanel.h"
#include "toolbar/ToolbarPanelController.h"
#include "tray/StatusBarController.h"
#include "update/Updater.h"
#include "whiteboard/Whiteboard.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace markora {

// What the annotating switch moves: the overlay, and the toolbar kept above the other
// floating windows. Both exist once start-up has made them.
class AppDelegate::OverlaySide : public AnnotatingOverlay {
public:
    explicit OverlaySide(AppDelegate& app)
        : m_app(app) {}
    // This reads as off while the overlay is not yet made, since the switch exists from
    // construction. `activate` and `deactivate` assume the overlay is there.
    bool isActive() const override { return m_app.m_overlay && m_app.m_overlay->isActive(); }
    void activate() override { m_app.m_overlay->activate(); }
    void deactivate() override { m_app.m_overlay->deactivate(); }

private:
    AppDelegate& m_app;
};

class AppDelegate::ToolbarSide : public AnnotatingToolbar {
public:
    explicit ToolbarSide(AppDelegate& app)
        : m_app(app) {}
    // The restack after showing puts the toolbar back above the other floating windows.
    void showPanel() override {
        m_app.m_toolbar->showPanel();
        m_app.m_platform.stacking->restack();
    }
    void hidePanel() override { m_app.m_toolbar->hidePanel(); }

private:
    AppDelegate& m_app;
};

// Declaration order matters: `m_overlaySide` and `m_toolbarSide` come before `m_annotating` in the
// class, so both exist when the switch takes references to them.
AppDelegate::AppDelegate(ToolController& tools, NotificationCenter& center,
                         Preferences& preferences, platform::PlatformServices platform,
                         CaptionEditorFactory editorFactory)
    : m_tools(tools)
    , m_center(center)
    , m_preferences(preferences)
    , m_platform(std::move(platform))
    , m_editorFactory(std::move(editorFactory))
    , m_overlaySide(std::make_unique<OverlaySide>(*this))
    , m_toolbarSide(std::make_unique<ToolbarSide>(*this))
    , m_annotating(std::make_unique<AnnotatingSwitch>(tools, *m_overlaySide, *m_toolbarSide)) {}

AppDelegate::~AppDelegate() {
    // Clearing the hand-over steps first means no step capturing `this` can run while parts are
    // being destroyed. `endSession` runs while the overlay still exists.
    platform::setHandOverSteps({});
    if (m_session)
        m_session->endSession();
    // Parts go before the parts they hold on to.
    m_observers.clear();
    m_onboarding.reset();
    m_settings.reset();
    m_capture.reset();
    m_captureScene.reset();
    // Mark commands and the capture scene hold the overlay, toolbar and whiteboard, so they go
    // before those. The whiteboard in turn goes before the toolbar and taskbar it holds.
    m_marks.reset();
    m_whiteboard.reset();
    m_shortcut.reset();
    m_statusBar.reset();
    m_toolbar.reset();
    m_overlay.reset();
    m_taskbar.reset();
    m_permissions.reset();
    m_session.reset();
}

// This is empty when the platform has no writable data folder, which the caller treats as no
// marker.
QString AppDelegate::forceOnboardingMarkerPath() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    return QDir(data).filePath(QStringLiteral("Markora/force_onboarding"));
}

void AppDelegate::applicationDidFinishLaunching() {
    // `m_platform.permissions` is moved into the flow, so later code reaches it only through
    // `m_permissions->permissions()`. The flow learns whether onboarding is open by testing
    // `m_onboarding`.
    m_permissions = std::make_unique<PermissionsFlow>(
        *m_platform.screenGrabber, std::move(m_platform.permissions), m_preferences,
        [this] { return m_onboarding != nullptr; }, [this] { relaunch(); });
    m_taskbar =
        std::make_unique<TaskbarPresence>(m_preferences, std::move(m_platform.taskbarEntry));
    Updater::shared();
    makeFloatingPanels();
    wireCommands();
    registerGlobalShortcut();
    // This must come after `makeFloatingPanels`, which makes the session and overlay that
    // `prepareHandOver` uses.
    platform::setHandOverSteps({[this] { prepareHandOver(); }, [this] { resumeAfterHandOver(); }});
    // Once the first windows are up: the first copy then finds everything ready.
    QTimer::singleShot(0, m_capture.get(), [this] { m_capture->prepare(); });

    const QString marker = forceOnboardingMarkerPath();
    // The marker is deleted when found, so it forces the onboarding on one launch only.
    const bool forced = !marker.isEmpty() && QFile::exists(marker);
    if (forced)
        QFile::remove(marker); // a failed delete leads to onboarding again next time
    platform::Permissions& permissions = m_permissions->permissions();
    // When onboarding is due, the auto-start and the no-tray notice below are both skipped.
    // `onboardingDidComplete` later switches annotating on instead.
    if (onboardingIsDue(forced,
                        permissionState(permissions.hasAccessibility(),
                                        permissions.accessibilityNotNeededReason()),
                        permissionState(permissions.hasScreenRecording(), {}))) {
        showOnboarding();
        return;
    }
    // Drawings brought back from an earlier run are shown at once.
    if ((m_preferences.autoStartAnnotating() || m_restored) && !m_overlay->isActive())
        m_annotating->startInCursorMode();
    // Reached only when the onboarding was not shown.
    tellWhenThereIsNoTray();
}

void AppDelegate::makeFloatingPanels() {
    // Toast and banner get the stacking service before any panel can show.
    ToastHUD::shared().setStacking(m_platform.stacking.get());
    StaleTokenBanner::shared().setStacking(m_platform.stacking.get());
    m_overlay =
        std::make_unique<OverlayWindowController>(m_platform, m_tools, m_center, m_editorFactory);
    m_overlay->onShowToast = [](const QString& message, QScreen* screen, double seconds) {
        ToastHUD::shared().show(message, screen, seconds);
    };
    m_session = std::make_unique<SessionKeeper>(SessionFiles(SessionFiles::defaultFolder()));
    m_session->onShowMessage = [](const QString& message) {
        ToastHUD::shared().show(message, nullptr, 4.0);
    };
    // `m_restored` decides, with the auto-start preference, whether annotating comes on at launch.
    // The restore needs both the session and the overlay made above.
    m_restored = restoreSavedSession(*m_session, *m_overlay);

    m_toolbar = std::make_unique<ToolbarPanelController>(m_tools, m_center);
    // Both the toolbar's panel and its variant panel are prepared as floating and kept on the
    // floating layer.
    for (QWidget* window : {static_cast<QWidget*>(m_toolbar->panel()),
                            static_cast<QWidget*>(m_toolbar->variantPanel().panel())}) {
        prepareFloatingWidget(*m_platform.stacking, *window);
        keepWidgetAbove(*m_platform.stacking, *window, platform::StackingLayer::floating);
    }
    // The status bar can take the switch here because the switch was made in the constructor.
    m_statusBar = std::make_unique<StatusBarController>(*m_annotating, m_center, Updater::shared());
    m_statusBar->onOpenSettings = [this] { openSettingsWindow(); };
    m_statusBar->onOpenWhiteboard = [this] { toggleWhiteboard(); };
    // Qt only honours a shortcut of an action carried by a visible window; the toolbar is
    // up whenever one of our windows has the keyboard.
    m_toolbar->panel()->addActions(m_statusBar->applicationActions());

    // Made last, as it takes the switch, toolbar, taskbar and the status bar's actions.
    m_whiteboard = std::make_unique<Whiteboard>(Whiteboard::Services{
        m_tools, m_center, m_editorFactory, *m_annotating, *m_toolbar, *m_platform.stacking,
        m_platform.capsLock.get(), *m_taskbar, m_statusBar->applicationActions()});
}

void AppDelegate::wireCommands() {
    // This needs the overlay, toolbar and whiteboard made by `makeFloatingPanels`, so it must run
    // after it.
    m_marks = std::make_unique<MarkCommands>(*m_overlay, *m_whiteboard);
    m_captureScene = std::make_unique<CaptureScene>(
        *m_overlay, *m_toolbar, *m_whiteboard, *m_platform.stacking, *m_platform.reservedAreas);
    m_capture = std::make_unique<CaptureRequests>(*m_captureScene, *m_platform.screenGrabber,
                                                  *m_platform.clipboard);
    m_toolbar->onUndo = [this] { undo(); };
    m_toolbar->onRedo = [this] { redo(); };
    m_toolbar->onClear = [this] { clear(); };
    m_toolbar->onCopyImage = [this] { copy(); };
    m_toolbar->onSaveImage = [this] { save(); };
    // The full-screen items call the capture requests directly. `copy` and `save` always capture
    // the visible area.
    m_toolbar->onCopyImageFull = [this] { m_capture->copyImage(CaptureArea::fullScreen); };
    m_toolbar->onSaveImageFull = [this] { m_capture->saveImage(CaptureArea::fullScreen); };
    m_toolbar->onCopyInkOnly = [this] { copyInkOnly(); };
    m_toolbar->onSaveInkOnly = [this] { saveInkOnly(); };
    m_toolbar->onWhiteboardToggle = [this] { toggleWhiteboard(); };
    // Requests posted on the notification center land in `copy` and `save` too. Each observer
    // stays registered until `m_observers` is cleared.
    m_observers.emplace_back(m_center, notifications::captureCopyRequested, nullptr,
                             [this](const Notification&) { copy(); });
    m_observers.emplace_back(m_center, notifications::captureSaveRequested, nullptr,
                             [this](const Notification&) { save(); });
}

void AppDelegate::registerGlobalShortcut() {
    m_shortcut = std::make_unique<GlobalShortcut>(m_preferences, *m_platform.hotKey);
    m_shortcut->onConflict = [](const QString& message) {
        std::fprintf(stderr, "markora: %s\n", qPrintable(message));
        ToastHUD::shared().show(message, nullptr, 3.0);
    };
    // Setting `m_toldDesktopBinding` keeps `tellWhenThereIsNoTray` from covering this longer
    // 10-second advice with its own 3-second toast.
    m_shortcut->onDesktopBindingNeeded = [this](const QString& advice) {
        std::fprintf(stderr, "markora: %s\n", qPrintable(advice));
        ToastHUD::shared().show(advice, nullptr, 10.0);
        m_toldDesktopBinding = true;
    };
    // The handler holds a QPointer, so a key that comes after the delegate is gone does nothing.
    QPointer<AppDelegate> self(this);
    m_shortcut->registerKeyUpHandler([self] {
        if (self)
            self->m_annotating->smartToggle();
    });
}

void AppDelegate::tellWhenThereIsNoTray() {
    // With a tray nothing is said. Without one, empty binding advice means the keys work as they
    // are, so the message names them; otherwise it names the command line.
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
    if (!hasFinishedLaunching() || m_onboarding)
        return true;
    // Reopening flips the state. Turning on lands in cursor mode, and false tells the caller it
    // was handled.
    m_annotating->setActive(!m_annotating->isActive());
    return false;
}

void AppDelegate::openSettingsWindow() {
    // The settings window is made on first open and then kept, so later opens only show it again.
    if (!m_settings) {
        SettingsContext context{m_preferences, *m_shortcut, m_permissions->actions(),
                                [this] { relaunch(); }};
        context.updatesNote = Updater::shared().whyNoUpdatesHere();
        m_settings = std::make_unique<SettingsWindowController>(std::move(context));
        m_settings->window()->addActions(m_statusBar->applicationActions());
        m_taskbar->manage(m_settings->window());
    }
    m_settings->showWindow();
}

void AppDelegate::showOnboarding() {
    // Each call makes a new controller, replacing any earlier one.
    m_onboarding = std::make_unique<OnboardingWindowController>(m_permissions->actions());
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
    // Annotating comes on in cursor mode unless something has already switched it on meanwhile.
    if (!m_overlay->isActive())
        m_annotating->startInCursorMode();
}

void AppDelegate::relaunch() {
    platform::relaunch();
}

void AppDelegate::prepareHandOver() {
    // The new instance reads the drawings as it starts: they are on disk before it does, and
    // none is drawn after, which it would never see.
    m_wasActiveBeforeHandOver = m_annotating->isActive();
    // `holdOff` switches off and blocks every way of switching back on before the save.
    // `waitForWrites` then returns only after the writes started by `saveNow` are done.
    m_annotating->holdOff();
    m_session->saveNow();
    m_session->waitForWrites();
}

void AppDelegate::resumeAfterHandOver() {
    m_annotating->releaseHold();
    // Switching back on uses cursor mode rather than the earlier tool, and only when annotating
    // was on before.
    if (m_wasActiveBeforeHandOver)
        m_annotating->startInCursorMode();
}

// --- What the command line asks of the running instance ------------------------------------

bool AppDelegate::hasFinishedLaunching() const {
    // The status bar is made partway through `makeFloatingPanels`, and this test is keyed on it.
    return m_statusBar != nullptr;
}

void AppDelegate::reopen() {
    // The return value is dropped. The effect is that of a second launch, including doing nothing
    // before start-up ends or while onboarding is open.
    applicationShouldHandleReopen();
}

void AppDelegate::undo() {
    m_marks->undo();
}

void AppDelegate::redo() {
    m_marks->redo();
}

void AppDelegate::clear() {
    m_marks->clear();
}

// Copy and save from here and from notifications always use the visible area.
void AppDelegate::copy() {
    m_capture->copyImage(CaptureArea::visible);
}

void AppDelegate::save() {
    m_capture->saveImage(CaptureArea::visible);
}

void AppDelegate::copyInkOnly() {
    m_capture->captureInkOnly(CaptureDestination::clipboard);
}

void AppDelegate::saveInkOnly() {
    m_capture->captureInkOnly(CaptureDestination::save);
}

void AppDelegate::toggleWhiteboard() {
    m_whiteboard->toggle();
}

// Triggers the last action in the status bar's list. Before the status bar exists, Qt is told to
// quit directly.
void AppDelegate::quit() {
    // The same way out as the tray menu's "Quit Markora".
    if (m_statusBar)
        m_statusBar->applicationActions().constLast()->trigger();
    else
        QCoreApplication::quit();
}

} // namespace markora
