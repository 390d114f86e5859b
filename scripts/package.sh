#!/usr/bin/env bash
# Builds an optimised Markora and a Debian package of it: build-package/markora_<version>_amd64.deb.
# lintian checks the package; an error or a warning fails the script.
#
# Usage: scripts/package.sh [--on debian12|debian13|unstable]
# --on builds the package for that Debian release in a clean root of it
# (scripts/release-root.sh), installs it there and starts it: build-package-RELEASE/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --on ]; then
    [ $# -eq 2 ] || { echo "usage: $0 [--on debian12|debian13|unstable]" >&2; exit 2; }
    exec "$root/scripts/release-root.sh" "$2" run ./scripts/package.sh --install-and-start
fi
build="$root/build-package${MARKORA_BUILD_SUFFIX:-}"

"$root/scripts/deps.sh" package
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMARKORA_SANITIZE=OFF \
    -DMARKORA_BUILD_TESTS=OFF -DMARKORA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/markora_${version}_amd64.deb"
[ -e "$deb" ] || { echo "markora: cpack made no $deb" >&2; exit 1; }
lintian --fail-on error,warning "$deb"
if [ "${1:-}" = --install-and-start ]; then
    # As a user of the release would: apt installs it with its dependencies, and it starts.
    apt-get install -y -qq "$deb" >/dev/null
    version_said=$(env -u DISPLAY -u WAYLAND_DISPLAY markora --version)
    [ "$version_said" = "Markora $version" ] || { echo "markora --version said: $version_said" >&2; exit 1; }
    # A real start on a virtual display: it shows a window of its own, then quits when told.
    home=$(mktemp -d)
    HOME=$home XDG_RUNTIME_DIR=$home xvfb-run -a -s '-screen 0 1280x800x24' sh -c '
        markora >"$HOME/markora.log" 2>&1 &
        for _ in $(seq 100); do
            xdotool search --name Markora >/dev/null 2>&1 && break
            sleep 0.2
        done
        xdotool search --name Markora >/dev/null 2>&1 || { cat "$HOME/markora.log"; exit 1; }
        markora --quit
        wait' || { echo "markora: the installed package did not start" >&2; exit 1; }
    rm -rf "$home"
    echo "markora: installed and started"
fi
echo "markora: $deb"
