#pragma once

#include "model/Tool.h"

#include <QColor>

#include <array>

namespace markora {

class NotificationCenter;

namespace palette {
// Fixed RGB values of the named colours the palette offers.
inline const QColor systemBlue = QColor::fromRgb(0, 122, 255);
inline const QColor systemRed = QColor::fromRgb(255, 59, 48);
inline const QColor systemYellow = QColor::fromRgb(255, 204, 0);
inline const QColor systemPurple = QColor::fromRgb(175, 82, 222);
inline const QColor systemGreen = QColor::fromRgb(52, 199, 89);
inline const QColor white = QColor::fromRgb(255, 255, 255);
} // namespace palette

// The drawing state every canvas and the toolbar share. Every effective change is
// announced on the notification centre ("toolDidChange", "toolControllerDidChange"),
// synchronously, before the setter returns.
class ToolController {
public:
    explicit ToolController(NotificationCenter& center);
    ToolController(const ToolController&) = delete;
    ToolController& operator=(const ToolController&) = delete;

    // The process's instance, announcing on the default notification centre.
    static ToolController& shared();

    Tool tool() const { return m_tool; }
    void setTool(Tool tool);

    // The most recent tool other than the cursor; never the cursor.
    Tool lastDrawingTool() const { return m_lastDrawingTool; }
    void setLastDrawingTool(Tool tool);

    const QColor& color() const { return m_color; }
    void setColor(const QColor& color);

    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);

    bool arrowAutoCaption() const { return m_arrowAutoCaption; }
    void setArrowAutoCaption(bool on);

    const CaptionFormatting& captionFormatting() const { return m_captionFormatting; }
    void setCaptionFormatting(const CaptionFormatting& formatting);

    static const std::array<QColor, 6>& presetColors();

private:
    void postControllerDidChange();

    NotificationCenter& m_center;
    Tool m_tool = Tool::cursor;
    Tool m_lastDrawingTool = Tool::pen;
    QColor m_color = palette::systemRed;
    qreal m_lineWidth = 4.0;
    bool m_arrowAutoCaption = false;
    CaptionFormatting m_captionFormatting;
};

} // namespace markora
