/*
 * Gives menus and tooltips of layer surfaces an xdg popup role. The constructor places a one-pixel
 * anchor at the point Qt chose, relative to the parent layer surface, and creates an xdg_surface
 * and an xdg_popup with no xdg parent. It then hands the popup to the layer surface, which becomes
 * its parent. Until the first xdg_surface configure the window counts as unexposed and Qt's
 * exposes are kept; that configure applies the size from xdg_popup_configure and sends the kept
 * expose.
 */
#include "platform/wayland/shell/LayerPopup.h"

#include "platform/wayland/shell/LayerSurface.h"

#include <QWindow>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

namespace markora::platform::wayland {

XdgWmBase::XdgWmBase()
    : QWaylandClientExtensionTemplate<XdgWmBase>(1) {
    initialize();
}

// Destroys the wm_base object only when it was bound.
XdgWmBase::~XdgWmBase() {
    if (isInitialized())
        destroy();
}

LayerPopup::LayerPopup(XdgWmBase& wmBase, LayerSurface& parent,
                       QtWaylandClient::QWaylandWindow* window)
    : QWaylandShellSurface(window) {
    QWindow* qtWindow = platformWindow()->window();
    const QRect parentGeometry = parent.platformWindow()->window()->geometry();
    const QRect geometry = qtWindow->geometry();

    QtWayland::xdg_positioner positioner(wmBase.create_positioner());
    // A positioner rejects a width or height below 1, so an unsized window is sent as at least
    // 1×1.
    positioner.set_size(qMax(1, geometry.width()), qMax(1, geometry.height()));
    // Qt chose the menu's place in global coordinates; the anchor is that point within the
    // parent, and the compositor slides or flips the menu to keep it on its output.
    const QPoint at = geometry.topLeft() - parentGeometry.topLeft();
    // For example, a menu at global (500, 300) over a parent whose top-left is (0, 200) gets the
    // anchor rectangle (500, 100, 1, 1).
    positioner.set_anchor_rect(at.x(), at.y(), 1, 1);
    positioner.set_anchor(QtWayland::xdg_positioner::anchor_top_left);
    // With a top-left anchor and bottom-right gravity, the menu's top-left sits on the chosen
    // point unless a constraint adjustment moves it.
    positioner.set_gravity(QtWayland::xdg_positioner::gravity_bottom_right);
    positioner.set_constraint_adjustment(QtWayland::xdg_positioner::constraint_adjustment_slide_x |
                                         QtWayland::xdg_positioner::constraint_adjustment_slide_y |
                                         QtWayland::xdg_positioner::constraint_adjustment_flip_x |
                                         QtWayland::xdg_positioner::constraint_adjustment_flip_y);
    // The popup is made from the xdg_surface, so the xdg_surface comes first.
    xdg_surface::init(wmBase.get_xdg_surface(wlSurface()));
    xdg_popup::init(get_popup(nullptr, positioner.object()));
    // The layer surface must adopt the popup before the popup's first commit.
    parent.get_popup(xdg_popup::object());
    // The positioner only served as a template for get_popup, so it can go now.
    positioner.destroy();
}

// The role object goes before its xdg_surface.
LayerPopup::~LayerPopup() {
    xdg_popup::destroy();
    xdg_surface::destroy();
}

bool LayerPopup::handleExpose(const QRegion& region) {
    // Returning true tells Qt this expose is taken care of here.
    if (!m_configured && !region.isEmpty()) {
        m_pendingExpose = region;
        return true;
    }
    return false;
}

void LayerPopup::applyConfigure() {
    if (m_pendingSize.isValid() && !m_pendingSize.isEmpty())
        resizeFromApplyConfigure(m_pendingSize);
}

void LayerPopup::xdg_popup_configure(int32_t, int32_t, int32_t width, int32_t height) {
    // Only the size is kept; the position the compositor chose is not used.
    m_pendingSize = QSize(width, height);
}

void LayerPopup::xdg_surface_configure(uint32_t serial) {
    ack_configure(serial);
    if (!m_configured) {
        m_configured = true;
        applyConfigure();
        // When no popup configure gave a size, the window's own size is used.
        const QSize size = m_pendingSize.isEmpty() ? platformWindow()->window()->geometry().size()
                                                   : m_pendingSize;
        QRegion expose = m_pendingExpose.isEmpty() ? QRegion(QRect(QPoint(), size))
                                                   : m_pendingExpose;
        m_pendingExpose = QRegion();
        QWindowSystemInterface::handleExposeEvent(platformWindow()->window(), expose);
    } else {
        // Later configures reach the window through Qt's deferred resize.
        applyConfigureWhenPossible();
    }
}

void LayerPopup::xdg_popup_popup_done() {
    platformWindow()->window()->close();
}

} // namespace markora::platform::wayland
