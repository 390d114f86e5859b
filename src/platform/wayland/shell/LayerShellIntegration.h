#pragma once

#include "qwayland-wlr-layer-shell-unstable-v1.h"

#include <QtWaylandClient/private/qwaylandclientshellapi_p.h>

namespace markora::platform::wayland {

// Qt's shell integration that gives every window of ours a layer surface instead of an
// xdg toplevel. Popups and tooltips get no role (and so never show): a popup of a layer
// surface needs xdg popups parented through the layer shell, and a role-less window is
// harmless where a wrong role is a fatal protocol error.
class LayerShellIntegration
    : public QtWaylandClient::QWaylandShellIntegrationTemplate<LayerShellIntegration>,
      public QtWayland::zwlr_layer_shell_v1 {
public:
    LayerShellIntegration();
    ~LayerShellIntegration() override;

    QtWaylandClient::QWaylandShellSurface* createShellSurface(
        QtWaylandClient::QWaylandWindow* window) override;
};

} // namespace markora::platform::wayland
