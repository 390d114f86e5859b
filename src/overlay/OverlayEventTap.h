#pragma once

#include <QObject>
#include <QPointF>

#include <vector>

class QWidget;

namespace markora {

class CanvasView;

// What the tap needs from the overlay. Points are Qt global coordinates.
class OverlayEventTapDelegate {
public:
    virtual ~OverlayEventTapDelegate() = default;
    virtual const std::vector<CanvasView*>& canvases() const = 0;
    virtual bool isOverlayWindow(const QWidget* window) const = 0;
    virtual bool shouldIntercept(QPointF globalPoint) = 0;
    virtual void tapMouseDown(QPointF globalPoint) = 0;
    virtual void tapMouseDragged(Qt::KeyboardModifiers modifiers, QPointF globalPoint) = 0;
};

// Picks the drawing presses out of the left-button presses that reach the overlay panels
// (the panels' input regions let everything else through) and hands them to the canvas of
// the screen under the pointer: drags follow the pointer from screen to screen, releases go
// to every canvas with a mark in progress. Installed only when the display is trusted; an
// untrusted overlay leaves every press to the canvas under it.
class OverlayEventTap : public QObject {
public:
    void setDelegate(OverlayEventTapDelegate* delegate) { m_delegate = delegate; }
    OverlayEventTapDelegate* delegate() const { return m_delegate; }

    void install(bool trusted);
    void uninstall();
    bool isInstalled() const { return m_isInstalled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool anyMarkInProgress() const;

    OverlayEventTapDelegate* m_delegate = nullptr;
    bool m_isInstalled = false;
};

} // namespace markora
