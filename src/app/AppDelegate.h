#pragma once

#include "canvas/CaptionEditor.h"
#include "commandline/RemoteControl.h"
#include "platform/PlatformServices.h"
#include "shared/NotificationCenter.h"

#include <QObject>

#include <memory>
#include <vector>

namespace markora {

class AnnotatingSwitch;
class CaptureRequests;
class CaptureScene;
class GlobalShortcut;
class MarkCommands;
class NotificationCenter;
class OnboardingWindowController;
class OverlayWindowController;
class PermissionsFlow;
class Preferences;
class SessionKeeper;
class SettingsWindowController;
class StatusBarController;
class TaskbarPresence;
class ToolController;
class ToolbarPanelController;
class Whiteboard;

// Where Markora is put together: makes every part at start-up, hands each the others it
// works with, and decides after start-up whether annotating switches on. Lives as long as
// the process; carries out what the command line asks of the running instance.
class AppDelegate : public QObject, public ApplicationCommands {
    Q_OBJECT
public:
    AppDelegate(ToolController& tools, NotificationCenter& center, Preferences& preferences,
                platform::PlatformServices platform, CaptionEditorFactory editorFactory);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // A second launch of Markora, or a click on its task-bar entry. False when handled.
    bool applicationShouldHandleReopen();
    void openSettingsWindow() override;
    void showOnboarding();
    void onboardingDidComplete();

    // Made at construction, so that the command line can switch before start-up has ended.
    AnnotatingSwitch& annotating() { return *m_annotating; }

    // ApplicationCommands
    bool hasFinishedLaunching() const override;
    void reopen() override;
    void undo() override;
    void redo() override;
    void clear() override;
    void copy() override;
    void save() override;
    void copyInkOnly() override;
    void saveInkOnly() override;
    void toggleWhiteboard() override;
    void quit() override;

    // The marker file that forces the onboarding once.
    static QString forceOnboardingMarkerPath();

private:
    class OverlaySide;
    class ToolbarSide;

    void makeFloatingPanels();
    void wireCommands();
    void registerGlobalShortcut();
    void tellWhenThereIsNoTray();
    void relaunch();
    // Around handing over to a new instance, whichever way it was asked for.
    void prepareHandOver();
    void resumeAfterHandOver();

    ToolController& m_tools;
    NotificationCenter& m_center;
    Preferences& m_preferences;
    platform::PlatformServices m_platform;
    CaptionEditorFactory m_editorFactory;

    // Outlives the overlay, whose canvases report their changes to it.
    std::unique_ptr<SessionKeeper> m_session;
    std::unique_ptr<PermissionsFlow> m_permissions;
    std::unique_ptr<TaskbarPresence> m_taskbar;
    std::unique_ptr<OverlayWindowController> m_overlay;
    std::unique_ptr<ToolbarPanelController> m_toolbar;
    std::unique_ptr<OverlaySide> m_overlaySide;
    std::unique_ptr<ToolbarSide> m_toolbarSide;
    std::unique_ptr<AnnotatingSwitch> m_annotating;
    std::unique_ptr<StatusBarController> m_statusBar;
    std::unique_ptr<GlobalShortcut> m_shortcut;
    std::unique_ptr<Whiteboard> m_whiteboard;
    std::unique_ptr<MarkCommands> m_marks;
    std::unique_ptr<CaptureScene> m_captureScene;
    std::unique_ptr<CaptureRequests> m_capture;
    std::unique_ptr<SettingsWindowController> m_settings;
    std::unique_ptr<OnboardingWindowController> m_onboarding;
    std::vector<ScopedObserver> m_observers;
    // Drawings of an earlier run were put back on a display.
    bool m_restored = false;
    bool m_toldDesktopBinding = false;
    bool m_wasActiveBeforeHandOver = false;
};

} // namespace markora
