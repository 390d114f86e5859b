/*
 * Backs a Qt window with a zwlr_layer_surface_v1 in the overlay layer, on the output of its
 * screen. The constructor reads the window's fills-output property to choose one of two modes. A
 * full-output panel is anchored to every edge, and its keyboard interactivity follows the window's
 * keyboard properties and whether a toplevel of ours is open. A sized surface is placed by top and
 * left margins within its output. The window stays unexposed until the first configure, and later
 * keyboard changes are committed only once configured.
 */
#include "platform/wayland/shell/LayerSurface.h"

#include "platform/LayerSurfaceHints.h"

#include <QDynamicPropertyChangeEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>
#include <wayland-client.h>

namespace markora::platform::wayland {
namespace {

wl_output* outputOf(QScreen* screen) {
    if (!screen)
        return nullptr;
    // A null screen, or a null output, leaves the choice of output to the compositor.
    return static_cast<wl_output*>(QGuiApplication::platformNativeInterface()
                                       ->nativeResourceForScreen("output", screen));
}

uint32_t wantedInteractivity(const QWindow& window, const std::function<bool()>& ownWindowOpen) {
    // An empty callback counts as no toplevel open; the none case ends at
    // keyboard_interactivity_none.
    switch (overlayKeyboard(window, ownWindowOpen && ownWindowOpen())) {
    case OverlayKeyboard::held:
        return QtWayland::zwlr_layer_surface_v1::keyboard_interactivity_exclusive;
    case OverlayKeyboard::onDemand:
        return QtWayland::zwlr_layer_surface_v1::keyboard_interactivity_on_demand;
    case OverlayKeyboard::none:
        break;
    }
    return QtWayland::zwlr_layer_surface_v1::keyboard_interactivity_none;
}

} // namespace

LayerSurface::LayerSurface(QtWayland::zwlr_layer_shell_v1& shell,
                           QtWaylandClient::QWaylandWindow* window,
                           std::function<bool()> ownWindowOpen)
    : QWaylandShellSurface(window)
    , m_ownWindowOpen(std::move(ownWindowOpen)) {
    QWindow* qtWindow = platformWindow()->window();
    // Read only here, so a later change of the property does not switch the mode.
    m_fillsOutput = qtWindow->property(platform::fillsOutputProperty).toBool();
    init(shell.get_layer_surface(wlSurface(), outputOf(qtWindow->screen()),
                                 QtWayland::zwlr_layer_shell_v1::layer_overlay,
                                 QStringLiteral("markora")));
    if (m_fillsOutput) {
        set_anchor(anchor_top | anchor_bottom | anchor_left | anchor_right);
        // Other surfaces' exclusive zones (panels, docks) do not shrink the overlay.
        set_exclusive_zone(-1);
        // A size of 0 with opposite edges anchored lets the compositor pick the size, which its
        // configure then reports.
        set_size(0, 0);
        // Cached so updateKeyboard sends only real changes.
        m_interactivity = wantedInteractivity(*qtWindow, m_ownWindowOpen);
        set_keyboard_interactivity(m_interactivity);
        // The filter watches this window's dynamic property changes for the keyboard properties.
        qtWindow->installEventFilter(this);
    } else {
        // A sized surface takes the keyboard exclusively only when its window asks to grab it, and
        // it never uses on-demand.
        set_keyboard_interactivity(qtWindow->property(platform::grabsKeyboardProperty).toBool()
                                       ? keyboard_interactivity_exclusive
                                       : keyboard_interactivity_none);
        placeWithinOutput(qtWindow->geometry());
    }
}

LayerSurface::~LayerSurface() {
    // The filter was installed only in full-output mode.
    if (m_fillsOutput)
        platformWindow()->window()->removeEventFilter(this);
    destroy();
}

bool LayerSurface::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::DynamicPropertyChange)
        return false;
    const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
    // Both properties feed the wish; the event is never consumed.
    if (name == platform::takesKeyboardProperty || name == platform::grabsKeyboardProperty)
        updateKeyboard();
    return false;
}

void LayerSurface::updateKeyboard() {
    // Sized surfaces keep the interactivity set at construction.
    if (!m_fillsOutput)
        return;
    const uint32_t wanted = wantedInteractivity(*platformWindow()->window(), m_ownWindowOpen);
    if (wanted == m_interactivity)
        return;
    m_interactivity = wanted;
    set_keyboard_interactivity(wanted);
    // Layer state applies with the next commit; one without a new buffer keeps the picture.
    if (m_configured)
        wl_surface_commit(wlSurface());
}

void LayerSurface::placeWithinOutput(const QRect& globalRect) {
    QScreen* screen = platformWindow()->window()->screen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    set_anchor(anchor_top | anchor_left);
    // Anchored top-left, the margins place the surface within its output: a window at global
    // (2020, 150) on a screen whose top-left is (1920, 0) gets a top margin of 150 and a left
    // margin of 100.
    set_margin(globalRect.top() - origin.y(), 0, 0, globalRect.left() - origin.x());
    // A zero width or height is raised to 1, because 0 would ask the compositor for a size that
    // these anchors do not allow.
    set_size(static_cast<uint32_t>(qMax(1, globalRect.width())),
             static_cast<uint32_t>(qMax(1, globalRect.height())));
}

void LayerSurface::setWindowGeometry(const QRect& rect) {
    // Full-output panels take their size from the compositor, and an unconfigured surface was
    // already placed by the constructor.
    if (m_fillsOutput || !m_configured)
        return;
    // Keeps the window's global position and takes only the new size from Qt.
    QRect global = platformWindow()->window()->geometry();
    global.setSize(rect.size());
    placeWithinOutput(global);
}

bool LayerSurface::requestActivate() {
    // The compositor hands the keyboard to an on-demand surface when it is clicked; asking
    // for it here is all a layer surface can do.
    return m_fillsOutput;
}

bool LayerSurface::handleExpose(const QRegion& region) {
    // Nothing may be drawn before the first configure: keep the region for it.
    if (!m_configured && !region.isEmpty()) {
        m_pendingExpose = region;
        return true;
    }
    return false;
}

void LayerSurface::applyConfigure() {
    // An empty pending size leaves the window as it is.
    if (m_pendingSize.isValid() && !m_pendingSize.isEmpty())
        resizeFromApplyConfigure(m_pendingSize);
}

void LayerSurface::zwlr_layer_surface_v1_configure(uint32_t serial, uint32_t width,
                                                   uint32_t height) {
    ack_configure(serial);
    const QSize requested = platformWindow()->window()->geometry().size();
    // An axis given as 0 is left to us, so the window's own size fills it in: a configure of 0×300
    // on a 400×200 window yields 400×300.
    m_pendingSize = QSize(width ? int(width) : requested.width(),
                          height ? int(height) : requested.height());
    if (!m_configured) {
        m_configured = true;
        applyConfigure();
        // The first expose covers the stored region or, when none came, the whole configured size.
        QRegion expose = m_pendingExpose.isEmpty() ? QRegion(QRect(QPoint(), m_pendingSize))
                                                   : m_pendingExpose;
        m_pendingExpose = QRegion();
        QWindowSystemInterface::handleExposeEvent(platformWindow()->window(), expose);
    } else {
        // Later configures reach the window through Qt's deferred resize.
        applyConfigureWhenPossible();
    }
}

void LayerSurface::zwlr_layer_surface_v1_closed() {
    // The compositor took the surface away (its output went): the window goes with it.
    platformWindow()->window()->close();
}

} // namespace markora::platform::wayland
