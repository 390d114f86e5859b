#!/usr/bin/env bash
# Builds the benchmarks optimised and without sanitizers, then runs them.
# Extra arguments go to Google Benchmark, e.g. --benchmark_filter=CanvasDrag
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"

"$root/scripts/deps.sh" test
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMARKORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target markora_bench -j"$(nproc)"
QT_QPA_PLATFORM=offscreen "$build/bench/markora_bench" "$@"
