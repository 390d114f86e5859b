# Sourced by the measurement scripts: a private Xvfb with picom (xrender backend), and a
# work folder; everything started here is stopped, last first, when the script exits.
#
#   start_private_desktop WIDTHxHEIGHT [extra Xvfb arguments]
# sets DISPLAY, work, xserver and compositor (their process ids), and appends to pids.

work=$(mktemp -d)
pids=()
stop_private_desktop() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap stop_private_desktop EXIT

start_private_desktop() {
    local size=$1
    shift
    # A free display number: the first whose lock file and socket are absent.
    local number=90
    while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do
        number=$((number + 1))
    done
    export DISPLAY=":$number"
    Xvfb "$DISPLAY" -screen 0 "${size}x24" -noreset -nolisten tcp "$@" >"$work/xvfb.log" 2>&1 &
    xserver=$!
    pids+=("$xserver")
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
    xdpyinfo >/dev/null 2>&1 || { echo "$0: Xvfb did not start (see $work/xvfb.log)" >&2; exit 1; }
    picom --backend xrender --config /dev/null >"$work/picom.log" 2>&1 &
    compositor=$!
    pids+=("$compositor")
    # As the scripts always did: give the compositor a moment to take over the screen.
    sleep 0.5
}
