// Our own shell integration is a Qt plug-in linked into the application, chosen for every
// window through Qt's shell-integration variable.
#include "platform/wayland/startup/LayerShellSetup.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtPlugin>
#include <qpa/qplatformnativeinterface.h>

Q_IMPORT_PLUGIN(LayerShellIntegrationPlugin)

namespace markora::platform::wayland {

void prepareLayerShell() {
    qputenv("QT_WAYLAND_SHELL_INTEGRATION", "markora-layer-shell");
}

void finishLayerShellSetup() {
    // Qt reads the shell-integration variable when it first needs the integration; asking
    // the platform for any resource of a window makes that happen now, before the variable
    // goes, so that programs we start do not inherit it.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        QWindow unshown;
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow(
            "markora-shell-integration", &unshown);
    }
    qunsetenv("QT_WAYLAND_SHELL_INTEGRATION");
}

} // namespace markora::platform::wayland
