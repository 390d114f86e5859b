#pragma once

#include "model/Tool.h"
#include "platform/PointerTap.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <vector>

namespace markora {

// Everything the decision about one left press looks at, taken at one moment. Rectangles
// are in the display's pixels (the tap's coordinates), not Qt's logical ones.
struct InterceptionSnapshot {
    // Each screen's visible area: the screen without the strips docks and panels reserve.
    std::vector<QRect> visibleAreas;
    // Our own shown windows that take the mouse: toolbar, palettes, caption bar, whiteboard,
    // settings.
    std::vector<QRect> ownWindows;
    Tool tool = Tool::cursor;
    bool spaceHeld = false;
    // While a caption is edited the panels take their presses themselves.
    bool captionEditing = false;
    // Shown while a taken press is held.
    std::uint32_t dragCursor = 0;

    bool operator==(const InterceptionSnapshot&) const = default;
};

// A press is meant for drawing when it lies in a visible area, on none of our own windows,
// with a drawing tool, Space up and no caption being edited. Rectangle tests only.
bool interceptsPress(const InterceptionSnapshot& snapshot, QPoint point);

// The snapshot as the tap's rule; never changed once published.
class SnapshotPressRule final : public platform::PressRule {
public:
    explicit SnapshotPressRule(InterceptionSnapshot snapshot)
        : m_snapshot(std::move(snapshot)) {}
    bool takesPress(QPoint rootPoint) const override {
        return interceptsPress(m_snapshot, rootPoint);
    }
    std::uint32_t dragCursor() const override { return m_snapshot.dragCursor; }
    const InterceptionSnapshot& snapshot() const { return m_snapshot; }

private:
    const InterceptionSnapshot m_snapshot;
};

// Qt's logical rectangle on a screen to the display's pixels: a screen keeps its origin and
// scales about it.
QRect toDevicePixels(const QRect& logical, QPoint screenOrigin, qreal devicePixelRatio);
QPointF fromDevicePixels(QPoint device, QPoint screenOrigin, qreal devicePixelRatio);

} // namespace markora
