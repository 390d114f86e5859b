#!/usr/bin/env bash
# Soak run (by hand, not in CI): the real application on a private Xvfb with picom, driven
# through rounds of strokes, undo/redo, captures, display changes and on/off toggles.
# Reports resident memory at start, after the first round (warm-up) and at the end, the X
# resources the application holds (xrestop), and any sanitizer report.
#
#   bench/soak.sh                      the full run: 10 rounds, 10,000 strokes in all
#   SOAK_ROUNDS=3 bench/soak.sh        a shorter run, counts scaled down
#   SOAK_BUILD=build-tests bench/soak.sh   the sanitized build of ./scripts/test.sh
#   SOAK_MAPPINGS=1 bench/soak.sh      also the mappings holding the most memory, each round
#
# Per round: 1,000 strokes (the display cleared every 250), 100 undo/redo, 10 captures,
# 5 display changes, 20 toggles. Goal: no crash, growth <= 10 % after warm-up, X resources
# flat.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${SOAK_ROUNDS:-10}
strokes=${SOAK_STROKES_PER_ROUND:-1000}
undos=${SOAK_UNDO_PER_ROUND:-100}
captures=${SOAK_CAPTURES_PER_ROUND:-10}
displays=${SOAK_DISPLAY_CHANGES_PER_ROUND:-5}
toggles=${SOAK_TOGGLES_PER_ROUND:-20}
build=${SOAK_BUILD:-build-soak}

"$root/scripts/deps.sh" soak
case "$build" in /*) ;; *) build="$root/$build" ;; esac
if [ ! -x "$build/src/markora" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARKORA_BUILD_TESTS=OFF \
        -DMARKORA_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build" --target markora -j"$(nproc)" >/dev/null
markora="$build/src/markora"

work=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A free display number: the first whose lock file and socket are absent.
number=90
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
export DISPLAY=":$number"
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -noreset +extension RANDR >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
picom --backend xrender --config /dev/null >"$work/picom.log" 2>&1 &
pids+=($!)

two_monitors() {
    xrandr --setmonitor L 960/254x1080/286+0+0 screen >/dev/null 2>&1 || true
    xrandr --setmonitor R 960/254x1080/286+960+0 none >/dev/null 2>&1 || true
}
one_monitor() {
    xrandr --delmonitor R >/dev/null 2>&1 || true
    xrandr --delmonitor L >/dev/null 2>&1 || true
}
two_monitors

mkdir -p "$work"/{config,data,state,runtime}
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
"$markora" --annotate pen >"$work/markora.log" 2>&1 &
app=$!
pids+=($app)
for _ in $(seq 200); do
    [ -n "$(xdotool search --onlyvisible --name '^Markora Overlay$' 2>/dev/null)" ] && break
    sleep 0.1
done
sleep 1

rss() { awk '/^VmRSS/ { print $2 }' "/proc/$app/status"; }
# The mappings that hold the most resident memory (kB), for SOAK_MAPPINGS=1.
mappings() {
    [ -n "${SOAK_MAPPINGS:-}" ] || return 0
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = $6 == "" ? "[anonymous]" : $6 }
         /^Rss:/ { rss[name] += $2 }
         END { for (n in rss) printf "       %8d  %s\n", rss[n], n }' "/proc/$app/smaps" |
        sort -rn | head -6 || true # head leaves sort's output unread
}
# Windows, pixmaps and other resources our client holds, as the X server counts them.
xresources() {
    xrestop -b -m 1 2>/dev/null | awk -v pid="$app" '
        function report() {
            if (ours) printf "windows %s, pixmaps %s (%s bytes), pictures %s, GCs %s", w, p, b, pic, gc
            ours = 0
        }
        /^[0-9]+ - / { report(); ours = ($0 ~ ("PID: *" pid " ") || tolower($0) ~ /markora/) }
        /^\twindows/ { w = $3 } /^\tpixmaps/ { p = $3 } /^\tpictures/ { pic = $3 }
        /^\tGCs/ { gc = $3 } /^\tpixmap bytes/ { b = $4 }
        END { report() }'
}
alive() {
    if ! kill -0 "$app" 2>/dev/null; then
        echo "soak: markora ended during $1" >&2
        tail -40 "$work/markora.log" >&2
        exit 1
    fi
}

stroke_batch() { # $1 = how many strokes, drawn on the first display below the toolbar
    local args=() i x y
    for ((i = 0; i < $1; i++)); do
        x=$((100 + (i * 37) % 700))
        y=$((150 + (i * 53) % 800))
        args+=(mousemove $x $y mousedown 1 mousemove $((x + 20)) $((y + 10))
               mousemove $((x + 60)) $((y + 25)) mousemove $((x + 90)) $((y + 5)) mouseup 1)
    done
    xdotool "${args[@]}"
}

round() {
    local r=$1 done=0 chunk
    while [ $done -lt "$strokes" ]; do
        chunk=50
        stroke_batch $chunk
        done=$((done + chunk))
        # Clearing keeps each display at a few hundred marks, as in a long talk.
        if ((done % 250 == 0)); then
            xdotool mousemove 480 600 key BackSpace
        fi
    done
    alive "strokes of round $r"
    for ((i = 0; i < undos / 2; i++)); do xdotool key ctrl+z key ctrl+shift+z; done
    alive "undo/redo of round $r"
    for ((i = 0; i < captures; i++)); do xdotool key ctrl+c; sleep 1; done
    alive "captures of round $r"
    for ((i = 0; i < displays; i++)); do
        if ((i % 2 == 0)); then one_monitor; else two_monitors; fi
        sleep 1
    done
    two_monitors
    sleep 1
    alive "display changes of round $r"
    for ((i = 0; i < toggles; i++)); do xdotool key ctrl+shift+a; sleep 0.2; done
    alive "toggles of round $r"
}

start_rss=$(rss)
start_x=$(xresources)
printf 'soak: %d rounds of %d strokes, %d undo/redo, %d captures, %d display changes, %d toggles\n' \
    "$rounds" "$strokes" "$undos" "$captures" "$displays" "$toggles"
printf 'round  %10s  %s\n' "RSS kB" "X resources"
printf '%5s  %10s  %s\n' start "$start_rss" "$start_x"
began=$(date +%s)
warm_rss=
warm_x=
for ((r = 1; r <= rounds; r++)); do
    round $r
    now_rss=$(rss)
    now_x=$(xresources)
    printf '%5d  %10s  %s\n' "$r" "$now_rss" "$now_x"
    mappings
    if [ $r -eq 1 ]; then warm_rss=$now_rss; warm_x=$now_x; fi
done
end_rss=$(rss)
end_x=$(xresources)
elapsed=$(($(date +%s) - began))

# A normal end, so that a sanitized build runs its leak check.
kill -TERM "$app"
for _ in $(seq 300); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
status=0
wait "$app" || status=$?

growth=$(awk -v a="$warm_rss" -v b="$end_rss" 'BEGIN { printf "%.1f", (b - a) * 100 / a }')
echo
echo "time:        ${elapsed} s"
echo "memory:      start ${start_rss} kB, after warm-up ${warm_rss} kB, end ${end_rss} kB" \
    "(${growth} % since warm-up)"
echo "X resources: after warm-up: ${warm_x}"
echo "             end:           ${end_x}"
echo "exit status: ${status}"
reports=$(grep -cE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$work/markora.log" || true)
echo "sanitizer reports: ${reports}"
if [ "$reports" != 0 ]; then
    grep -E -A20 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$work/markora.log" | head -60
fi
cp "$work/markora.log" "${SOAK_LOG:-/tmp/markora-soak.log}"
echo "application log: ${SOAK_LOG:-/tmp/markora-soak.log}"
