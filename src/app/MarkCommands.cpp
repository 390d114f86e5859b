/*
 * Sends undo, redo and clear to the whiteboard's canvas alone while the whiteboard has the
 * keyboard, and otherwise to every overlay canvas. Undo and redo share one loop that runs the
 * given UndoManager step on each target and then repaints it.
 */
#include "app/MarkCommands.h"

#include "canvas/CanvasView.h"
#include "model/UndoManager.h"
#include "overlay/OverlayWindowController.h"
#include "whiteboard/Whiteboard.h"

namespace markora {

MarkCommands::MarkCommands(OverlayWindowController& overlay, Whiteboard& whiteboard)
    : m_overlay(overlay)
    , m_whiteboard(whiteboard) {}

void MarkCommands::undo() {
    stepHistory(&UndoManager::undo);
}

void MarkCommands::redo() {
    stepHistory(&UndoManager::redo);
}

void MarkCommands::stepHistory(void (UndoManager::*step)()) {
    for (CanvasView* canvas : targets()) {
        (canvas->undoManager().*step)();
        canvas->update();
    }
}

void MarkCommands::clear() {
    if (m_whiteboard.isKey())
        m_whiteboard.canvas()->clearAll();
    else
        m_overlay.clearAllCanvases();
}

// Decided afresh on each call, so moving the keyboard between windows changes the targets without
// any stored state.
std::vector<CanvasView*> MarkCommands::targets() const {
    if (m_whiteboard.isKey())
        return {m_whiteboard.canvas()};
    return m_overlay.canvases();
}

} // namespace markora
