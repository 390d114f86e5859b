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
class OverlayWindowController;
class Preferences;
class StatusBarController;
class ToolController;
class ToolbarPanelController;
class UndoManager;
class WhiteboardWindowController;

namespace platform {
class GlobalHotKey;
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
    // Offered when a capture is refused although the permission is reported granted.
    void promptRestartForScreenRecording();
    static std::unique_ptr<QMessageBox> makeRestartAlert();

    // For end-to-end tests and development: switch annotating on with `tool`.
    void startAnnotatingWith(Tool tool);

    OverlayWindowController* overlay() const { return m_overlay.get(); }
    ToolbarPanelController* toolbar() const { return m_toolbar.get(); }
    StatusBarController* statusBar() const { return m_statusBar.get(); }
    WhiteboardWindowController* whiteboard() const { return m_whiteboard.get(); }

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

    class OverlaySide;
    class ToolbarSide;

    ToolController& m_tools;
    NotificationCenter& m_center;
    Preferences& m_preferences;
    OverlayPlatform m_platform;
    CaptionEditorFactory m_editorFactory;

    std::unique_ptr<OverlayWindowController> m_overlay;
    std::unique_ptr<ToolbarPanelController> m_toolbar;
    std::unique_ptr<OverlaySide> m_overlaySide;
    std::unique_ptr<ToolbarSide> m_toolbarSide;
    std::unique_ptr<StatusBarController> m_statusBar;
    std::unique_ptr<platform::GlobalHotKey> m_hotKey;
    std::unique_ptr<GlobalShortcut> m_shortcut;
    std::unique_ptr<WhiteboardWindowController> m_whiteboard;
    std::unique_ptr<CaptureRequests> m_capture;
    std::vector<ScopedObserver> m_observers;

    QPointer<QWindow> m_keyboardBeforeCapture;
    bool m_overlayWasActiveBeforeWhiteboard = false;
    // X11 has no Screen Recording permission: captures always have access.
    bool m_launchedWithScreenRecording = true;
};

} // namespace markora
