#pragma once

#include "canvas/CaptionEditor.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace markora {

class CanvasView;
class NotificationCenter;
class ToolController;

// The whiteboard: an ordinary white window with a canvas of its own (its own marks and
// undo history). Closing it only hides it, so the drawing survives until the next opening.
class WhiteboardWindowController {
public:
    WhiteboardWindowController(ToolController& tools, NotificationCenter& center,
                               CaptionEditorFactory editorFactory);
    ~WhiteboardWindowController();

    QWidget* window() const;
    CanvasView* canvas() const { return m_canvas; }

    // Picks up drawing where it was left: the cursor tool gives way to the last drawing tool.
    void showWhiteboard();
    // Hides the window and tells `onHide`.
    void hide();
    // Shown and not minimised.
    bool isVisible() const;
    bool isKeyWindow() const;

    // The marks on white at the window's pixel ratio; none when the window has no pixels.
    std::optional<QImage> render() const;

    // Called whenever the window is hidden, also by its own close button.
    std::function<void()> onHide;

private:
    class Window;
    ToolController& m_tools;
    std::unique_ptr<Window> m_window;
    CanvasView* m_canvas = nullptr;
    bool m_hasBeenShown = false;
};

} // namespace markora
