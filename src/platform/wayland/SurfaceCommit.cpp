/*
 * Commits a window's wl_surface, fetched through Qt's native interface, so pending protocol state
 * applies without drawing a new frame.
 */
#include "platform/wayland/SurfaceCommit.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

namespace markora::platform::wayland {

void commitSurfaceState(QWindow& window) {
    if (!window.isExposed())
        return;
    // A null surface from the native interface means there is nothing to commit.
    if (auto* surface = static_cast<wl_surface*>(
            QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface",
                                                                                &window)))
        wl_surface_commit(surface);
}

} // namespace markora::platform::wayland
