#!/usr/bin/env bash
# Builds Markora with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test:
# unit (pure logic), widget (offscreen Qt) and end-to-end (the real application on Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-tests"

"$root/scripts/deps.sh" test
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DMARKORA_SANITIZE=ON -DMARKORA_WAYLAND=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
# The tests start their own X servers; a DISPLAY of the caller must not leak into them.
env -u DISPLAY -u WAYLAND_DISPLAY ctest --output-on-failure -j"$(nproc)" -LE 'wayland|kde|gnome' "$@"
# The Wayland end-to-end tests follow the X11 ones, one desktop at a time: headless sway,
# headless KWin (KDE Plasma), then headless GNOME Shell.
env -u DISPLAY -u WAYLAND_DISPLAY ctest --output-on-failure -L wayland "$@"
env -u DISPLAY -u WAYLAND_DISPLAY ctest --output-on-failure -L kde "$@"
env -u DISPLAY -u WAYLAND_DISPLAY ctest --output-on-failure -L gnome "$@"
