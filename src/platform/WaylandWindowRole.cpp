/*
 * Decides a window's Wayland role from its traits. The QWindow overload gathers those traits and
 * first resolves the transient parent's role, recursing up the parent chain.
 */
#include "platform/WaylandWindowRole.h"

#include "platform/LayerSurfaceHints.h"

#include <QVariant>
#include <QWindow>

namespace markora::platform {

WaylandWindowRole waylandWindowRole(const WaylandWindowTraits& window) {
    if (window.type == Qt::Popup || window.type == Qt::ToolTip) {
        // A popup's parent counts like a toplevel here, so a submenu of a toplevel's menu is again
        // a popup.
        const bool ofToplevel = window.parentRole == WaylandWindowRole::toplevel ||
                                window.parentRole == WaylandWindowRole::popup;
        if (ofToplevel)
            return WaylandWindowRole::popup;
        // Any other parent, or none, leaves it hidden; this includes a menu of a layer popup.
        return window.parentRole == WaylandWindowRole::layerSurface ? WaylandWindowRole::layerPopup
                                                                    : WaylandWindowRole::hidden;
    }
    // Frameless alone or stays-on-top alone stays a toplevel; both together are needed, unless the
    // window fills its output.
    if (window.fillsOutput || (window.frameless && window.staysOnTop))
        return WaylandWindowRole::layerSurface;
    return WaylandWindowRole::toplevel;
}

WaylandWindowRole waylandWindowRole(const QWindow& window) {
    WaylandWindowTraits traits;
    traits.type = window.type();
    traits.frameless = window.flags().testFlag(Qt::FramelessWindowHint);
    traits.staysOnTop = window.flags().testFlag(Qt::WindowStaysOnTopHint);
    traits.fillsOutput = window.property(fillsOutputProperty).toBool();
    if (const QWindow* parent = window.transientParent())
        traits.parentRole = waylandWindowRole(*parent);
    return waylandWindowRole(traits);
}

} // namespace markora::platform
