/*
 * Builds a frameless stay-on-top tool window whose flags and attributes keep it from taking focus
 * or activating the application; orderFrontRegardless and orderOut wrap show-and-raise and hide,
 * and each move is forwarded to onMoved when set.
 */
#include "panels/NonKeyToolbarPanel.h"

namespace markora {

NonKeyToolbarPanel::NonKeyToolbarPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
}

void NonKeyToolbarPanel::orderFrontRegardless() {
    show();
    raise();
}

void NonKeyToolbarPanel::orderOut() {
    hide();
}

void NonKeyToolbarPanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (onMoved)
        onMoved();
}

} // namespace markora
