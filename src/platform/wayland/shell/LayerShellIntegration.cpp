#include "platform/wayland/shell/LayerShellIntegration.h"

#include "platform/wayland/shell/LayerSurface.h"

#include <QWindow>
#include <qpa/qplatformwindow.h>

namespace markora::platform::wayland {

// Version 4 brings on-demand keyboard interactivity.
LayerShellIntegration::LayerShellIntegration()
    : QWaylandShellIntegrationTemplate<LayerShellIntegration>(4) {}

LayerShellIntegration::~LayerShellIntegration() {
    if (object())
        zwlr_layer_shell_v1_destroy(object());
}

QtWaylandClient::QWaylandShellSurface* LayerShellIntegration::createShellSurface(
    QtWaylandClient::QWaylandWindow* window) {
    // The base class is the public way from Qt's window object to the QWindow.
    QtWaylandClient::QWaylandShellSurface probe(window);
    const Qt::WindowType type = probe.platformWindow()->window()->type();
    if (type == Qt::Popup || type == Qt::ToolTip)
        return nullptr;
    return new LayerSurface(*this, window);
}

} // namespace markora::platform::wayland
