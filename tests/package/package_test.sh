#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what lands there with the
# validators, then packages the same build as a .deb, unpacks it and runs the unpacked
# markora. Usage: package_test.sh <build folder> <version> <application id>
set -euo pipefail
build=$1 version=$2 id=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# --- cmake --install -------------------------------------------------------------------
prefix="$scratch/install/usr"
cmake --install "$build" --prefix "$prefix" >/dev/null
share="$prefix/share"
for file in "bin/markora" "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$id.svg" "share/man/man1/markora.1.gz" \
    "share/doc/markora/copyright"; do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done
desktop-file-validate "$share/applications/$id.desktop" || fail "desktop entry refused"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" || fail "metainfo refused"
grep -qx "StartupWMClass=Markora" "$share/applications/$id.desktop" || fail "StartupWMClass"
for size in 16 22 24 32 48 64 128 256; do
    png="$share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -e "$png" ] || fail "no ${size} px icon"
    [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "$png has the wrong size"
done
zcat "$share/man/man1/markora.1.gz" | grep -q 'toggle' || fail "the manual page lacks the commands"
[ -z "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man1/markora.1.gz" 2>&1 >/dev/null)" ] \
    || fail "the manual page has formatting warnings"

# --- cpack ------------------------------------------------------------------------------
# The package is made of the install above, since cpack's own install would first build
# everything the test build has; gzip keeps it quick (the release script uses xz).
cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" \
    -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip -D CPACK_INSTALL_CMAKE_PROJECTS= \
    -D "CPACK_INSTALLED_DIRECTORIES=$scratch/install;." >/dev/null
deb="$scratch/package/markora_${version}_amd64.deb"
[ -e "$deb" ] || fail "no $(basename "$deb"): $(ls "$scratch/package")"
depends=$(dpkg-deb -f "$deb" Depends)
for package in qt6-image-formats-plugins fonts-quicksand libqt6widgets6 libxcb1; do
    grep -q "\b$package\b" <<<"$depends" || fail "Depends lacks $package: $depends"
done
# The SVG icon: the library on Debian 12, its plugins package on later releases.
grep -Eq "\b(libqt6svg6|qt6-svg-plugins)\b" <<<"$depends" || fail "Depends lacks Qt's SVG plugin: $depends"
dpkg-deb -x "$deb" "$scratch/root"
output=$(env -u DISPLAY -u WAYLAND_DISPLAY "$scratch/root/usr/bin/markora" --version)
[ "$output" = "Markora $version" ] || fail "unpacked markora --version said: $output"
[ -e "$scratch/root/usr/share/applications/$id.desktop" ] || fail "the package lacks the entry"
echo "package test passed: $(basename "$deb")"
