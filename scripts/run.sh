#!/usr/bin/env bash
# Builds Markora and starts it on the current desktop (X11, or Wayland).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "markora: no desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "         Run this from an X11 or Wayland desktop session, or on a virtual display:" >&2
    echo "         xvfb-run -s '-screen 0 1920x1080x24 +extension RANDR' $0" >&2
    exit 1
fi

"$root/scripts/deps.sh" build
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMARKORA_BUILD_TESTS=OFF -DMARKORA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build" --target markora -j"$(nproc)"
exec "$root/build/src/markora" "$@"
