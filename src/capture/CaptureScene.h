#pragma once

#include "capture/CaptureRequests.h"

#include <QPointer>
#include <QWindow>

namespace markora {

class OverlayWindowController;
class ToolbarPanelController;
class Whiteboard;

namespace platform {
class ReservedAreas;
class WindowStacking;
} // namespace platform

// What a capture sees of the running application: the overlay's canvases, the toolbar that
// names the display, the whiteboard, and the windows that leave the screen while it is read.
class CaptureScene final : public CaptureTargets {
public:
    CaptureScene(OverlayWindowController& overlay, ToolbarPanelController& toolbar,
                 Whiteboard& whiteboard, platform::WindowStacking& stacking,
                 platform::ReservedAreas& reservedAreas);

    QScreen* toolbarScreen() override;
    CanvasView* canvasForScreen(QScreen* screen) override;
    QRect visibleArea(QScreen& screen) override;
    bool whiteboardIsKey() override;
    std::optional<QImage> renderWhiteboard() override;
    void suspendForCapture() override;
    void restoreAfterCapture() override;
    void suspendToolbar() override;
    void resumeToolbar() override;
    void showToast(const QString& message, QScreen* screen, double seconds) override;

private:
    OverlayWindowController& m_overlay;
    ToolbarPanelController& m_toolbar;
    Whiteboard& m_whiteboard;
    platform::WindowStacking& m_stacking;
    platform::ReservedAreas& m_reservedAreas;
    QPointer<QWindow> m_keyboardBeforeCapture;
};

} // namespace markora
