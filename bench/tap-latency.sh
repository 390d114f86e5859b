#!/usr/bin/env bash
# Press-to-decision latency (p50, p99) and processor time per press of the pointer tap, on a
# private Xvfb display. Builds optimised and without sanitizers, like scripts/bench.sh.
# Usage: bench/tap-latency.sh [PRESSES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"

"$root/scripts/deps.sh" test
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMARKORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target markora_tap_latency -j"$(nproc)"

display=""
for n in $(seq 150 250); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1920x1080x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
DISPLAY="$display" "$build/bench/markora_tap_latency" "$@"
