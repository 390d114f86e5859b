#!/usr/bin/env bash
# Installs the Debian packages a Markora command needs, only those missing.
# Usage: scripts/deps.sh build|test|package|fuzz|soak|bench|roots
set -euo pipefail

# The package names differ between releases: Debian 12 (bookworm) has Qt 5 Plasma portals
# and no Qt 6 private Wayland headers; Debian 13 (trixie) and later have Plasma 6, the private
# headers and KDE's LayerShellQt for Qt 6.
codename=$( (. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}") || true)
case "$codename" in
    bookworm | "") generation=debian12 ;;
    *) generation=newer ;;
esac

build_packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-image-formats-plugins qt6-svg-dev libgl-dev
    libxcb1-dev libxcb-xfixes0-dev libxcb-shape0-dev libxcb-xinput-dev libxcb-xtest0-dev
    libxcb-xkb-dev libxcb-randr0-dev libxcb-keysyms1-dev libxcb-render0-dev libxcb-damage0-dev
    libxcb-shm0-dev
    libpng-dev
    libsodium-dev fonts-quicksand librsvg2-bin
    libwayland-dev libwayland-bin wayland-protocols qt6-wayland qt6-wayland-dev
    qt6-base-private-dev dpkg-dev
    # cpack reads the binaries' types with it to find their libraries' packages.
    file
)
if [ "$generation" = newer ]; then
    # The private QtWaylandClient headers, and the layer-shell library Plasma itself uses.
    # Qt's SVG plugins (the icons) come apart from its SVG library.
    build_packages+=(qt6-wayland-private-dev liblayershellqtinterface-dev qt6-svg-plugins)
fi
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb picom xcompmgr xdotool xclip imagemagick x11-xserver-utils x11-utils openbox
    dpkg-dev desktop-file-utils appstream man-db openssl
    sway grim wtype wl-clipboard xwayland
    # The Screenshot portal on sway, for Markora through Xwayland: the wlroots backend, which
    # runs grim and will not start without PipeWire.
    xdg-desktop-portal-wlr pipewire
    dbus-daemon
    # The KDE Plasma suite: headless KWin, its fake-input protocol's XML for our input tool,
    # and the real KDE portals. The portal's screenshot builds a QML dialog even when it asks
    # nothing, from plasma-workspace's dialogs, Kirigami and QtQuick's controls and layouts;
    # without them every capture fails.
    kwin-wayland plasma-wayland-protocols xdg-desktop-portal-kde plasma-workspace
    # The GNOME suite: headless GNOME Shell, PipeWire and its session manager for Mutter's
    # screen cast, and PipeWire's headers for our input and pixel tool; the real portals.
    gnome-shell pipewire-bin wireplumber libpipewire-0.3-dev
    xdg-desktop-portal xdg-desktop-portal-gnome
)
if [ "$generation" = debian12 ]; then
    # Plasma 5's portals are Qt 5 programs.
    test_packages+=(qtwayland5 qml-module-qtquick-controls2 qml-module-qtquick-layouts
        qml-module-org-kde-kirigami2)
else
    # Plasma 6's portals are Qt 6 programs; KWin 6 crashes at start without Plasma's Qt
    # integration (Qt's built-in KDE theme).
    test_packages+=(qml6-module-qtquick-controls qml6-module-qtquick-layouts
        qml6-module-org-kde-kirigami plasma-integration qdbus-qt6)
fi
# lintian checks the package; in a release root it is also installed and started on Xvfb.
package_packages=(dpkg-dev lintian xvfb xauth xdotool)
# Fuzzing builds with clang and its libFuzzer runtime; the soak run counts X resources.
if [ "$generation" = debian12 ]; then
    fuzz_packages=(clang libclang-rt-14-dev)
else
    fuzz_packages=(clang libclang-rt-dev)
fi
soak_packages=(xrestop)
# The clean roots of other releases (scripts/release-root.sh) are made with it.
roots_packages=(mmdebstrap)
# The peers the benchmarks measure Markora against: the drag against Gromit-MPX, the copy
# against Flameshot.
bench_packages=(gromit-mpx flameshot)

case "${1:-}" in
    build) wanted=("${build_packages[@]}") ;;
    test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
    package) wanted=("${build_packages[@]}" "${package_packages[@]}") ;;
    fuzz) wanted=("${build_packages[@]}" "${fuzz_packages[@]}") ;;
    soak) wanted=("${build_packages[@]}" "${test_packages[@]}" "${soak_packages[@]}") ;;
    bench) wanted=("${build_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
    roots) wanted=("${roots_packages[@]}") ;;
    *) echo "usage: $0 build|test|package|fuzz|soak|bench|roots" >&2; exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "markora: this set-up needs a Debian-based system (dpkg and apt were not found)." >&2
    echo "         Install the equivalents of: ${wanted[*]}" >&2
    exit 1
fi

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "markora: installing missing packages: ${missing[*]}"
if ! command -v apt-get >/dev/null 2>&1; then
    echo "markora: apt-get is not available; install these packages by hand: ${missing[*]}" >&2
    exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
else
    echo "markora: these packages are missing and installing them needs root:" >&2
    echo "         sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Another install running at the same time (a release root being made alongside the tests)
# is waited for rather than failed on.
lock_wait=(-o DPkg::Lock::Timeout=900)
"${as_root[@]}" apt-get "${lock_wait[@]}" update -qq
"${as_root[@]}" apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
