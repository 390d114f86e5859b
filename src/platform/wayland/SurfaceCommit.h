#pragma once

class QWindow;

namespace markora::platform::wayland {

// Applies surface state Qt or a library sent without a commit (an input region, layer-shell
// state) now, with a commit without a new buffer, which keeps the picture. Qt 6.7 and later
// send such state with the window's next frame, which a still window never draws. An
// unexposed window is left alone: its first commit, still to come, carries the state.
void commitSurfaceState(QWindow& window);

} // namespace markora::platform::wayland
