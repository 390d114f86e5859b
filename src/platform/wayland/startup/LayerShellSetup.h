#pragma once

// The seam between start-up and the layer-shell path this build has: our own shell
// integration (wayland/shell) or KDE's LayerShellQt (wayland/layershellqt). CMake compiles
// exactly one of them.

namespace markora::platform::wayland {

// Before the QApplication exists, once start-up chose the native layer-shell session.
void prepareLayerShell();
// Once the QApplication exists, in that session.
void finishLayerShellSetup();

} // namespace markora::platform::wayland
