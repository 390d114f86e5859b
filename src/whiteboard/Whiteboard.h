#pragma once

#include "canvas/CaptionEditor.h"
#include "shared/NotificationCenter.h"

#include <QImage>
#include <QList>

#include <memory>
#include <optional>

class QAction;

namespace markora {

class AnnotatingSwitch;
class CanvasView;
class TaskbarPresence;
class ToolController;
class ToolbarPanelController;
class WhiteboardWindowController;

namespace platform {
class CapsLockReader;
class WindowStacking;
} // namespace platform

// Opening and closing the whiteboard: annotating makes way for it while it is open and
// comes back when it closes, the toolbar stays with it, and it gives way when annotating is
// switched on again. The window is made at the first opening and kept, marks and all.
class Whiteboard {
public:
    struct Services {
        ToolController& tools;
        NotificationCenter& center;
        CaptionEditorFactory editorFactory;
        AnnotatingSwitch& annotating;
        ToolbarPanelController& toolbar;
        platform::WindowStacking& stacking;
        const platform::CapsLockReader* capsLock;
        TaskbarPresence& taskbar;
        // The application's keys ("Settings…", "Quit Markora"), carried by the window.
        QList<QAction*> applicationActions;
    };

    explicit Whiteboard(Services services);
    ~Whiteboard();

    void toggle();
    // Shown and holding the keyboard: commands then go to the whiteboard's own marks.
    bool isKey() const;
    // Null until the whiteboard has been opened once.
    CanvasView* canvas() const;
    std::optional<QImage> render() const;

private:
    void open();
    void didHide();

    Services m_services;
    std::unique_ptr<WhiteboardWindowController> m_controller;
    ScopedObserver m_overlayObserver;
    bool m_annotatingWasOn = false;
};

} // namespace markora
