#pragma once

#include "canvas/CaptionEditor.h"

#include <QPointF>

#include <functional>
#include <optional>
#include <vector>

class QScreen;
class QWidget;

namespace markora {

class CanvasView;
class NotificationCenter;
class OverlayPanel;
class ToolController;

namespace platform {
class CapsLockReader;
class WindowInputRegion;
class WindowStacking;
} // namespace platform

// The panels over the screens and their canvases, parallel lists replaced together. A
// rebuild for new screens starts with empty canvases; a rebuild that only changes how the
// panels are made keeps every canvas with its marks and history.
class OverlayPanels {
public:
    OverlayPanels(platform::WindowStacking& stacking, platform::WindowInputRegion& inputRegion,
                  ToolController& tools, NotificationCenter& center,
                  CaptionEditorFactory editorFactory, std::function<bool()> spacebarPanEnabled);
    ~OverlayPanels();

    // Given to every canvas made from now on.
    void setCapsLockReader(const platform::CapsLockReader* reader) { m_capsLock = reader; }

    const std::vector<OverlayPanel*>& panels() const { return m_panels; }
    const std::vector<CanvasView*>& canvases() const { return m_canvases; }
    bool isEmpty() const { return m_panels.empty(); }

    // One panel per screen, in the order of the screen list, with new empty canvases.
    void rebuild(bool translucent);
    // New panels for the same screens, carrying the canvases over.
    void remake(bool translucent);
    void drop();
    // Every panel lies on its screen of the current screen list, in order.
    bool matchScreens() const;

    void show();
    // Whether the panels accept the keyboard, and whether they keep it against presses that
    // pass to other windows (hints the Wayland shell acts on).
    void setKeyboard(bool takes, bool holds);
    // Hides every panel, ending any press its canvas follows first (what was drawn is kept).
    void hide();

    struct ScreenCanvas {
        CanvasView* canvas;
        OverlayPanel* panel;
    };
    std::optional<ScreenCanvas> canvasForScreen(const QScreen* screen) const;
    CanvasView* canvasAt(QPointF globalPoint) const;
    bool contains(const QWidget* window) const;
    CanvasView* captionCanvas() const;

private:
    OverlayPanel* makePanel(QScreen& screen, bool translucent, CanvasView* canvas);
    void dropPanel(OverlayPanel* panel);

    platform::WindowStacking& m_stacking;
    platform::WindowInputRegion& m_inputRegion;
    ToolController& m_tools;
    NotificationCenter& m_center;
    CaptionEditorFactory m_editorFactory;
    const platform::CapsLockReader* m_capsLock = nullptr;
    std::function<bool()> m_spacebarPanEnabled;
    std::vector<OverlayPanel*> m_panels;
    std::vector<CanvasView*> m_canvases;
};

} // namespace markora
