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
// A small surface that takes the keyboard from every other surface for as long as it is
// mapped (exclusive interactivity).
inline constexpr char grabsKeyboardProperty[] = "markoraGrabsKeyboard";

// Whether an overlay panel takes the keyboard on demand now: when its window accepts it and
// no ordinary window of ours (`ownWindowOpen`), which has the keyboard first, is open.
bool overlayTakesKeyboard(const QWindow& window, bool ownWindowOpen);

} // namespace markora::platform
