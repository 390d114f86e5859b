#pragma once

#include <QRect>
#include <QRegion>
#include <QSize>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QScreen;

namespace markora::platform {

// A window's claim on the edges of the screen (_NET_WM_STRUT_PARTIAL): widths of the
// left, right, top and bottom strips, then the start and end of each strip along its edge.
using Strut = std::array<std::uint32_t, 12>;

// The strips of the root window (size `root`) that panels and docks reserve.
QRegion reservedRegion(const std::vector<Strut>& struts, QSize root);

// The parts of the display that panels and docks keep for themselves, which the user does
// not see as part of a screen's visible area.
// What the user sees as a screen's visible area: the screen (within what Qt reports as its
// available geometry) less the strips that panels and docks reserve along its edges, as a
// window manager's work area is. Each reserved strip is cut off from the side of the screen
// that keeps the larger rectangle. Qt's availableGeometry() leaves docks in once there is
// more than one screen, so the overlay's drawing area and the visible-area capture both ask
// this function. All in global coordinates.
QRect visibleArea(const QRect& screenGeometry, const QRect& availableGeometry,
                  const QRegion& reserved);

class ReservedAreas;
QRect visibleArea(const QScreen& screen, ReservedAreas& reservedAreas);

class ReservedAreas {
public:
    virtual ~ReservedAreas() = default;
    // In global coordinates.
    virtual QRegion reserved() = 0;
    // Called on the main thread when docks or panels may have come, gone or changed.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

std::unique_ptr<ReservedAreas> createX11ReservedAreas();

} // namespace markora::platform
