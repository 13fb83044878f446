# Shared by scripts/test and bench/run: a Debian root made with mmdebstrap under build-<release>/, where the
# tree is built and run in a chroot. Needs root (mmdebstrap, mount, chroot).
# shellcheck shell=bash

# The suite of each release this script can make a root of.
declare -A VERDO_ROOT_SUITES=([debian-13]=trixie)

# The Debian mirror this machine uses, else Debian's own.
verdo_debian_mirror() {
    local uri
    uri=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) print $i }' /etc/apt/sources.list.d/*.sources 2>/dev/null |
        grep -m1 -E '/debian/?$' || true)
    [ -n "$uri" ] || uri=$(awk '$1 == "deb" && $2 ~ /\/debian\/?$/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
    echo "${uri:-http://deb.debian.org/debian}"
}

# verdo_root_ensure RELEASE PACKAGE...: makes build-RELEASE/root unless the one there was made from the same
# suite, mirror and package list (kept in build-RELEASE/root.stamp).
verdo_root_ensure() {
    local release=$1
    shift
    local suite=${VERDO_ROOT_SUITES[$release]:?unknown release $release}
    local dir="build-$release"
    local root="$dir/root"
    local mirror
    mirror=$(verdo_debian_mirror)
    local want="$suite $mirror $*"
    if [ -f "$dir/root.stamp" ] && [ "$(cat "$dir/root.stamp")" = "$want" ] && [ -x "$root/usr/bin/cmake" ]; then
        return 0
    fi
    command -v mmdebstrap >/dev/null || {
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap
    }
    verdo_root_unmount "$root"
    mkdir -p "$dir"
    rm -f "$dir/root.stamp"
    # --one-file-system: never into a mount left inside the old root.
    rm -rf --one-file-system "$root" "$root.new"
    echo "Making a $suite root in $root (from $mirror)"
    local include
    include=$(IFS=,; echo "$*")
    mmdebstrap --variant=apt --include="$include" "$suite" "$root.new" "deb $mirror $suite main"
    mv "$root.new" "$root"
    echo "$want" >"$dir/root.stamp"
}

# The mounts a chroot's programs need, and the tree itself at /src.
verdo_root_mount() {
    local root=$1 src=$2
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --make-rslave "$root/sys"
    mount --rbind /dev "$root/dev"
    mount --make-rslave "$root/dev"
    mkdir -p "$root/src"
    mount --bind "$src" "$root/src"
}

verdo_root_unmount() {
    local root
    root=$(realpath -m "$1")
    local point
    for point in src dev sys proc; do
        if mountpoint -q "$root/$point"; then
            umount -R "$root/$point" 2>/dev/null || umount -R -l "$root/$point"
        fi
    done
}

# A display number free on this machine: the chroot's /tmp does not show the host's X servers, while their
# abstract sockets are shared.
verdo_free_display() {
    local n=200
    while [ -e "/tmp/.X$n-lock" ] || grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix; do
        n=$((n + 1))
    done
    echo "$n"
}

# verdo_root_run RELEASE COMMAND...: runs COMMAND with bash in the root, in /src, with the mounts made for it
# and removed afterwards.
verdo_root_run() {
    local release=$1
    shift
    local root
    root=$(realpath "build-$release/root")
    verdo_root_mount "$root" "$PWD"
    # shellcheck disable=SC2064
    trap "verdo_root_unmount '$root'" EXIT
    trap "exit 130" INT TERM HUP
    local status=0
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin LANG=C.UTF-8 \
        CI="${CI:-}" VERDO_DISPLAY="$(verdo_free_display)" /bin/bash -c "cd /src && $*" || status=$?
    verdo_root_unmount "$root"
    trap - EXIT INT TERM HUP
    return $status
}
