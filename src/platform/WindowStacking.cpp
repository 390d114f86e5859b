/*
 * Default behaviour: focus through a plain activation request, and nothing done to keep a window
 * ordinary.
 */
#include "platform/WindowStacking.h"

#include <QWindow>

namespace markora::platform {
void WindowStacking::giveKeyboardFocus(QWindow& window) {
    window.requestActivate();
}

void WindowStacking::keepOrdinary(QWindow&) {}

} // namespace markora::platform
