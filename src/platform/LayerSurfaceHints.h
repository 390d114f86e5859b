#pragma once

class QWindow;

namespace markora::platform {

// What an overlay panel's QWindow tells the layer-shell integration through dynamic
// properties (other sessions ignore them).

// Cover the window's whole output with it.
inline constexpr char fillsOutputProperty[] = "markoraFillsOutput";
// Whether it accepts the keyboard (missing: it does). A layer surface that stops accepting it
// gives the keyboard back to the window the compositor focused before.
inline constexpr char takesKeyboardProperty[] = "markoraTakesKeyboard";
// It takes the keyboard from every other surface and keeps it (exclusive interactivity): a
// small surface for as long as it is mapped, an overlay panel as described below.
inline constexpr char grabsKeyboardProperty[] = "markoraGrabsKeyboard";

// An overlay panel holds the keyboard when its window has `grabsKeyboardProperty` too: while
// presses pass through it to other windows, which a compositor would otherwise give the
// keyboard to with the press, so that it still hears the release of the key letting them pass.

enum class OverlayKeyboard {
    none,     // the window the compositor focused keeps the keyboard
    onDemand, // the panel gets it when pressed (or at once, where the compositor does so)
    held,     // the panel keeps it whatever is pressed
};

// How an overlay panel takes the keyboard now: as its window wishes, unless an ordinary
// window of ours (`ownWindowOpen`), which has the keyboard first, is open.
OverlayKeyboard overlayKeyboard(const QWindow& window, bool ownWindowOpen);

} // namespace markora::platform
