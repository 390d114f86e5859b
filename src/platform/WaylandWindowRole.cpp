#include "platform/WaylandWindowRole.h"

namespace markora::platform {

WaylandWindowRole waylandWindowRole(const WaylandWindowTraits& window) {
    if (window.type == Qt::Popup || window.type == Qt::ToolTip) {
        const bool ofToplevel = window.parentRole == WaylandWindowRole::toplevel ||
                                window.parentRole == WaylandWindowRole::popup;
        if (ofToplevel)
            return WaylandWindowRole::popup;
        return window.parentRole == WaylandWindowRole::layerSurface ? WaylandWindowRole::layerPopup
                                                                    : WaylandWindowRole::hidden;
    }
    if (window.fillsOutput || (window.frameless && window.staysOnTop))
        return WaylandWindowRole::layerSurface;
    return WaylandWindowRole::toplevel;
}

} // namespace markora::platform
