#include "platform/wayland/shell/LayerShellIntegration.h"

#include <QtWaylandClient/private/qwaylandclientshellapi_p.h>

namespace markora::platform::wayland {

// Chosen with QT_WAYLAND_SHELL_INTEGRATION=markora-layer-shell; linked into the
// application, never installed as a loadable plug-in.
class LayerShellIntegrationPlugin : public QtWaylandClient::QWaylandShellIntegrationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QWaylandShellIntegrationFactoryInterface_iid FILE
                      "LayerShellIntegrationPlugin.json")
public:
    QtWaylandClient::QWaylandShellIntegration* create(const QString&, const QStringList&) override {
        return new LayerShellIntegration;
    }
};

} // namespace markora::platform::wayland

#include "LayerShellIntegrationPlugin.moc"
