#pragma once

#include <vector>

namespace markora {

class CanvasView;
class OverlayWindowController;
class UndoManager;
class Whiteboard;

// Undo, redo and clear go to the whiteboard's own marks while it has the keyboard, and
// otherwise to every display at once.
class MarkCommands {
public:
    MarkCommands(OverlayWindowController& overlay, Whiteboard& whiteboard);

    void undo();
    void redo();
    void clear();

private:
    void stepHistory(void (UndoManager::*step)());
    std::vector<CanvasView*> targets() const;

    OverlayWindowController& m_overlay;
    Whiteboard& m_whiteboard;
};

} // namespace markora
