#pragma once

#include "canvas/CaptionEditor.h"
#include "overlay/InteractionPolicy.h"
#include "overlay/OverlayEventTap.h"
#include "overlay/OverlayPlatform.h"
#include "overlay/SpacebarPassThrough.h"
#include "shared/NotificationCenter.h"

#include <QObject>
#include <QPointer>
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

// The drawing layer over every display while annotating is on: one panel and canvas per
// screen. Switches annotating on and off, hides the panels for a capture, rebuilds them when
// the screens change, and after every change of tool, caption, pass-through or activation
// decides whether the panels take the mouse and who holds the keyboard.
class OverlayWindowController : public QObject, private OverlayEventTapDelegate {
public:
    OverlayWindowController(OverlayPlatform& platform, ToolController& tools,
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

    struct ScreenCanvas {
        CanvasView* canvas;
        OverlayPanel* panel;
    };
    std::optional<ScreenCanvas> canvasForScreen(const QScreen* screen) const;
    void clearAllCanvases();
    bool isOverlayKey() const;

    void screensChanged();
    void toolChanged() { refreshInteraction(); }
    void captionStateChanged() { refreshInteraction(); }
    void spaceHeldChanged(const Notification& notification);
    void windowResignedKey(QWindow* window);

    bool isActive() const { return m_isActive; }
    bool wasSuspended() const { return m_wasSuspended; }
    bool spaceHeld() const { return m_passThrough.spaceHeld(); }
    const std::vector<OverlayPanel*>& panels() const { return m_panels; }
    const std::vector<CanvasView*>& canvases() const override { return m_canvases; }
    OverlayEventTap& eventTap() { return m_eventTap; }
    // Without a compositing manager the panels show a still picture of their screens.
    bool usesFrozenFrames() const { return m_usesFrozenFrames; }

    // OverlayEventTapDelegate, in Qt's global coordinates.
    bool shouldIntercept(QPointF globalPoint) override;
    void tapMouseDown(QPointF globalPoint) override;
    void tapMouseDragged(Qt::KeyboardModifiers modifiers, QPointF globalPoint) override;
    bool isOverlayWindow(const QWidget* window) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool panelsMatchScreens() const;
    void rebuild();
    void dropPanels();
    void orderFront(OverlayPanel& panel);
    void showPanels();
    void hidePanels();
    void installPanMonitors();
    void removePanMonitors();
    void postSpaceHeld(bool held, std::optional<bool> synth);
    void onGlobalKey(const platform::GlobalKeyEvent& key);
    bool isPassThroughKey(const QKeyEvent& key, bool isPress) const;
    void updateInputRegions();
    PointerCapture currentCapture() const;
    std::vector<QRect> ownWindowFrames() const;
    // The screen without the strips that panels and docks reserve.
    QRegion visibleArea(const QScreen& screen) const;
    CanvasView* canvasAt(QPointF globalPoint) const;
    void applyFocus(FocusAction action, CanvasView* captionCanvas);
    void activateSelf();
    void checkCompositor();
    void warnAboutCompositorOnce();
    void freezeFrames();
    bool panelsWithdrawn() const;

    OverlayPlatform& m_platform;
    ToolController& m_tools;
    NotificationCenter& m_center;
    CaptionEditorFactory m_editorFactory;

    std::vector<OverlayPanel*> m_panels;
    std::vector<CanvasView*> m_canvases;
    bool m_isActive = false;
    bool m_wasSuspended = false;
    OverlayEventTap m_eventTap;
    SpacebarPassThrough m_passThrough;
    bool m_localMonitorInstalled = false;
    bool m_usesFrozenFrames = false;
    bool m_hasWarnedAboutCompositor = false;
    QPointer<QWindow> m_focusWindow;
    QTimer m_screensChangedLater;
    std::vector<ScopedObserver> m_observers;
};

} // namespace markora
