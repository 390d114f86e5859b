#include "platform/WindowStacking.h"

#include <QWidget>
#include <QWindow>

namespace markora::platform {
namespace {

QWindow* windowOf(QWidget& widget) {
    widget.winId();
    return widget.windowHandle();
}

} // namespace

void WindowStacking::giveKeyboardFocus(QWindow& window) {
    window.requestActivate();
}

void WindowStacking::keepOrdinary(QWindow&) {}

void WindowStacking::prepareFloatingWidget(QWidget& widget) {
    if (QWindow* window = windowOf(widget))
        prepareFloatingWindow(*window);
}

void WindowStacking::keepAbove(QWidget& widget, StackingLayer layer) {
    if (QWindow* window = windowOf(widget))
        keepAbove(*window, layer);
}

void WindowStacking::forget(QWidget& widget) {
    if (QWindow* window = widget.windowHandle())
        forget(*window);
}

} // namespace markora::platform
