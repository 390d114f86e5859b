/*
 * Holds the current tool and drawing settings and announces each change through a notification
 * center. Every setter returns early when the value is unchanged, so observers hear only of real
 * changes. Otherwise it stores the value and posts toolControllerDidChange. setTool also records
 * the last drawing tool and posts toolDidChange before that.
 */
#include "model/ToolController.h"

#include "shared/NotificationCenter.h"
#include "shared/NotificationNames.h"

namespace markora {

ToolController::ToolController(NotificationCenter& center)
    : m_center(center) {}

ToolController& ToolController::shared() {
    // Built on first use from the default center and shared for the rest of the run.
    static ToolController controller(NotificationCenter::defaultCenter());
    return controller;
}

void ToolController::setTool(Tool tool) {
    const Tool old = m_tool;
    if (tool == old)
        return;
    m_tool = tool;
    // Switching to the cursor leaves m_lastDrawingTool holding the drawing tool in use before it.
    if (isDrawingTool(tool))
        m_lastDrawingTool = tool;
    // Posted after the state is updated, so observers read the new tool from this controller.
    m_center.post(notifications::toolDidChange, this);
    // An observer may have set the tool back; then there is nothing left to announce.
    if (m_tool != old)
        postControllerDidChange();
}

void ToolController::setLastDrawingTool(Tool tool) {
    // The cursor is ignored here, so the stored tool is always one that draws.
    if (isDrawingTool(tool))
        m_lastDrawingTool = tool;
}

void ToolController::setColor(const QColor& color) {
    // Compared with QColor's equality, so the same colour given again posts nothing.
    if (color == m_color)
        return;
    m_color = color;
    postControllerDidChange();
}

void ToolController::setLineWidth(qreal width) {
    if (width == m_lineWidth)
        return;
    m_lineWidth = width;
    postControllerDidChange();
}

void ToolController::setArrowAutoCaption(bool on) {
    if (on == m_arrowAutoCaption)
        return;
    m_arrowAutoCaption = on;
    postControllerDidChange();
}

void ToolController::setCaptionFormatting(const CaptionFormatting& formatting) {
    if (formatting == m_captionFormatting)
        return;
    m_captionFormatting = formatting;
    postControllerDidChange();
}

const std::array<QColor, 6>& ToolController::presetColors() {
    // Built once on the first call; every later call returns the same six colours.
    static const std::array<QColor, 6> colors{palette::systemBlue,   palette::systemRed,
                                              palette::systemYellow, palette::systemPurple,
                                              palette::systemGreen,  palette::white};
    return colors;
}

void ToolController::postControllerDidChange() {
    m_center.post(notifications::toolControllerDidChange, this);
}

} // namespace markora
