#pragma once

#include "qwayland-wlr-layer-shell-unstable-v1.h"

#include <QtWaylandClient/private/qwaylandclientshellapi_p.h>

#include <QList>
#include <QPointer>

#include <memory>

namespace markora::platform::wayland {

class LayerSurface;

// Qt's shell integration for our windows: overlay panels and floating panels become layer
// surfaces in the overlay layer; settings, onboarding and dialogs become ordinary xdg
// toplevels through Qt's own xdg-shell integration, which also places their menus. Menus and
// tooltips of layer surfaces get no role and never show: a wrong role is a fatal protocol
// error, a role-less surface is harmless. While a toplevel of ours is open the overlay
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

    std::unique_ptr<QtWaylandClient::QWaylandShellIntegration> m_xdgShell;
    QList<QPointer<LayerSurface>> m_layerSurfaces;
    int m_openToplevels = 0;
};

} // namespace markora::platform::wayland
