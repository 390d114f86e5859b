#!/usr/bin/env bash
# Runs a command of this source tree inside a clean root of another Debian release.
#
# Usage: scripts/release-root.sh RELEASE prepare
#        scripts/release-root.sh RELEASE run COMMAND [ARGUMENT...]
# RELEASE is debian12, debian13 or unstable.
#
# The root is made once with mmdebstrap from the Debian archive and kept below
# ${MARKORA_ROOTS:-${XDG_CACHE_HOME:-~/.cache}/markora/roots}; later runs only bring it up to
# date. `prepare` makes or updates it; `run` also mounts this source tree at /markora inside
# it and runs COMMAND there (as root, in its own mount and process namespaces, so that no
# mount and no process outlives it). Build folders inside the tree get the release's name
# (MARKORA_BUILD_SUFFIX), so the host's builds are left alone.
set -euo pipefail
source_root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    echo "usage: $0 debian12|debian13|unstable prepare" >&2
    echo "       $0 debian12|debian13|unstable run COMMAND [ARGUMENT...]" >&2
    exit 2
}
[ $# -ge 2 ] || usage
release=$1 action=$2
shift 2

mirror=${MARKORA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security_mirror=${MARKORA_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
apt_options=()
case "$release" in
    debian12) suite=bookworm ;;
    debian13) suite=trixie ;;
    unstable)
        suite=unstable
        # The unstable index served here may be past its validity date; stable suites are
        # still checked.
        apt_options=(--aptopt='Acquire::Check-Valid-Until "false"')
        ;;
    *) usage ;;
esac

sources() {
    echo "deb $mirror $suite main"
    if [ "$suite" != unstable ]; then
        echo "deb $mirror $suite-updates main"
        echo "deb $security_mirror $suite-security main"
    fi
}

if [ "$(id -u)" -ne 0 ]; then
    echo "markora: a release root is made and entered as root (mmdebstrap, mount, chroot)." >&2
    echo "         Run it as root, for example: sudo $0 $release $action $*" >&2
    exit 1
fi
"$source_root/scripts/deps.sh" roots >&2
for tool in mmdebstrap unshare chroot; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "markora: $tool is missing; install it: apt-get install mmdebstrap util-linux" >&2
        exit 1
    fi
done

roots=${MARKORA_ROOTS:-${XDG_CACHE_HOME:-$HOME/.cache}/markora/roots}
target="$roots/$release"
mkdir -p "$roots"
# Making or updating a root needs it to itself; runs share it (their build folders and test
# sessions are their own). A root in use by another run is used as it is, not updated.
exec 9>"$roots/$release.lock"
if [ -d "$target" ] && ! flock -n 9; then
    echo "markora: the $release root is in use by another run: not bringing it up to date now" >&2
    in_use=yes
else
    flock 9
    in_use=no
fi

inside() {
    # Runs a command in the root with the kernel's file systems, a private /tmp and /run,
    # the host's name resolution, and (for `run`) the source tree mounted.
    local mount_source=$1
    shift
    cp /etc/resolv.conf "$target/etc/resolv.conf" 2>/dev/null || true
    unshare --mount --pid --fork --propagation private -- bash -euo pipefail -c '
        target=$1 source_root=$2 mount_source=$3
        shift 3
        mount --rbind /dev "$target/dev"
        mount --make-rslave "$target/dev"
        mount -t proc proc "$target/proc"
        mount --rbind /sys "$target/sys"
        mount --make-rslave "$target/sys"
        mount -t tmpfs -o mode=1777 tmpfs "$target/tmp"
        # X servers (Xwayland under Mutter and KWin among them) start only with this folder
        # in place and open to all, as a booted system has it.
        mkdir -m 1777 "$target/tmp/.X11-unix"
        mount -t tmpfs -o mode=755 tmpfs "$target/run"
        if [ "$mount_source" = yes ]; then
            mkdir -p "$target/markora"
            mount --bind "$source_root" "$target/markora"
        fi
        exec chroot "$target" "$@"
    ' inside "$target" "$source_root" "$mount_source" "$@"
}

clean_env=(env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" DEBIAN_FRONTEND=noninteractive
    CI="${CI:-}")

make_root() {
    echo "markora: making a $release root in $target (mmdebstrap, $suite)"
    local partial="$target.partial"
    rm -rf "$partial"
    sources | mmdebstrap --variant=apt --mode=root --include=ca-certificates,dbus,locales \
        "${apt_options[@]}" "$suite" "$partial" - >&2
    if [ "$suite" = unstable ]; then
        echo 'Acquire::Check-Valid-Until "false";' >"$partial/etc/apt/apt.conf.d/99markora-valid"
    fi
    # The root's first boot will never come: give D-Bus a machine id now.
    chroot "$partial" sh -c 'dbus-uuidgen >/etc/machine-id.new && mv /etc/machine-id.new /etc/machine-id' 
    mv "$partial" "$target"
}

update_root() {
    echo "markora: bringing the $release root up to date"
    inside no "${clean_env[@]}" sh -c 'apt-get update -qq && apt-get -y -qq dist-upgrade' >&2
}

if [ ! -d "$target" ]; then
    make_root
elif [ "$in_use" = no ]; then
    update_root
fi

case "$action" in
    prepare)
        # The test packages, so that a later `run` starts building at once.
        inside yes "${clean_env[@]}" /markora/scripts/deps.sh test
        ;;
    run)
        [ $# -ge 1 ] || usage
        flock -s 9
        inside yes "${clean_env[@]}" MARKORA_BUILD_SUFFIX="-$release" \
            sh -c 'cd /markora && exec "$@"' sh "$@"
        ;;
    *) usage ;;
esac
