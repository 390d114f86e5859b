#pragma once

#include <QRegion>
#include <QSize>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace markora::platform {

// A window's claim on the edges of the screen (_NET_WM_STRUT_PARTIAL): widths of the
// left, right, top and bottom strips, then the start and end of each strip along its edge.
using Strut = std::array<std::uint32_t, 12>;

// The strips of the root window (size `root`) that panels and docks reserve.
QRegion reservedRegion(const std::vector<Strut>& struts, QSize root);

// The parts of the display that panels and docks keep for themselves, which the user does
// not see as part of a screen's visible area.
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
