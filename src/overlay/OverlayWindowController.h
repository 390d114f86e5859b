#pragma once

#include "canvas/CaptionEditor.h"
#include "overlay/CompositorFallback.h"
#include "overlay/InteractionPolicy.h"
#include "overlay/OverlayEventTap.h"
#include "overlay/OverlayFocus.h"
#include "overlay/OverlayPanels.h"
#include "overlay/PressInterception.h"
#include "overlay/SpaceKeyMonitors.h"
#include "overlay/SpacebarPassThrough.h"
#include "platform/PlatformServices.h"
#include "shared/NotificationCenter.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class QScreen;
class QWindow;

namespace markora {

class CanvasView;
class OverlayPanel;
class ToolController;

// The drawing layer over every display while annotating is on. Switches annotating on and
// off, hides the panels for a capture, rebuilds them when the screens change, and after
// every change of tool, caption, pass-through or activation has the mouse and the keyboard
// handed out again. The parts do the work: the panels and their canvases, the fallback
// without a compositor, the decision about presses, the keyboard focus, the Space monitors
// and the pass-through.
class OverlayWindowController : public QObject, private OverlayEventTapDelegate {
public:
    OverlayWindowController(platform::PlatformServices& platform, ToolController& tools,
                            NotificationCenter& center, CaptionEditorFactory editorFactory);
    ~OverlayWindowController() override;

    // Shows a short message to the user (the toast); set by the owner.
    std::function<void(const QString& message, QScreen* screen, double seconds)> onShowToast;
    // Whether Space may hand the pointer to the application underneath; the user's
    // preference unless set otherwise.
    std::function<bool()> spacebarPanEnabled;
    // Called after the panels and canvases were made anew, one per screen.
    std::function<void()> onCanvasesBuilt;

    void activate();
    void deactivate();
    void suspend();
    void resume();
    void refreshInteraction();

    using ScreenCanvas = OverlayPanels::ScreenCanvas;
    std::optional<ScreenCanvas> canvasForScreen(const QScreen* screen) const {
        return m_panels.canvasForScreen(screen);
    }
    void clearAllCanvases();
    bool isOverlayKey() const { return m_focus.isOverlayKey(); }

    void screensChanged();
    void toolChanged() { refreshInteraction(); }
    void captionStateChanged() { refreshInteraction(); }
    void spaceHeldChanged(const Notification& notification);
    void windowResignedKey(QWindow* window);

    bool isActive() const { return m_isActive; }
    bool wasSuspended() const { return m_wasSuspended; }
    bool spaceHeld() const { return m_passThrough.spaceHeld(); }
    const std::vector<OverlayPanel*>& panels() const { return m_panels.panels(); }
    const std::vector<CanvasView*>& canvases() const override { return m_panels.canvases(); }
    OverlayEventTap& eventTap() { return m_eventTap; }
    const PressInterception& interception() const { return m_interception; }
    // Without a compositing manager the panels show a still picture of their screens.
    bool usesFrozenFrames() const { return m_fallback.usesFrozenFrames(); }

    // Whether a left press at a point (Qt's global coordinates) is meant for drawing.
    bool shouldIntercept(QPointF globalPoint) const;
    // OverlayEventTapDelegate, in Qt's global coordinates.
    void tapMouseDown(QPointF globalPoint, const StylusPress& stylus) override;
    void tapMouseDragged(Qt::KeyboardModifiers modifiers, std::span<const QPointF> globalPoints,
                         std::span<const float> pressures) override;

private:
    void rebuild();
    void orderFront();
    bool panelsWithdrawn() const;

    platform::PlatformServices& m_platform;
    ToolController& m_tools;
    NotificationCenter& m_center;

    bool m_isActive = false;
    bool m_wasSuspended = false;
    OverlayPanels m_panels;
    CompositorFallback m_fallback;
    OverlayEventTap m_eventTap;
    PressInterception m_interception;
    OverlayFocus m_focus;
    SpacebarPassThrough m_passThrough;
    SpaceKeyMonitors m_spaceMonitors;
    QTimer m_screensChangedLater;
    std::vector<ScopedObserver> m_observers;
};

} // namespace markora
