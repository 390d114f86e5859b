/*
 * Connects the platform pointer tap to the overlay's canvases. install starts the tap only when
 * the trusted flag is set, publish hands it a fresh SnapshotPressRule only when the snapshot
 * changes, and deliver turns each tapped event from device pixels into Qt's global coordinates
 * before passing presses and drags to the delegate and releases to the canvases following the
 * pointer.
 */
#include "overlay/OverlayEventTap.h"

#include "canvas/CanvasView.h"

#include <QGuiApplication>
#include <QScreen>

namespace markora {

void OverlayEventTap::install(bool trusted) {
    if (isInstalled() || !trusted)
        return;
    // A fresh tap hears of the state anew.
    m_published.reset();
    m_tap.install([this](const platform::TappedEvent& event) { deliver(event); });
}

void OverlayEventTap::uninstall() {
    m_tap.uninstall();
}

void OverlayEventTap::publish(const InterceptionSnapshot& snapshot) {
    // An unchanged snapshot is not sent again.
    if (m_published == snapshot)
        return;
    m_published = snapshot;
    m_tap.publish(std::make_shared<const SnapshotPressRule>(snapshot));
}

QPointF OverlayEventTap::toGlobal(QPoint device) {
    // The first screen whose pixel rectangle holds the point wins; a point on no screen is
    // returned unconverted.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const QRect native = toDevicePixels(logical, logical.topLeft(), screen->devicePixelRatio());
        if (native.contains(device))
            return fromDevicePixels(device, logical.topLeft(), screen->devicePixelRatio());
    }
    return QPointF(device);
}

void OverlayEventTap::deliver(const platform::TappedEvent& event) {
    // Without a delegate every event is dropped.
    if (!m_delegate)
        return;
    using Kind = platform::TappedEvent::Kind;
    switch (event.kind) {
    case Kind::press: {
        StylusPress stylus;
        // The last pressure sample is the one at the moment of the press.
        if (!event.pressures.empty())
            stylus.pressure = event.pressures.back();
        stylus.eraserEnd = event.eraserEnd;
        m_delegate->tapMouseDown(toGlobal(event.rootPoint), stylus);
        return;
    }
    case Kind::drag: {
        // Drags matter only while a canvas follows the pointer; others are dropped.
        if (std::none_of(m_delegate->canvases().begin(), m_delegate->canvases().end(),
                         [](const CanvasView* c) { return c->followsPointer(); }))
            return;
        // An event without a path still carries its own point, sent as a path of one.
        if (event.path.empty()) {
            const QPointF point = toGlobal(event.rootPoint);
            m_delegate->tapMouseDragged(event.modifiers, std::span(&point, 1), event.pressures);
            return;
        }
        std::vector<QPointF> points;
        points.reserve(event.path.size());
        for (const QPoint& point : event.path)
            points.push_back(toGlobal(point));
        m_delegate->tapMouseDragged(event.modifiers, points, event.pressures);
        return;
    }
    case Kind::release:
        releaseMarks(event.modifiers);
        return;
    case Kind::letGo:
        // The tap gave the pointer back; whatever was drawn so far is kept.
        releaseMarks({});
        return;
    }
}

void OverlayEventTap::releaseMarks(Qt::KeyboardModifiers modifiers) {
    // Only canvases following the pointer get pointerUp; others are left as they are.
    for (CanvasView* canvas : m_delegate->canvases())
        if (canvas->followsPointer())
            canvas->pointerUp(modifiers);
}

} // namespace markora
