#pragma once

#include <QRegion>

#include <memory>

class QWindow;

namespace markora::platform {

// Where a top-level window takes pointer input. Outside the region presses fall through to
// whatever lies underneath; the window keeps showing its pixels everywhere. Changing the
// region never re-creates or hides the window.
class WindowInputRegion {
public:
    virtual ~WindowInputRegion() = default;
    // `region` is in the window's own coordinates (logical pixels); empty lets every press
    // through, the window's rectangle takes every press.
    virtual void setInputRegion(QWindow& window, const QRegion& region) = 0;
};

std::unique_ptr<WindowInputRegion> createX11WindowInputRegion();
// Input regions through Qt's window mask, which Qt's Wayland platform sends as the
// surface's input region.
std::unique_ptr<WindowInputRegion> createWaylandWindowInputRegion();
// X input shapes for a client of Xwayland on a Wayland desktop, whose compositor (Mutter 43)
// routes presses by the shape only as it stood at the window's first commit after a change:
// a changed shape re-maps the window, and a window that lets every press through commits
// only through a gate that re-announces its shape first.
std::unique_ptr<WindowInputRegion> createXwaylandWindowInputRegion();

} // namespace markora::platform
