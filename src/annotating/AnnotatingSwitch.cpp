/*
 * Moves the overlay and the toolbar on and off together through the two interfaces, with the tool
 * controller choosing which tool is current on the way in. `toggle` is the core step, and the
 * other switching methods either call it or repeat its steps. Each switch ends in `switched`,
 * which runs `onSwitched` when it is set. While held off, every switching method returns at once
 * until `releaseHold` clears the flag.
 */
#include "annotating/AnnotatingSwitch.h"

#include "model/ToolController.h"

namespace markora {

AnnotatingSwitch::AnnotatingSwitch(ToolController& tools, AnnotatingOverlay& overlay,
                                   AnnotatingToolbar& toolbar)
    : m_tools(tools)
    , m_overlay(overlay)
    , m_toolbar(toolbar) {}

void AnnotatingSwitch::toggle() {
    if (m_heldOff)
        return;
    if (m_overlay.isActive()) {
        m_overlay.deactivate();
    } else {
        m_tools.setTool(m_tools.lastDrawingTool());
        m_overlay.activate();
    }
    // The panel follows the overlay's state as read after the switch, not the branch taken, so an
    // overlay that stays inactive leaves the toolbar hidden.
    if (m_overlay.isActive())
        m_toolbar.showPanel();
    else
        m_toolbar.hidePanel();
    switched();
}

void AnnotatingSwitch::smartToggle() {
    if (m_heldOff)
        return;
    // In cursor mode the overlay stays up and only the tool changes, so the toolbar is left as it
    // is.
    if (m_overlay.isActive() && m_tools.tool() == Tool::cursor) {
        m_tools.setTool(m_tools.lastDrawingTool());
        switched();
        return;
    }
    toggle();
}

void AnnotatingSwitch::setActive(bool wanted) {
    if (m_heldOff)
        return;
    if (wanted == m_overlay.isActive())
        return;
    // Off goes through `toggle`, which also hides the panel. On always lands in cursor mode, never
    // on the last drawing tool.
    if (!wanted) {
        toggle();
        return;
    }
    startInCursorMode();
}

void AnnotatingSwitch::startInCursorMode() {
    if (m_heldOff)
        return;
    m_tools.setTool(Tool::cursor);
    m_overlay.activate();
    m_toolbar.showPanel();
    switched();
}

void AnnotatingSwitch::switchOnWith(Tool tool) {
    if (m_heldOff)
        return;
    if (!isDrawingTool(tool))
        return;
    // Set before `toggle`, whose `setTool(lastDrawingTool())` then picks up this very tool when
    // switching on.
    m_tools.setLastDrawingTool(tool);
    if (!m_overlay.isActive()) {
        toggle();
        return;
    }
    m_tools.setTool(tool);
    switched();
}

void AnnotatingSwitch::holdOff() {
    // Switching off must come first: once `m_heldOff` is set, `setActive` returns without doing
    // anything.
    setActive(false);
    m_heldOff = true;
}

void AnnotatingSwitch::releaseHold() {
    m_heldOff = false;
}

bool AnnotatingSwitch::isActive() const {
    return m_overlay.isActive();
}

void AnnotatingSwitch::switched() {
    if (onSwitched)
        onSwitched();
}

QString AnnotatingSwitch::menuTitle() const {
    if (!m_overlay.isActive())
        return QStringLiteral("Start Annotating");
    // While on, cursor mode offers to resume drawing and any other tool offers to stop.
    return m_tools.tool() == Tool::cursor ? QStringLiteral("Resume Drawing")
                                          : QStringLiteral("Stop Annotating");
}

} // namespace markora
