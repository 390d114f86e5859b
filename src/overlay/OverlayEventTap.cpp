#include "overlay/OverlayEventTap.h"

#include "canvas/CanvasView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace markora {

void OverlayEventTap::install(bool trusted) {
    if (m_isInstalled || !trusted)
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_isInstalled = true;
}

void OverlayEventTap::uninstall() {
    if (!m_isInstalled)
        return;
    QCoreApplication::instance()->removeEventFilter(this);
    m_isInstalled = false;
}

bool OverlayEventTap::anyMarkInProgress() const {
    const auto& canvases = m_delegate->canvases();
    return std::any_of(canvases.begin(), canvases.end(),
                       [](const CanvasView* c) { return c->hasMarkInProgress(); });
}

bool OverlayEventTap::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    if (!m_delegate || !watched->isWidgetType())
        return false;
    const auto* widget = static_cast<QWidget*>(watched);
    if (!m_delegate->isOverlayWindow(widget->window()))
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF point = mouse->globalPosition();
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (mouse->button() != Qt::LeftButton || !m_delegate->shouldIntercept(point))
            return false;
        // A double click's second press arrives twice; only the press starts a mark.
        if (type == QEvent::MouseButtonPress)
            m_delegate->tapMouseDown(point);
        return true;
    case QEvent::MouseMove:
        if (!(mouse->buttons() & Qt::LeftButton) || !anyMarkInProgress())
            return false;
        m_delegate->tapMouseDragged(mouse->modifiers(), point);
        return true;
    case QEvent::MouseButtonRelease:
        if (mouse->button() != Qt::LeftButton || !anyMarkInProgress())
            return false;
        for (CanvasView* canvas : m_delegate->canvases())
            if (canvas->hasMarkInProgress())
                canvas->pointerUp(mouse->modifiers());
        return true;
    default:
        return false;
    }
}

} // namespace markora
