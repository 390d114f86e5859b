#!/usr/bin/env bash
# Builds Markora with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test:
# unit (pure logic), widget (offscreen Qt) and end-to-end (the real application on Xvfb,
# then on headless sway, KWin and GNOME Shell).
#
# Usage: scripts/test.sh [--on debian12|debian13|unstable] [CTEST ARGUMENT...]
# --on runs the same in a clean root of that Debian release (scripts/release-root.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --on ]; then
    [ $# -ge 2 ] || { echo "usage: $0 [--on debian12|debian13|unstable] [CTEST ARGUMENT...]" >&2; exit 2; }
    release=$2
    shift 2
    exec "$root/scripts/release-root.sh" "$release" run ./scripts/test.sh "$@"
fi
build="$root/build-tests${MARKORA_BUILD_SUFFIX:-}"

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
