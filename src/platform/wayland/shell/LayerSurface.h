#pragma once

#include "qwayland-wlr-layer-shell-unstable-v1.h"

#include <QtWaylandClient/private/qwaylandclientshellapi_p.h>

#include <QRect>
#include <QRegion>
#include <QSize>

#include <functional>

namespace markora::platform::wayland {

// A Qt window shown as a wlr layer surface in the overlay layer, on the output of its
// screen. Overlay panels ("fills its output") are anchored to every edge and ignore other
// surfaces' exclusive zones; they take the keyboard on demand while their window accepts it
// and no ordinary window of ours is open, and give it back otherwise. Any other window keeps
// its size, sits at its position within the output and never takes the keyboard.
class LayerSurface : public QtWaylandClient::QWaylandShellSurface,
                     public QtWayland::zwlr_layer_surface_v1 {
public:
    // `ownWindowOpen` tells whether an ordinary window of ours is open; it has the keyboard
    // first.
    LayerSurface(QtWayland::zwlr_layer_shell_v1& shell, QtWaylandClient::QWaylandWindow* window,
                 std::function<bool()> ownWindowOpen);
    ~LayerSurface() override;

    bool isExposed() const override { return m_configured; }
    bool handleExpose(const QRegion& region) override;
    void applyConfigure() override;
    void setWindowGeometry(const QRect& rect) override;
    bool requestActivate() override;
    // Sets the keyboard interactivity again from the window's wish and our open windows.
    void updateKeyboard();
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void zwlr_layer_surface_v1_configure(uint32_t serial, uint32_t width, uint32_t height) override;
    void zwlr_layer_surface_v1_closed() override;

private:
    void placeWithinOutput(const QRect& globalRect);

    std::function<bool()> m_ownWindowOpen;
    bool m_fillsOutput = false;
    uint32_t m_interactivity = keyboard_interactivity_none;
    bool m_configured = false;
    QSize m_pendingSize;
    QRegion m_pendingExpose;
};

} // namespace markora::platform::wayland
