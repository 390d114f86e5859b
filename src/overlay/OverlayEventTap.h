#pragma once

#include "overlay/InterceptionRule.h"
#include "platform/PointerTap.h"

#include <QPointF>

#include <optional>
#include <span>
#include <vector>

namespace markora {

class CanvasView;

// What a pen tablet's stylus said at a press the tap took; neither for a mouse.
struct StylusPress {
    std::optional<float> pressure;
    bool eraserEnd = false;
    bool isStylus() const { return pressure.has_value() || eraserEnd; }
};

// What the tap needs from the overlay. Points are Qt global coordinates.
class OverlayEventTapDelegate {
public:
    virtual ~OverlayEventTapDelegate() = default;
    virtual const std::vector<CanvasView*>& canvases() const = 0;
    // `stylus`: the press came from a pen tablet's stylus (pressure, or its eraser end).
    virtual void tapMouseDown(QPointF globalPoint, const StylusPress& stylus) = 0;
    // Every position of the drag since the last call, in order, with the stylus's pressure
    // at each (empty for a mouse).
    virtual void tapMouseDragged(Qt::KeyboardModifiers modifiers,
                                 std::span<const QPointF> globalPoints,
                                 std::span<const float> pressures) = 0;
};

// The overlay's side of the display's pointer tap: publishes which presses are meant for
// drawing, and hands the presses the tap takes to the canvases: the press and the drags to
// the canvas under the pointer (a drag follows the pointer from screen to screen), the
// release to every canvas following a press. Installed only when the display is
// trusted.
class OverlayEventTap {
public:
    explicit OverlayEventTap(platform::PointerTap& tap)
        : m_tap(tap) {}
    ~OverlayEventTap() { uninstall(); }

    void setDelegate(OverlayEventTapDelegate* delegate) { m_delegate = delegate; }

    void install(bool trusted);
    void uninstall();
    bool isInstalled() const { return m_tap.isInstalled(); }

    // Hands the rule a new snapshot when it differs from the last one.
    void publish(const InterceptionSnapshot& snapshot);

    // One event the tap took, on the main thread.
    void deliver(const platform::TappedEvent& event);

    // The display's pixels to Qt's global coordinates, by the screen that holds the point.
    static QPointF toGlobal(QPoint devicePoint);

private:
    void releaseMarks(Qt::KeyboardModifiers modifiers);

    platform::PointerTap& m_tap;
    OverlayEventTapDelegate* m_delegate = nullptr;
    std::optional<InterceptionSnapshot> m_published;
};

} // namespace markora
