#pragma once

#include <memory>

class QWindow;

namespace markora::platform {

// Floating layers, lowest first. Windows of one layer keep the order they were raised in.
enum class StackingLayer { overlay = 3, floating = 4, hud = 5 };

// Keeps our floating windows above every other application's windows, ordinary and full
// screen alike, and in layer order among themselves, also after the user raises another
// application. Our own windows that are not registered (dialogs, menus, the settings
// window) are kept above all layers, except those kept ordinary.
class WindowStacking {
public:
    virtual ~WindowStacking() = default;
    // On every desktop and out of the task bar. Call once the native window exists and
    // before the window is first shown.
    virtual void prepareFloatingWindow(QWindow& window) = 0;
    virtual void keepAbove(QWindow& window, StackingLayer layer) = 0;
    virtual void forget(QWindow& window) = 0;
    // An ordinary window of ours, such as the whiteboard: never raised here, so that other
    // applications may cover it; the floating layers still go above it.
    virtual void keepOrdinary(QWindow& window);
    // Puts the registered windows that are shown into their order, now.
    virtual void restack() = 0;
    // Gives one of our shown floating windows the keyboard, also when another window took
    // it after ours was withdrawn for a moment (as for a screen capture).
    virtual void giveKeyboardFocus(QWindow& window);
};

std::unique_ptr<WindowStacking> createX11WindowStacking();

} // namespace markora::platform
