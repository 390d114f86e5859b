/*
 * Opens and closes the whiteboard window, switching annotating off while it is open and back on
 * afterwards. open records whether annotating was active and switches it off. It creates the
 * window controller on first use, then shows the window with the toolbar panel. The controller's
 * onHide runs didHide, which restores annotating in cursor mode or hides the panel. An observer
 * hides the whiteboard when the overlay is about to activate.
 */
#include "whiteboard/Whiteboard.h"

#include "annotating/AnnotatingSwitch.h"
#include "canvas/CanvasView.h"
#include "desktop/TaskbarPresence.h"
#include "platform/WindowStacking.h"
#include "shared/NotificationNames.h"
#include "toolbar/ToolbarPanelController.h"
#include "whiteboard/WhiteboardWindowController.h"

#include <QWidget>
#include <QWindow>

namespace markora {

Whiteboard::Whiteboard(Services services)
    : m_services(std::move(services))
    , m_overlayObserver(m_services.center, notifications::overlayWillActivate, nullptr,
                        [this](const Notification&) {
                            if (m_controller && m_controller->isVisible())
                                m_controller->hide();
                        }) {}

Whiteboard::~Whiteboard() {
    // A window closed on the way out must not bring annotating back.
    if (m_controller)
        m_controller->onHide = nullptr;
}

void Whiteboard::toggle() {
    if (m_controller && m_controller->isVisible()) {
        m_controller->hide();
        return;
    }
    open();
}

void Whiteboard::open() {
    // Recorded on every open, so didHide restores what was on just before this opening.
    m_annotatingWasOn = m_services.annotating.isActive();
    if (m_annotatingWasOn)
        m_services.annotating.toggle();
    if (!m_controller) {
        m_controller = std::make_unique<WhiteboardWindowController>(
            m_services.tools, m_services.center, m_services.editorFactory);
        m_controller->canvas()->setCapsLockReader(m_services.capsLock);
        m_controller->onHide = [this] { didHide(); };
        QWidget* window = m_controller->window();
        window->addActions(m_services.applicationActions);
        // winId forces a native window, so windowHandle is not null for keepOrdinary.
        window->winId();
        m_services.stacking.keepOrdinary(*window->windowHandle());
        m_services.taskbar.manage(window);
    }
    m_controller->showWhiteboard();
    m_services.toolbar.showPanel();
    m_services.stacking.restack();
    m_services.toolbar.setWhiteboardOpen(true);
}

void Whiteboard::didHide() {
    m_services.toolbar.setWhiteboardOpen(false);
    if (m_annotatingWasOn) {
        // Started only if it is still off, so annotating the user turned on meanwhile is not
        // toggled again.
        if (!m_services.annotating.isActive())
            m_services.annotating.startInCursorMode();
    } else {
        m_services.toolbar.hidePanel();
    }
    // Cleared so that a later hide without an open restores nothing.
    m_annotatingWasOn = false;
}

bool Whiteboard::isKey() const {
    return m_controller && m_controller->isKeyWindow();
}

CanvasView* Whiteboard::canvas() const {
    return m_controller ? m_controller->canvas() : nullptr;
}

std::optional<QImage> Whiteboard::render() const {
    // Gives nullopt before the whiteboard has ever been opened.
    return m_controller ? m_controller->render() : std::nullopt;
}

} // namespace markora
