#!/usr/bin/env bash
# Ctrl+C to "image/png" on the clipboard, on a private Xvfb with picom, with pen marks on the
# overlay; then, in the same run and on the same display, Flameshot's full-screen copy
# (`flameshot full --clipboard`, its daemon on a private session bus) as a yardstick.
# Both are started fresh: the first five copies of each show what a first copy costs, the
# rounds after them what a copy costs once everything is warm.
#
# Usage: bench/copy_latency.sh MARKORA_EXECUTABLE COPY_PROBE [ROUNDS]
#   COPY_SIZE=WxH (1600x900), COPY_MARKS=N (10); ROUNDS (15) includes the first five.
# MARKORA_CAPTURE_TRACE=1 in the environment also prints the stages of every copy.
# Flameshot (Debian package flameshot) is measured when it is installed.
set -euo pipefail

markora=${1:?usage: $0 MARKORA_EXECUTABLE COPY_PROBE [ROUNDS]}
probe=${2:?usage: $0 MARKORA_EXECUTABLE COPY_PROBE [ROUNDS]}
rounds=${3:-15}
size=${COPY_SIZE:-1600x900}
marks=${COPY_MARKS:-10}
width=${size%x*}

# shellcheck source=bench/private-desktop.sh
source "$(dirname "$0")/private-desktop.sh"
start_private_desktop "$size"

# The medians of the probe's two summary lines, "first five: …" and "after them: …".
medians() { sed -n 's/^\(first five\|after them\): median \([0-9.]*\) ms.*/\2/p' "$1"; }

echo "== Markora, $size, $marks marks"
mkdir -p "$work/config" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
    "$markora" --annotate pen >"$work/markora.log" 2>&1 &
app=$!
pids+=("$app")
for _ in $(seq 200); do
    xdotool search --onlyvisible --name '^Markora Overlay$' >/dev/null 2>&1 && break
    sleep 0.05
done

# Short zigzag strokes spread over the screen below the toolbar, ten to a row.
columns=$(((width - 200) / 170))
[ "$columns" -gt 10 ] && columns=10
for i in $(seq 0 $((marks - 1))); do
    x=$((100 + (i % columns) * 170))
    y=$((200 + (i / columns) * 80))
    args=(mousemove "$x" "$y" mousedown 1)
    for step in 1 2 3 4 5 6; do
        args+=(mousemove $((x + step * 20)) $((y + (step % 2) * 30)))
    done
    args+=(mouseup 1)
    xdotool "${args[@]}"
done
sleep 1

"$probe" "$rounds" | tee "$work/markora.times"
# With MARKORA_CAPTURE_TRACE set, Markora wrote when each stage of every copy was reached.
if [ -n "${MARKORA_CAPTURE_TRACE:-}" ]; then
    grep '^capture:' "$work/markora.log" || true
fi
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true

if ! command -v flameshot >/dev/null; then
    echo "copy_latency: flameshot is not installed; measured Markora alone" >&2
    exit 0
fi

echo "== Flameshot, $size"
# Flameshot's command line hands the capture to its daemon over the session bus; both run
# on a bus of their own, with a home of their own.
home="$work/flameshot"
mkdir -p "$home/config" "$home/runtime"
chmod 700 "$home/runtime"
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/bus.address" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/bus.address" ] && break; sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus.address")
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
flameshot >"$work/flameshot.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.ListNames 2>/dev/null | grep -q org.flameshot.Flameshot && break
    sleep 0.05
done
"$probe" "$rounds" -- flameshot full --clipboard | tee "$work/flameshot.times"

mapfile -t ours < <(medians "$work/markora.times")
mapfile -t theirs < <(medians "$work/flameshot.times")
awk -v a="${ours[0]:-0}" -v b="${theirs[0]:-0}" -v c="${ours[1]:-0}" -v d="${theirs[1]:-0}" 'BEGIN {
    if (b > 0) printf "Markora / Flameshot, first five copies: %.2f\n", a / b
    if (d > 0) printf "Markora / Flameshot, after them:        %.2f\n", c / d
}'
