#!/usr/bin/env bash
# CPU cost of one pen drag, Markora next to Gromit-MPX in one run.
#
# Starts a private Xvfb (1600x900) with picom (xrender backend), then for each pace and
# shape asked for, and for each program: starts it, drives one left-button drag of 2,000
# motion events with xdotool (many mousemoves per xdotool process, so the driver stays
# cheap), waits until the program is idle again, and reads the CPU seconds (user + system,
# from /proc/<pid>/stat) that the program, the X server and the compositor spent from the
# press to the end. A screenshot before and after checks that the program actually drew.
#
# Usage: bench/drag_cpu.sh MARKORA_EXECUTABLE [ROUNDS] [--pace P,...] [--shape S,...]
#                          [--tool T,...] [--events N]
#   --pace   500 (a 500 Hz mouse, the default), 125 (a 125 Hz one), burst (as fast as the
#            events can be sent: what a busy moment looks like to the application)
#   --shape  zigzag (small steps to and fro, the default), jumps (long segments jumping
#            across the screen)
#   --tool   pen (the default), laser (Markora's laser pointer: its trail fades, so the
#            screenshots show nothing drawn), or both: each is a program of its own in the run,
#            and the laser's CPU is also printed over the pen's
#   --events the drag's motion events (2,000 unless told; 30,000 at 500 Hz is a minute)
# Every pace is measured with every shape; each pair prints its ratios.
# Gromit-MPX (Debian package gromit-mpx) is measured when it is installed.
# With DRAG_PROFILE=FOLDER, perf (Debian package linux-perf) records Markora's drags into
# FOLDER/markora-PACE-SHAPE-N.data and the X server's into FOLDER/xserver-PACE-SHAPE-N.data; read
# them with `perf report -i FILE --children --sort sym`. The CPU figures then include perf's
# overhead.
set -euo pipefail

usage="usage: $0 MARKORA_EXECUTABLE [ROUNDS] [--pace 500,125,burst] [--shape zigzag,jumps]\
 [--tool pen,laser] [--events N]"
markora=${1:?$usage}
shift
rounds=3
if [ $# -gt 0 ] && [[ $1 != --* ]]; then
    rounds=$1
    shift
fi
paces=500
shapes=zigzag
tools=pen
events=2000
while [ $# -gt 0 ]; do
    case $1 in
        --pace) paces=${2:?$usage}; shift 2 ;;
        --shape) shapes=${2:?$usage}; shift 2 ;;
        --tool) tools=${2:?$usage}; shift 2 ;;
        --events) events=${2:?$usage}; shift 2 ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done
IFS=, read -r -a paces <<<"$paces"
IFS=, read -r -a shapes <<<"$shapes"
IFS=, read -r -a tools <<<"$tools"
for pace in "${paces[@]}"; do
    case $pace in 500 | 125 | burst) ;; *) echo "drag_cpu: unknown pace $pace" >&2; exit 2 ;; esac
done
for shape in "${shapes[@]}"; do
    case $shape in zigzag | jumps) ;; *) echo "drag_cpu: unknown shape $shape" >&2; exit 2 ;; esac
done
for tool in "${tools[@]}"; do
    case $tool in pen | laser) ;; *) echo "drag_cpu: unknown tool $tool" >&2; exit 2 ;; esac
done
[[ $events =~ ^[1-9][0-9]*$ ]] || { echo "drag_cpu: --events takes a count, not $events" >&2; exit 2; }
per_process=250
width=1600
height=900

for tool in Xvfb picom xdotool import compare; do
    command -v "$tool" >/dev/null || { echo "drag_cpu: $tool is missing (scripts/deps.sh bench)" >&2; exit 1; }
done

if [ -n "${DRAG_PROFILE:-}" ] && ! command -v perf >/dev/null; then
    echo "drag_cpu: perf is missing (Debian package linux-perf)" >&2
    exit 1
fi

# shellcheck source=bench/private-desktop.sh
source "$(dirname "$0")/private-desktop.sh"
start_private_desktop "${width}x${height}"

# CPU seconds (user + system) of a process.
cpu() {
    awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($12 + $13) / hz }' "/proc/$1/stat"
}

# Waits until a process has used no CPU for 0.5 s (at most 20 s).
wait_idle() {
    local last now same=0
    last=$(cpu "$1")
    for _ in $(seq 200); do
        sleep 0.1
        now=$(cpu "$1")
        if [ "$now" = "$last" ]; then
            same=$((same + 1))
            [ "$same" -ge 5 ] && return 0
        else
            same=0
        fi
        last=$now
    done
}

# The drag, split into xdotool processes: $pace and $shape say how.
drag() {
    local i=0 x y args pause=()
    case $pace in
        500) pause=(sleep 0.002) ;;
        125) pause=(sleep 0.008) ;;
    esac
    xdotool mousemove 300 300 mousedown 1
    while [ "$i" -lt "$events" ]; do
        args=()
        for _ in $(seq "$per_process"); do
            if [ "$shape" = jumps ]; then
                # From one side of the screen to the other and back, never the same place.
                x=$((200 + (i % 2) * 1100 + (i * 37) % 100))
                y=$((150 + (i * 53) % 600))
            else
                x=$((300 + (i * 7) % 1000))
                y=$((300 + ((i * 7) / 1000) * 40 % 300 + (i % 10)))
            fi
            args+=(mousemove "$x" "$y" "${pause[@]}")
            i=$((i + 1))
        done
        xdotool "${args[@]}"
    done
    xdotool mouseup 1
}

# Markora with the tool named after its program's name: markora-pen, markora-laser.
start_markora() {
    local tool=$1
    # A home of its own each time: the drawings of the round before are not brought back.
    rm -rf "$work/home"
    mkdir -p "$work/home/config" "$work/home/data" "$work/home/runtime"
    chmod 700 "$work/home/runtime"
    XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
        XDG_RUNTIME_DIR="$work/home/runtime" "$markora" --annotate "$tool" \
        >"$work/markora.log" 2>&1 &
    app=$!
    for _ in $(seq 200); do
        xdotool search --onlyvisible --name '^Markora Overlay$' >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    echo "drag_cpu: Markora did not show its overlay" >&2
    cat "$work/markora.log" >&2
    return 1
}

start_gromit() {
    gromit-mpx >"$work/gromit.log" 2>&1 &
    app=$!
    for _ in $(seq 200); do
        xdotool search --class gromit >/dev/null 2>&1 && break
        sleep 0.05
    done
    sleep 1
    xdotool key F9 # start painting
    sleep 0.5
}

# Runs one measured drag of the program named $1; prints "app xserver compositor changed".
measure() {
    local name=$1 app=""
    if [[ $name == markora-* ]]; then start_markora "${name#markora-}"; else "start_$name"; fi
    pids+=("$app")
    wait_idle "$app"
    import -window root "$work/before.png"
    local a0 x0 c0 a1 x1 c1
    a0=$(cpu "$app"); x0=$(cpu "$xserver"); c0=$(cpu "$compositor")
    local recorders=()
    if [ -n "${DRAG_PROFILE:-}" ] && [[ $name == markora-* ]]; then
        mkdir -p "$DRAG_PROFILE"
        perf record -F 2000 --call-graph dwarf,16384 -o "$DRAG_PROFILE/$name-$pace-$shape-$round.data" \
            -p "$app" >/dev/null 2>&1 &
        recorders+=($!)
        perf record -F 2000 -g -o "$DRAG_PROFILE/xserver-$pace-$shape-$round.data" -p "$xserver" \
            >/dev/null 2>&1 &
        recorders+=($!)
        sleep 0.5
    fi
    drag
    wait_idle "$app"
    a1=$(cpu "$app"); x1=$(cpu "$xserver"); c1=$(cpu "$compositor")
    if [ "${#recorders[@]}" -gt 0 ]; then
        kill -INT "${recorders[@]}"
        wait "${recorders[@]}" 2>/dev/null || true
    fi
    import -window root "$work/after.png"
    local changed
    changed=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)
    changed=${changed%% *}
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    sleep 0.3
    awk -v a="$a1" -v b="$a0" -v x="$x1" -v y="$x0" -v c="$c1" -v d="$c0" -v n="$changed" \
        'BEGIN { printf "%.2f %.2f %.2f %s\n", a - b, x - y, c - d, n }'
}

programs=()
for tool in "${tools[@]}"; do programs+=("markora-$tool"); done
if command -v gromit-mpx >/dev/null; then programs+=(gromit); else
    echo "drag_cpu: gromit-mpx is not installed; measuring Markora alone" >&2
fi

printf '%-6s %-7s %-13s %5s %8s %8s %11s %8s %10s\n' pace shape program round app_s \
    xserver_s compositor_s total_s drawn_px
declare -A app_sum total_sum
for pace in "${paces[@]}"; do
    for shape in "${shapes[@]}"; do
        for round in $(seq "$rounds"); do
            for name in "${programs[@]}"; do
                read -r a x c n < <(measure "$name")
                printf '%-6s %-7s %-13s %5d %8.2f %8.2f %11.2f %8.2f %10s\n' "$pace" "$shape" \
                    "$name" "$round" "$a" "$x" "$c" \
                    "$(awk -v a="$a" -v x="$x" -v c="$c" 'BEGIN { print a + x + c }')" "$n"
                if [ "$name" != markora-laser ] && [ "${n%%.*}" -lt 1000 ] 2>/dev/null; then
                    echo "drag_cpu: $name did not draw (only $n pixels changed)" >&2
                fi
                key="$pace $shape $name"
                app_sum[$key]=$(awk -v s="${app_sum[$key]:-0}" -v a="$a" 'BEGIN { print s + a }')
                total_sum[$key]=$(awk -v s="${total_sum[$key]:-0}" -v a="$a" -v x="$x" -v c="$c" \
                    'BEGIN { print s + a + x + c }')
            done
        done
    done
done

# Ratios of two programs' sums over the rounds, for every pace and shape.
ratios() {
    local over=$1 under=$2 pace shape
    for pace in "${paces[@]}"; do
        for shape in "${shapes[@]}"; do
            awk -v p="$pace" -v s="$shape" \
                -v ma="${app_sum["$pace $shape $over"]}" -v ga="${app_sum["$pace $shape $under"]}" \
                -v mt="${total_sum["$pace $shape $over"]}" \
                -v gt="${total_sum["$pace $shape $under"]}" \
                'BEGIN { printf "pace %-5s shape %-7s %9.2f %13.2f\n", p, s, ma / ga, mt / gt }'
        done
    done
}

if [[ " ${programs[*]} " == *" gromit "* ]]; then
    for tool in "${tools[@]}"; do
        echo "Markora ($tool) / Gromit-MPX   app alone   app + X server + compositor"
        ratios "markora-$tool" gromit
    done
fi
if [[ " ${tools[*]} " == *" pen "* && " ${tools[*]} " == *" laser "* ]]; then
    echo "Markora's laser / its pen      app alone   app + X server + compositor"
    ratios markora-laser markora-pen
fi
