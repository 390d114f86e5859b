#!/usr/bin/env bash
# Start to first window, Markora next to Gromit-MPX in one run, and Markora's resident memory
# once its windows are up.
#
# Starts a private Xvfb (1600x900) with picom (xrender backend), then, round after round and
# taking turns, starts each program with a home of its own and times it from the start to
# the first top-level window mapped on the screen (markora_start_probe watches the root
# window for it). Markora starts annotating with the pen, as from the shortcut; Gromit-MPX
# starts as it does from a launcher.
#
# Usage: bench/start_time.sh MARKORA_EXECUTABLE START_PROBE [ROUNDS]
# Gromit-MPX (Debian package gromit-mpx) is measured when it is installed.
set -euo pipefail

markora=${1:?usage: $0 MARKORA_EXECUTABLE START_PROBE [ROUNDS]}
probe=${2:?usage: $0 MARKORA_EXECUTABLE START_PROBE [ROUNDS]}
rounds=${3:-10}

source "$(dirname "$0")/private-desktop.sh"
start_private_desktop 1600x900

fresh_home() {
    rm -rf "$work/home"
    mkdir -p "$work/home/config" "$work/home/data" "$work/home/cache" "$work/home/runtime"
    chmod 700 "$work/home/runtime"
}

# Prints the milliseconds to the first window of the command given.
time_start() {
    fresh_home
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
        XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/home/runtime" \
        "$probe" 10000 "$@" 2>>"$work/probe.log" | awk '/^first-window/ { print $2 }'
}

programs=(markora)
if command -v gromit-mpx >/dev/null; then
    programs+=(gromit)
else
    echo "start_time: gromit-mpx is not installed; measuring Markora alone" >&2
fi

declare -A times
printf '%-8s %5s %10s\n' program round first_ms
for round in $(seq "$rounds"); do
    for name in "${programs[@]}"; do
        case $name in
            markora) ms=$(time_start "$markora" --annotate pen) ;;
            gromit) ms=$(time_start gromit-mpx) ;;
        esac
        if [ -z "$ms" ]; then
            echo "start_time: $name showed no window (see $work/probe.log)" >&2
            cat "$work/probe.log" >&2
            exit 1
        fi
        printf '%-8s %5d %10s\n' "$name" "$round" "$ms"
        times[$name]+="$ms "
    done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
m=$(median <<<"${times[markora]}")
echo "markora: median start to first window ${m} ms"
if [ -n "${times[gromit]:-}" ]; then
    g=$(median <<<"${times[gromit]}")
    echo "gromit-mpx: median start to first window ${g} ms"
    awk -v m="$m" -v g="$g" 'BEGIN { printf "markora / gromit-mpx: %.2f\n", m / g }'
fi
