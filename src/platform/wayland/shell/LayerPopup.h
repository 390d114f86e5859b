#pragma once

#include "qwayland-xdg-shell.h"

#include <QtWaylandClient/QWaylandClientExtensionTemplate>
#include <QtWaylandClient/private/qwaylandclientshellapi_p.h>

#include <QRegion>
#include <QSize>

namespace markora::platform::wayland {

class LayerSurface;

// Our own binding of xdg_wm_base, for popups of layer surfaces: Qt's xdg-shell integration
// only parents popups to its own toplevels.
class XdgWmBase : public QWaylandClientExtensionTemplate<XdgWmBase>, public QtWayland::xdg_wm_base {
public:
    XdgWmBase();
    ~XdgWmBase() override;

protected:
    void xdg_wm_base_ping(uint32_t serial) override { pong(serial); }
};

// A menu or tooltip of a layer surface: an xdg popup without a parent of its own, given the
// layer surface as its parent, placed by the compositor at the point Qt asked for and kept
// on screen. It takes no grab (that needs the seat's last serial, which Qt keeps private):
// Qt closes it on a press in our own windows, the compositor when the parent goes.
class LayerPopup : public QtWaylandClient::QWaylandShellSurface,
                   public QtWayland::xdg_surface,
                   public QtWayland::xdg_popup {
public:
    LayerPopup(XdgWmBase& wmBase, LayerSurface& parent, QtWaylandClient::QWaylandWindow* window);
    ~LayerPopup() override;

    bool isExposed() const override { return m_configured; }
    bool handleExpose(const QRegion& region) override;
    void applyConfigure() override;

protected:
    void xdg_surface_configure(uint32_t serial) override;
    void xdg_popup_configure(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void xdg_popup_popup_done() override;

private:
    bool m_configured = false;
    QSize m_pendingSize;
    QRegion m_pendingExpose;
};

} // namespace markora::platform::wayland
