/*
 * Implements CaptureTargets on top of the overlay, the toolbar controller, the whiteboard, window
 * stacking and the reserved areas, mostly by forwarding. Suspending for a capture records the
 * focused window, hides the overlay and toolbar, and removes any toast at once. Restoring brings
 * them back, restacks them, and returns the keyboard to the recorded window if it still exists and
 * is visible.
 */
#include "capture/CaptureScene.h"

#include "overlay/OverlayWindowController.h"
#include "panels/NonKeyToolbarPanel.h"
#include "panels/ToastHUD.h"
#include "platform/ReservedAreas.h"
#include "platform/WindowStacking.h"
#include "toolbar/ToolbarPanelController.h"
#include "whiteboard/Whiteboard.h"

#include <QGuiApplication>

namespace markora {

CaptureScene::CaptureScene(OverlayWindowController& overlay, ToolbarPanelController& toolbar,
                           Whiteboard& whiteboard, platform::WindowStacking& stacking,
                           platform::ReservedAreas& reservedAreas)
    : m_overlay(overlay)
    , m_toolbar(toolbar)
    , m_whiteboard(whiteboard)
    , m_stacking(stacking)
    , m_reservedAreas(reservedAreas) {}

QScreen* CaptureScene::toolbarScreen() {
    // The screen under the toolbar's centre counts only while the panel is visible. Otherwise the
    // primary screen is used, then the first screen, and null when there are no screens.
    if (QWidget* panel = m_toolbar.panel(); panel && panel->isVisible()) {
        if (QScreen* screen = QGuiApplication::screenAt(panel->geometry().center()))
            return screen;
    }
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

CanvasView* CaptureScene::canvasForScreen(QScreen* screen) {
    const auto found = m_overlay.canvasForScreen(screen);
    return found ? found->canvas : nullptr;
}

QRect CaptureScene::visibleArea(QScreen& screen) {
    return platform::visibleArea(screen, m_reservedAreas);
}

bool CaptureScene::whiteboardIsKey() {
    return m_whiteboard.isKey();
}

std::optional<QImage> CaptureScene::renderWhiteboard() {
    return m_whiteboard.render();
}

void CaptureScene::suspendForCapture() {
    // A withdrawn window loses the keyboard to whatever the window manager picks next; the
    // one that had it takes it back on restore, so that the next Ctrl+C still reaches it.
    m_keyboardBeforeCapture = QGuiApplication::focusWindow();
    m_overlay.suspend();
    m_toolbar.suspend();
    // The toast is removed at once rather than left to fade, so that it cannot appear in the grab.
    ToastHUD::shared().removeAtOnce();
}

void CaptureScene::restoreAfterCapture() {
    m_overlay.resume();
    m_toolbar.resume();
    // Restacking comes after both resumes, so that the windows are back in their order once all of
    // them show again.
    m_stacking.restack();
    // The QPointer is null if that window was destroyed during the capture; a hidden window is not
    // given the keyboard either.
    if (m_keyboardBeforeCapture && m_keyboardBeforeCapture->isVisible())
        m_stacking.giveKeyboardFocus(*m_keyboardBeforeCapture);
}

void CaptureScene::suspendToolbar() {
    m_toolbar.suspend();
}

void CaptureScene::resumeToolbar() {
    m_toolbar.resume();
    // The toolbar is restacked after resuming, just as after a full capture.
    m_stacking.restack();
}

void CaptureScene::showToast(const QString& message, QScreen* screen, double seconds) {
    ToastHUD::shared().show(message, screen, seconds);
}

} // namespace markora
