#pragma once

#include "overlay/InteractionPolicy.h"
#include "overlay/InterceptionRule.h"

#include <QObject>
#include <QRegion>
#include <QTimer>

#include <functional>
#include <map>

class QScreen;

namespace markora {

class OverlayEventTap;
class OverlayPanels;
class ToolController;

namespace platform {
class PointerTap;
class ReservedAreas;
class WindowInputRegion;
} // namespace platform

// Keeps the decision about left presses in step with the state it depends on: publishes a
// fresh snapshot to the tap after every change (tool, Space, caption, our windows moving,
// docks coming and going, screens changing), and sets where the panels themselves take the
// mouse, which is nowhere unless a caption is edited or the tap is not available.
class PressInterception : public QObject {
public:
    struct State {
        std::function<bool()> isActive;
        std::function<bool()> spaceHeld;
    };

    PressInterception(OverlayPanels& panels, OverlayEventTap& eventTap,
                      platform::PointerTap& pointerTap, platform::WindowInputRegion& inputRegion,
                      platform::ReservedAreas& reservedAreas, ToolController& tools, State state);
    ~PressInterception() override;

    // Where the panels take presses, from the latest interaction decision; publishes anew.
    void setCapture(PointerCapture capture);
    // Publishes anew from the current state.
    void refresh();
    // Reads the strips docks and panels reserve again (a round trip to the display).
    void reservedAreasChanged();

    InterceptionSnapshot snapshot() const;
    // The rule applied to a point in Qt's global coordinates.
    bool intercepts(QPointF globalPoint) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QRect> ownWindowFrames() const;
    void makeDragCursor(Tool tool);
    void updateInputRegions();

    OverlayPanels& m_panels;
    OverlayEventTap& m_eventTap;
    platform::PointerTap& m_pointerTap;
    platform::WindowInputRegion& m_inputRegion;
    platform::ReservedAreas& m_reservedAreas;
    ToolController& m_tools;
    State m_state;
    PointerCapture m_capture = PointerCapture::none;
    QRegion m_reserved;
    std::map<Tool, std::uint32_t> m_cursors;
    QTimer m_refreshLater;
};

} // namespace markora
