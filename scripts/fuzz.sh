#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build-fuzz/ and runs each for a
# bounded time (default 60 s each; FUZZ_SECONDS=600 ./scripts/fuzz.sh for longer runs).
# Extra arguments name the targets to run, e.g. ./scripts/fuzz.sh fuzz_saved_marks
# A crash, a hang (over FUZZ_TIMEOUT seconds for one input) or growth past FUZZ_RSS_MB is
# reported with the input that caused it, kept in build-fuzz/findings/<target>/; such an
# input belongs in a regular test before the fault is mended.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${FUZZ_SECONDS:-60}
timeout=${FUZZ_TIMEOUT:-10}
rss_mb=${FUZZ_RSS_MB:-2048}

"$root/scripts/deps.sh" fuzz
CXX=clang++ cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j"$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_saved_marks fuzz_shortcut fuzz_preferences fuzz_remote_command
             fuzz_caption_text)
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# Memory that system libraries keep for the life of the process is not ours to mend.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}
# Font fallback chatter would drown the report.
export QT_LOGGING_RULES=${QT_LOGGING_RULES:-qt.text.font.db=false;qt.qpa.fonts=false}
export QT_QPA_PLATFORM=offscreen
failed=()
printf '%-24s %8s %10s %8s %10s  %s\n' target runs "exec/s" cov "peak MB" result
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
    mkdir -p "$corpus" "$findings"
    log="$build/$target.log"
    status=0
    # The seeds are read along with the growing corpus, which only the corpus folder keeps.
    "$build/$target" "$corpus" "$root/fuzz/seeds/$target" -max_total_time="$seconds" \
        -timeout="$timeout" -rss_limit_mb="$rss_mb" -max_len=200000 \
        -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
    result=ok
    if [ "$status" -ne 0 ]; then
        result="FAILED (see $log, input in $findings/)"
        failed+=("$target")
    fi
    printf '%-24s %8s %10s %8s %10s  %s\n' "$target" "${runs:-?}" "${speed:-?}" "${cov:-?}" \
        "${peak:-?}" "$result"
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz: faults found in: ${failed[*]}" >&2
    exit 1
fi
