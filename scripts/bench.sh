#!/usr/bin/env bash
# Builds the benchmarks optimised and without sanitizers, then runs them.
#   ./scripts/bench.sh [Google Benchmark arguments]   e.g. --benchmark_filter=CanvasDrag
#   ./scripts/bench.sh drag [ROUNDS] [--pace 500,125,burst] [--shape zigzag,jumps]
#                           [--tool pen,laser] [--events N]
#                                     CPU of one pen drag, Markora next to Gromit-MPX
#   ./scripts/bench.sh copy [ROUNDS]   Ctrl+C until "image/png" is offered on the clipboard
#   ./scripts/bench.sh screencopy [ROUNDS] [WxH]   capture time per output on headless sway
#   ./scripts/bench.sh start [ROUNDS]   start to first window, Markora next to Gromit-MPX
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"

"$root/scripts/deps.sh" bench
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMARKORA_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
case "${1:-}" in
    drag)
        cmake --build "$build" --target markora -j"$(nproc)"
        exec "$root/bench/drag_cpu.sh" "$build/src/markora" "${@:2}"
        ;;
    copy)
        cmake --build "$build" --target markora markora_copy_probe -j"$(nproc)"
        exec "$root/bench/copy_latency.sh" "$build/src/markora" "$build/bench/markora_copy_probe" "${@:2}"
        ;;
    start)
        cmake --build "$build" --target markora markora_start_probe -j"$(nproc)"
        exec "$root/bench/start_time.sh" "$build/src/markora" "$build/bench/markora_start_probe" \
            "${@:2}"
        ;;
    screencopy)
        cmake --build "$build" --target markora_screencopy_probe -j"$(nproc)"
        exec "$root/bench/screencopy.sh" "$build/bench/markora_screencopy_probe" "${@:2}"
        ;;
esac
cmake --build "$build" --target markora_bench -j"$(nproc)"
QT_QPA_PLATFORM=offscreen "$build/bench/markora_bench" "$@"
