#pragma once

#include "qwayland-wlr-layer-shell-unstable-v1.h"

#include <QtWaylandClient/private/qwaylandclientshellapi_p.h>

#include <QRect>
#include <QRegion>
#include <QSize>

namespace markora::platform::wayland {

// A Qt window shown as a wlr layer surface in the overlay layer, on the output of its
// screen. Overlay panels ("fills its output") are anchored to every edge, ignore other
// surfaces' exclusive zones and take the keyboard on demand; any other window keeps its
// size, sits at its position within the output and never takes the keyboard.
class LayerSurface : public QtWaylandClient::QWaylandShellSurface,
                     public QtWayland::zwlr_layer_surface_v1 {
public:
    LayerSurface(QtWayland::zwlr_layer_shell_v1& shell, QtWaylandClient::QWaylandWindow* window);
    ~LayerSurface() override;

    bool isExposed() const override { return m_configured; }
    bool handleExpose(const QRegion& region) override;
    void applyConfigure() override;
    void setWindowGeometry(const QRect& rect) override;
    bool requestActivate() override;

protected:
    void zwlr_layer_surface_v1_configure(uint32_t serial, uint32_t width, uint32_t height) override;
    void zwlr_layer_surface_v1_closed() override;

private:
    void placeWithinOutput(const QRect& globalRect);

    bool m_fillsOutput = false;
    bool m_configured = false;
    QSize m_pendingSize;
    QRegion m_pendingExpose;
};

} // namespace markora::platform::wayland
