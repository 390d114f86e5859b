// LayerShellQt switches single windows to layer shell; every other window keeps Qt's own
// xdg-shell integration, so nothing is chosen for the whole application.
#include "platform/wayland/layershellqt/LayerShellWindows.h"
#include "platform/wayland/startup/LayerShellSetup.h"

#include <QGuiApplication>

namespace markora::platform::wayland {

void prepareLayerShell() {}

void finishLayerShellSetup() {
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    // Before any window of ours exists: each is given its role when its surface is made.
    qApp->installEventFilter(new LayerShellWindows(qApp));
}

} // namespace markora::platform::wayland
