/*
 * Moves the keyboard between the overlay's first panel and the window under the pointer, as a
 * FocusAction from the interaction decision asks. It also tracks Qt's focus window, so that a
 * window that loses the keyboard is reported through onWindowResignedKey. Giving the first panel
 * the keyboard goes through Qt's activation and then the foreign-window service, and it clears the
 * flag that hiding the panels sets. Focus changes and self-activation end with a restack, so the
 * floating windows keep their order.
 */
#include "overlay/OverlayFocus.h"

#include "canvas/CanvasView.h"
#include "overlay/OverlayPanel.h"
#include "overlay/OverlayPanels.h"
#include "platform/ForeignWindows.h"
#include "platform/WindowStacking.h"

#include <QApplication>
#include <QScreen>
#include <QCursor>
#include <QWindow>

#include <algorithm>

namespace markora {

OverlayFocus::OverlayFocus(const OverlayPanels& panels, platform::ForeignWindows& foreignWindows,
                           platform::WindowStacking& stacking)
    : m_panels(panels)
    , m_foreignWindows(foreignWindows)
    , m_stacking(stacking) {
    // The previous window is held in a QPointer, so one destroyed since then comes back as null
    // and is not reported. The report runs before the restack.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        QWindow* before = m_focusWindow;
        m_focusWindow = now;
        if (before && before != now && onWindowResignedKey)
            onWindowResignedKey(before);
        m_stacking.restack();
    });
}

void OverlayFocus::focusFirstPanel() {
    // Once asked for the keyboard again, the panels count as key by Qt's focus alone.
    m_keyLostByHiding = false;
    // front() needs at least one panel; both callers return early when the panels are empty.
    OverlayPanel* first = m_panels.panels().front();
    first->raise();
    first->activateWindow();
    if (QWindow* window = first->windowHandle())
        m_foreignWindows.takeFocus(*window);
}

void OverlayFocus::apply(FocusAction action, CanvasView* captionCanvas) {
    if (m_panels.isEmpty())
        return;
    switch (action) {
    case FocusAction::none:
        return;
    case FocusAction::focusCaption: {
        focusFirstPanel();
        const QWidget* focus = QApplication::focusWidget();
        const bool captionHasFocus = focus && captionCanvas && captionCanvas->captionEditor() &&
                                     captionCanvas->captionEditor()->isAncestorOf(focus);
        // A caption editor that already holds focus after activation keeps it; otherwise the first
        // canvas takes it, whichever canvas carries the caption.
        if (!captionHasFocus)
            m_panels.canvases().front()->setFocus(Qt::OtherFocusReason);
        return;
    }
    case FocusAction::focusFirstCanvas:
        activateSelf();
        return;
    case FocusAction::activateAppUnderPointer:
        if (const auto target = m_foreignWindows.windowAt(QCursor::pos()))
            m_foreignWindows.activate(*target);
        return;
    }
}

void OverlayFocus::activateSelf() {
    // A hidden first panel gets neither focus nor a restack, so activating does not bring back
    // withdrawn or suspended panels.
    if (m_panels.isEmpty() || !m_panels.panels().front()->isVisible())
        return;
    focusFirstPanel();
    m_panels.canvases().front()->setFocus(Qt::OtherFocusReason);
    m_stacking.restack();
}

bool OverlayFocus::isPanelWindow(const QWindow* window) const {
    const auto& panels = m_panels.panels();
    return window && std::any_of(panels.begin(), panels.end(), [window](const OverlayPanel* p) {
               return p->windowHandle() == window;
           });
}

bool OverlayFocus::isOverlayKey() const {
    return !m_keyLostByHiding && isPanelWindow(QGuiApplication::focusWindow());
}

} // namespace markora
