#pragma once

#include "app/AnnotatingSwitch.h"
#include "app/CaptureRequests.h"
#include "canvas/CaptionEditor.h"
#include "overlay/OverlayPlatform.h"
#include "shared/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

class QMessageBox;

#include <memory>
#include <vector>

namespace markora {

class GlobalShortcut;
class OnboardingWindowController;
class OverlayWindowController;
class PermissionActions;
class Preferences;
class SessionKeeper;
class SettingsWindowController;
class StatusBarController;
class TaskbarPresence;
class ToolController;
class ToolbarPanelController;
class UndoManager;
class WhiteboardWindowController;

namespace platform {
class GlobalHotKey;
class Permissions;
}

// The application's delegate: creates the overlay, the toolbar and the tray item at
// start-up, connects their commands, registers the global shortcut, and decides after
// start-up whether annotating switches on. Lives as long as the process.
class AppDelegate : public QObject, private CaptureTargets {
    Q_OBJECT
public:
    AppDelegate(ToolController& tools, NotificationCenter& center, Preferences& preferences,
                OverlayPlatform platform, CaptionEditorFactory editorFactory);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // A second launch of Markora, or a click on its task-bar entry.
    bool applicationShouldHandleReopen();

    void openSettingsWindow();
    void toggleWhiteboard();
    void whiteboardDidHide();
    void undoLast();
    void redoLast();
    void clearAnnotations();
    void copyImage(CaptureArea area);
    void saveImage(CaptureArea area);
    void startAnnotatingInCursorMode();
    void showOnboarding();
    void onboardingDidComplete();
    // Markora became the active application again: after a permission opener ran, a fresh
    // Screen Recording grant is worth a restart.
    void applicationDidBecomeActive();
    // Offered when a capture is refused although the permission is reported granted.
    void promptRestartForScreenRecording();
    static std::unique_ptr<QMessageBox> makeRestartAlert();

    // For end-to-end tests and development: switch annotating on with `tool`.
    void startAnnotatingWith(Tool tool);

    OverlayWindowController* overlay() const { return m_overlay.get(); }
    ToolbarPanelController* toolbar() const { return m_toolbar.get(); }
    StatusBarController* statusBar() const { return m_statusBar.get(); }
    WhiteboardWindowController* whiteboard() const { return m_whiteboard.get(); }
    SettingsWindowController* settings() const { return m_settings.get(); }
    OnboardingWindowController* onboarding() const { return m_onboarding.get(); }
    SessionKeeper* session() const { return m_session.get(); }

    // The marker file that forces the onboarding once.
    static QString forceOnboardingMarkerPath();

private:
    // CaptureTargets
    QScreen* toolbarScreen() override;
    CanvasView* canvasForScreen(QScreen* screen) override;
    QRect visibleArea(QScreen& screen) override;
    bool whiteboardIsKey() override;
    std::optional<QImage> renderWhiteboard() override;
    void suspendForCapture() override;
    void restoreAfterCapture() override;
    void suspendToolbar() override;
    void resumeToolbar() override;
    void showToast(const QString& message, QScreen* screen, double seconds) override;

    void stepHistory(void (UndoManager::*step)());
    void wireToolbar();
    void observeNotifications();
    void registerGlobalShortcut();
    void tellWhenThereIsNoTray();
    void keepFloatingWindowsAbove();
    void setUpPermissions();
    // Puts back the marks an earlier run left; true when some belong to a display here.
    bool restoreSavedSession();
    void relaunch();

    class OverlaySide;
    class ToolbarSide;

    ToolController& m_tools;
    NotificationCenter& m_center;
    Preferences& m_preferences;
    OverlayPlatform m_platform;
    CaptionEditorFactory m_editorFactory;

    // Outlives the overlay, whose canvases report their changes to it.
    std::unique_ptr<SessionKeeper> m_session;
    std::unique_ptr<OverlayWindowController> m_overlay;
    std::unique_ptr<ToolbarPanelController> m_toolbar;
    std::unique_ptr<OverlaySide> m_overlaySide;
    std::unique_ptr<ToolbarSide> m_toolbarSide;
    std::unique_ptr<StatusBarController> m_statusBar;
    std::unique_ptr<platform::GlobalHotKey> m_hotKey;
    std::unique_ptr<GlobalShortcut> m_shortcut;
    std::unique_ptr<WhiteboardWindowController> m_whiteboard;
    std::unique_ptr<platform::Permissions> m_permissions;
    std::unique_ptr<PermissionActions> m_permissionActions;
    std::unique_ptr<TaskbarPresence> m_taskbar;
    std::unique_ptr<SettingsWindowController> m_settings;
    std::unique_ptr<OnboardingWindowController> m_onboarding;
    std::unique_ptr<CaptureRequests> m_capture;
    std::vector<ScopedObserver> m_observers;

    QPointer<QWindow> m_keyboardBeforeCapture;
    bool m_overlayWasActiveBeforeWhiteboard = false;
    bool m_launchedWithScreenRecording = true;
    bool m_toldDesktopBinding = false;
};

} // namespace markora
