/*
 * Hands a widget's native window to the platform stacking interface. Preparing and keeping above
 * force that window into existence first; forgetting only looks at one that already exists.
 */
#include "panels/WidgetStacking.h"

#include <QWidget>
#include <QWindow>

namespace markora {
namespace {

QWindow* windowOf(QWidget& widget) {
    widget.winId();
    return widget.windowHandle();
}

} // namespace

void prepareFloatingWidget(platform::WindowStacking& stacking, QWidget& widget) {
    if (QWindow* window = windowOf(widget))
        stacking.prepareFloatingWindow(*window);
}

void keepWidgetAbove(platform::WindowStacking& stacking, QWidget& widget,
                     platform::StackingLayer layer) {
    if (QWindow* window = windowOf(widget))
        stacking.keepAbove(*window, layer);
}

// No winId() here: a widget that never got a native window has nothing to forget, so none is
// created just to drop it.
void forgetWidget(platform::WindowStacking& stacking, QWidget& widget) {
    if (QWindow* window = widget.windowHandle())
        stacking.forget(*window);
}

} // namespace markora
