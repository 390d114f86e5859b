#!/usr/bin/env bash
# Builds an optimised Markora and a Debian package of it: build-package/markora_<version>_amd64.deb.
# lintian checks the package; an error fails the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-package"

"$root/scripts/deps.sh" package
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMARKORA_SANITIZE=OFF \
    -DMARKORA_BUILD_TESTS=OFF -DMARKORA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/markora_${version}_amd64.deb"
[ -e "$deb" ] || { echo "markora: cpack made no $deb" >&2; exit 1; }
lintian --fail-on error "$deb"
echo "markora: $deb"
