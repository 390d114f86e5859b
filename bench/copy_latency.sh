#!/usr/bin/env bash
# Ctrl+C to "image/png" on the clipboard, on a private 1920x1080 Xvfb with picom, with 100
# pen marks on the overlay. The probe presses Ctrl+C and waits for the clipboard's new owner.
#
# Usage: bench/copy_latency.sh MARKORA_EXECUTABLE COPY_PROBE [ROUNDS]
# MARKORA_CAPTURE_TRACE=1 in the environment also prints the stages of every copy.
set -euo pipefail

markora=${1:?usage: $0 MARKORA_EXECUTABLE COPY_PROBE [ROUNDS]}
probe=${2:?usage: $0 MARKORA_EXECUTABLE COPY_PROBE [ROUNDS]}
rounds=${3:-15}
marks=100

# shellcheck source=bench/private-desktop.sh
source "$(dirname "$0")/private-desktop.sh"
start_private_desktop 1920x1080

mkdir -p "$work/config" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
    "$markora" --annotate pen >"$work/markora.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
    xdotool search --onlyvisible --name '^Markora Overlay$' >/dev/null 2>&1 && break
    sleep 0.05
done

# 100 short strokes spread over the screen below the toolbar.
for i in $(seq 0 $((marks - 1))); do
    x=$((100 + (i % 10) * 170))
    y=$((200 + (i / 10) * 80))
    args=(mousemove "$x" "$y" mousedown 1)
    for step in 1 2 3 4 5 6; do
        args+=(mousemove $((x + step * 20)) $((y + (step % 2) * 30)))
    done
    args+=(mouseup 1)
    xdotool "${args[@]}"
done
sleep 1

"$probe" "$rounds"
# With MARKORA_CAPTURE_TRACE set, Markora wrote when each stage of every copy was reached.
if [ -n "${MARKORA_CAPTURE_TRACE:-}" ]; then
    grep '^capture:' "$work/markora.log" || true
fi
