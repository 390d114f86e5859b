#!/usr/bin/env bash
# Capture time per output through wlr-screencopy, as Markora reads outputs on a Wayland
# desktop: a private headless sway (pixman renderer) with two outputs side by side (1920x1080
# unless told), and grim reading the same outputs to PNG as a yardstick.
#
# Usage: bench/screencopy.sh SCREENCOPY_PROBE [ROUNDS] [WIDTHxHEIGHT]
set -euo pipefail

probe=${1:?usage: $0 SCREENCOPY_PROBE [ROUNDS]}
rounds=${2:-20}
size=${3:-1920x1080}
width=${size%x*}

work=$(mktemp -d)
chmod 711 "$work"
sway_pid=
cleanup() {
    [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

runtime="$work/runtime"
mkdir -m 700 "$runtime"
as_compositor=()
# sway refuses to run as root.
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$runtime"
    as_compositor=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
printf 'default_border none\noutput * bg #204060 solid_color\n' >"$work/sway.conf"
chmod 644 "$work/sway.conf"
env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
    "${as_compositor[@]}" sway --config "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway_pid=$!

display= ipc=
for _ in $(seq 300); do
    display=$(find "$runtime" -maxdepth 1 -name 'wayland-*' ! -name '*.lock' | head -n1)
    ipc=$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*.sock' | head -n1)
    [ -n "$display" ] && [ -n "$ipc" ] && swaymsg -s "$ipc" -t get_version >/dev/null 2>&1 && break
    kill -0 "$sway_pid" 2>/dev/null || { cat "$work/sway.log" >&2; exit 1; }
    sleep 0.1
done
[ -n "$display" ] || { echo "sway did not start" >&2; cat "$work/sway.log" >&2; exit 1; }
swaymsg -s "$ipc" create_output >/dev/null
swaymsg -s "$ipc" output HEADLESS-1 mode "$size" position 0 0 >/dev/null
swaymsg -s "$ipc" output HEADLESS-2 mode "$size" position "$width" 0 >/dev/null
for _ in $(seq 100); do
    [ "$(swaymsg -s "$ipc" -r -t get_outputs | grep -c "\"width\": $width,")" -ge 2 ] && break
    sleep 0.1
done

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Markora (wlr-screencopy, shared memory, $rounds rounds per output):"
WAYLAND_DISPLAY="$display" XDG_RUNTIME_DIR="$work" "$probe" "$rounds"

echo "grim -o OUTPUT (screencopy and PNG encoding, $rounds rounds per output):"
for output in HEADLESS-1 HEADLESS-2; do
    WAYLAND_DISPLAY="$display" XDG_RUNTIME_DIR="$work" grim -o "$output" /dev/null
    start=$(date +%s%N)
    for _ in $(seq "$rounds"); do
        WAYLAND_DISPLAY="$display" XDG_RUNTIME_DIR="$work" grim -o "$output" /dev/null
    done
    end=$(date +%s%N)
    echo "$output  mean $(( (end - start) / rounds / 1000000 )) ms"
done
