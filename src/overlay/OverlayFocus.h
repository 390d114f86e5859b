#pragma once

#include "overlay/InteractionPolicy.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWindow;

namespace markora {

class CanvasView;
class OverlayPanels;

namespace platform {
class ForeignWindows;
class WindowStacking;
} // namespace platform

// Who holds the keyboard: the first panel (for keys on the canvas and caption typing) or
// the application under the pointer. Also reports a window of ours that lost the keyboard.
class OverlayFocus : public QObject {
public:
    OverlayFocus(const OverlayPanels& panels, platform::ForeignWindows& foreignWindows,
                 platform::WindowStacking& stacking);

    // Called with the window that stopped holding the keyboard.
    std::function<void(QWindow* window)> onWindowResignedKey;

    void apply(FocusAction action, CanvasView* captionCanvas);
    // This application active, first panel key, its canvas with the keyboard.
    void activateSelf();
    // The keyboard is on one of the panels.
    bool isOverlayKey() const;
    // The panels were hidden: the server took the keyboard from them, though Qt may not
    // report it, so they count as not key until one is given the keyboard again.
    void panelsHidden() { m_keyLostByHiding = true; }
    bool isPanelWindow(const QWindow* window) const;

private:
    void focusFirstPanel();

    const OverlayPanels& m_panels;
    platform::ForeignWindows& m_foreignWindows;
    platform::WindowStacking& m_stacking;
    QPointer<QWindow> m_focusWindow;
    bool m_keyLostByHiding = false;
};

} // namespace markora
