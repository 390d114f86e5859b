#pragma once

#include "qwayland-wlr-layer-shell-unstable-v1.h"

#include <QtWaylandClient/private/qwaylandclientshellapi_p.h>

#include <QList>
#include <QPointer>

#include <memory>

namespace markora::platform::wayland {

class LayerSurface;
class XdgWmBase;

// Qt's shell integration for our windows: overlay panels and floating panels become layer
// surfaces in the overlay layer; settings, onboarding and dialogs become ordinary xdg
// toplevels through Qt's own xdg-shell integration, which also places their menus; menus and
// tooltips of layer surfaces are xdg popups the layer surface parents. Anything else gets no
// role and never shows: a wrong role is a fatal protocol error, a role-less surface is
// harmless. While a toplevel of ours is open the overlay
// panels leave the keyboard to it.
class LayerShellIntegration
    : public QtWaylandClient::QWaylandShellIntegrationTemplate<LayerShellIntegration>,
      public QtWayland::zwlr_layer_shell_v1 {
public:
    LayerShellIntegration();
    ~LayerShellIntegration() override;

    bool initialize(QtWaylandClient::QWaylandDisplay* display) override;
    QtWaylandClient::QWaylandShellSurface* createShellSurface(
        QtWaylandClient::QWaylandWindow* window) override;
    void* nativeResourceForWindow(const QByteArray& resource, QWindow* window) override;

private:
    void updateOverlayKeyboards();
    LayerSurface* layerSurfaceOf(const QWindow* window) const;

    std::unique_ptr<QtWaylandClient::QWaylandShellIntegration> m_xdgShell;
    std::unique_ptr<XdgWmBase> m_wmBase;
    QList<QPointer<LayerSurface>> m_layerSurfaces;
    int m_openToplevels = 0;
};

} // namespace markora::platform::wayland
