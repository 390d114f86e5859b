/*
 * Keeps the decision about left presses in step with what it depends on. The constructor wires
 * every trigger (screen geometry changes, screens added later, our own top-level windows moving,
 * resizing, showing or hiding, and reserved-area changes) into refresh, mostly through a
 * zero-interval single-shot timer so a burst of changes costs one refresh. refresh builds a
 * snapshot of per-screen visible areas, our window frames, tool, Space and caption state,
 * publishes it to the event tap when the tap is installed, and then sets each panel's input region
 * from the latest capture mode. intercepts applies the same rule to a freshly built snapshot.
 */
#include "overlay/PressInterception.h"

#include "canvas/CanvasCursors.h"
#include "model/ToolController.h"
#include "overlay/OverlayEventTap.h"
#include "overlay/OverlayPanel.h"
#include "overlay/OverlayPanels.h"
#include "platform/PointerTap.h"
#include "platform/ReservedAreas.h"
#include "platform/WindowInputRegion.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace markora {
namespace {

// Converts a logical rectangle to device pixels using the origin and device pixel ratio of the
// screen under its centre; when no screen contains that centre the rectangle comes back unchanged.
QRect devicePixelsOf(const QRect& logical) {
    const QScreen* screen = QGuiApplication::screenAt(logical.center());
    if (!screen)
        return logical;
    return toDevicePixels(logical, screen->geometry().topLeft(), screen->devicePixelRatio());
}

} // namespace

PressInterception::PressInterception(OverlayPanels& panels, OverlayEventTap& eventTap,
                                     platform::PointerTap& pointerTap,
                                     platform::WindowInputRegion& inputRegion,
                                     platform::ReservedAreas& reservedAreas,
                                     ToolController& tools, State state)
    : m_panels(panels)
    , m_eventTap(eventTap)
    , m_pointerTap(pointerTap)
    , m_inputRegion(inputRegion)
    , m_reservedAreas(reservedAreas)
    , m_tools(tools)
    , m_state(std::move(state)) {
    // Windows that move, resize, show or hide in one turn of the event loop: one refresh.
    m_refreshLater.setSingleShot(true);
    // With a zero interval the timeout runs once control returns to the event loop, and each
    // start() in the meantime restarts the one pending timer, so many window events in one turn
    // yield a single refresh.
    m_refreshLater.setInterval(0);
    connect(&m_refreshLater, &QTimer::timeout, this, &PressInterception::refresh);
    // The handler may fire after this object is gone, so it holds a QPointer, and the deferred
    // call uses the object as context so Qt drops it on destruction. Changes while inactive are
    // ignored and m_reserved stays as it was.
    m_reservedAreas.setChangeHandler([self = QPointer<PressInterception>(this)] {
        if (self && self->m_state.isActive())
            QTimer::singleShot(0, self, &PressInterception::reservedAreasChanged);
    });
    // Only geometry changes are watched per screen; screens added later are connected through
    // screenAdded, and a removed screen's connections go with its QScreen object.
    const auto watchScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, &m_refreshLater,
                qOverload<>(&QTimer::start));
        connect(screen, &QScreen::geometryChanged, &m_refreshLater, qOverload<>(&QTimer::start));
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, watchScreen);
    // An application-wide filter is needed because the windows whose moves matter are our own
    // top-level widgets, not this object's children.
    qApp->installEventFilter(this);
}

// Clearing the handler keeps reservedAreas from calling into this object after it is destroyed.
PressInterception::~PressInterception() {
    qApp->removeEventFilter(this);
    m_reservedAreas.setChangeHandler(nullptr);
}

void PressInterception::setCapture(PointerCapture capture) {
    m_capture = capture;
    refresh();
}

// The reserved strips are read only here and cached in m_reserved, so ordinary refreshes reuse the
// cache instead of asking the display each time.
void PressInterception::reservedAreasChanged() {
    m_reserved = m_reservedAreas.reserved();
    refresh();
}

// The drag cursor and the tap snapshot are only prepared while the tap is installed; input regions
// are updated in either case, since they matter when the tap is not available.
void PressInterception::refresh() {
    if (m_eventTap.isInstalled()) {
        makeDragCursor(m_tools.tool());
        m_eventTap.publish(snapshot());
    }
    updateInputRegions();
}

// dragCursor is 0 when no cursor has been made for the tool, which is always so for Tool::cursor
// and for any tool before the tap was installed.
InterceptionSnapshot PressInterception::snapshot() const {
    InterceptionSnapshot s;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect visible =
            platform::visibleArea(screen->geometry(), screen->availableGeometry(), m_reserved);
        s.visibleAreas.push_back(
            toDevicePixels(visible, screen->geometry().topLeft(), screen->devicePixelRatio()));
    }
    for (const QRect& frame : ownWindowFrames())
        s.ownWindows.push_back(devicePixelsOf(frame));
    s.tool = m_tools.tool();
    s.spaceHeld = m_state.spaceHeld();
    s.captionEditing = m_panels.captionCanvas() != nullptr;
    const auto cursor = m_cursors.find(s.tool);
    s.dragCursor = cursor != m_cursors.end() ? cursor->second : 0;
    return s;
}

// The point is rounded to whole logical pixels, e.g. (10.6, 3.2) becomes (11, 3), then wrapped in
// a 1x1 rectangle so it converts through the same screen lookup as window frames.
bool PressInterception::intercepts(QPointF globalPoint) const {
    const QPoint point = globalPoint.toPoint();
    return interceptsPress(snapshot(), devicePixelsOf(QRect(point, QSize(1, 1))).topLeft());
}

// Made once per tool, when the tool is first used with the tap.
void PressInterception::makeDragCursor(Tool tool) {
    // Tool::cursor never gets a drag cursor; other tools are cached so makeCursor runs once per
    // tool.
    if (tool == Tool::cursor || m_cursors.contains(tool))
        return;
    m_cursors.emplace(tool, m_pointerTap.makeCursor(cursorForTool(tool)));
}

// Panels and input-transparent windows (such as toast bubbles) are left out; only windows that can
// receive a press count as ours.
std::vector<QRect> PressInterception::ownWindowFrames() const {
    std::vector<QRect> frames;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || m_panels.contains(widget) ||
            widget->windowFlags().testFlag(Qt::WindowTransparentForInput))
            continue;
        frames.push_back(widget->frameGeometry());
    }
    return frames;
}

void PressInterception::updateInputRegions() {
    // Our floating windows keep their presses: where a compositor stacks them by its own
    // rules (Wayland's layer surfaces), a panel taking every press could lie above them.
    std::vector<QRect> floating;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && !m_panels.contains(widget) &&
            widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
            !widget->windowFlags().testFlag(Qt::WindowTransparentForInput))
            floating.push_back(widget->frameGeometry());
    // A panel without a native window yet has nothing to set and is skipped until a later refresh.
    for (OverlayPanel* panel : m_panels.panels()) {
        QWindow* window = panel->windowHandle();
        if (!window)
            continue;
        // In any capture mode other than wholePanel the region stays empty.
        QRegion region;
        if (m_capture == PointerCapture::wholePanel) {
            region = QRegion(panel->rect());
            for (const QRect& frame : floating)
                region -= frame.translated(-panel->geometry().topLeft());
        }
        m_inputRegion.setInputRegion(*window, region);
    }
}

// Only top-level non-panel widgets count, and only while annotating is active; the event is never
// consumed.
bool PressInterception::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
         type == QEvent::Hide) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
        !m_panels.contains(static_cast<QWidget*>(watched)) && m_state.isActive())
        m_refreshLater.start();
    return false;
}

} // namespace markora
