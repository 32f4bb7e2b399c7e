#!/bin/sh
# SPDX-License-Identifier: MIT
# The package in a minimal Debian (debootstrap --variant=minbase; 12,
# bookworm, unless a suite is named), as a user without recommended packages
# gets it. The tree is made once, from the mirror of this machine's apt
# sources, into the project's cache, and the package's Depends once into a
# layer over it; each run works on an overlay of the two, so the cached tree
# stays as it was made.
#   minimal_debian.sh setup <deb> <state folder> [suite]    install, ready to run
#   minimal_debian.sh purge <deb> <state folder> [suite]    purge, and check nothing is left
#   minimal_debian.sh cleanup <deb> <state folder> [suite]  unmount (also after a failure)
#   minimal_debian.sh piuparts <deb> <state folder> [suite] piuparts, from the same tree
set -eu
step=$1
deb=$2
state=$3
suite=${4:-bookworm}
# Two runs at once share the cache: each entry is made aside and moved into
# place under a lock of its own, and the kept downloads are used under one.
. "$(dirname "$0")/../../scripts/lib/cache_entry.sh"
cache=$quarmel_cache
case $suite in
bookworm) release=12 ;;
trixie) release=13 ;;
*) echo "FAIL: no Debian release known for $suite" >&2; exit 1 ;;
esac
variant=minbase
base="$cache/debian$release-$variant-$(echo "$suite $variant 1" | sha256sum | cut -c 1-8)"
# Downloaded packages are kept across runs, outside the tree.
archives="$cache/debian$release-archives"
root="$state/root"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The mirror of this machine's apt sources.
mirror() {
    "$(dirname "$0")/../../scripts/debian_mirror.sh"
}

# The tree, once; its stamp comes last, so a cut-off debootstrap is made again.
make_base() { # folder
    m=$(mirror)
    debootstrap --variant=$variant $suite "$1" "$m" >"$base.log" 2>&1 ||
        { tail -n 30 "$base.log" >&2; fail "debootstrap"; }
    echo "deb $m $suite main" >"$1/etc/apt/sources.list"
    chroot "$1" apt-get update -q >>"$base.log" 2>&1 || fail "apt-get update in the tree"
    chroot "$1" apt-get clean
}

# The mounts a run in the tree needs: /proc, /dev, the X server's sockets and
# the kept downloads.
mount_inside() {
    mount -t proc proc "$root/proc"
    mount --bind /dev "$root/dev"
    mkdir -p /tmp/.X11-unix "$root/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    mount --bind "$archives" "$root/var/cache/apt/archives"
}

# The package's Depends, as apt resolves them without the Recommends,
# installed once per Depends line into a layer of their own over the tree
# (an overlay's upper folder, kept in the cache); an index that the mirror
# has moved past is fetched anew.
make_deps_layer() { # folder depends
    rm -rf "$1.work"
    mkdir -p "$1" "$1.work" "$root"
    trap unmount_all EXIT
    mount -t overlay overlay -o "lowerdir=$base,upperdir=$1,workdir=$1.work" "$root"
    mount_inside
    if ! in_tree_apt satisfy -y -q --no-install-recommends "$2" >"$deps.log" 2>&1; then
        in_tree apt-get update -q >>"$deps.log" 2>&1
        in_tree_apt satisfy -y -q --no-install-recommends "$2" >>"$deps.log" 2>&1 ||
            { cat "$deps.log" >&2; fail "the package's Depends cannot be installed"; }
    fi
    unmount_all
    trap - EXIT
    rm -rf "$1.work"
}

unmount_all() {
    for m in "$root/var/cache/apt/archives" "$root/tmp/.X11-unix" "$root/dev" "$root/proc" "$root"; do
        if mountpoint -q "$m" 2>/dev/null; then umount -l "$m" || true; fi
    done
}

in_tree() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
}

# apt-get in the tree, with the kept downloads to itself: another run's apt
# would find them locked and give up.
in_tree_apt() {
    cache_locked "$archives" in_tree apt-get "$@"
}

# Every path of the tree but those that change by themselves.
file_list() {
    (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./tmp -o -path ./run \
        -o -path ./var/log -o -path ./var/cache/apt -o -path ./var/lib/apt -o -path ./sys \) -prune \
        -o -print | LC_ALL=C sort)
}

case $step in
setup)
    [ -f "$deb" ] || fail "no package at $deb"
    if [ "$(id -u)" -ne 0 ] || ! command -v debootstrap >/dev/null; then
        echo "SKIP: the minimal tree needs root and debootstrap" >&2
        exit 77
    fi
    mkdir -p "$cache" "$archives/partial"
    cache_entry "$base" "$base.complete" make_base
    unmount_all
    if grep -q -F " $state/" /proc/mounts; then fail "still mounted below $state"; fi
    rm -rf "$state"
    depends=$(dpkg-deb -f "$deb" Depends)
    deps="$base-deps-$(echo "$depends" | sha256sum | cut -c 1-8)"
    cache_entry "$deps" "$deps.complete" make_deps_layer "$depends"
    mkdir -p "$root" "$state/upper" "$state/work"
    trap unmount_all EXIT
    mount -t overlay overlay -o "lowerdir=$deps:$base,upperdir=$state/upper,workdir=$state/work" "$root"
    mount_inside
    file_list >"$state/before"
    cp "$deb" "$root/tmp/package.deb"
    in_tree_apt install -y -q --no-install-recommends /tmp/package.deb >"$state/install.log" 2>&1 ||
        { cat "$state/install.log" >&2; fail "apt-get install"; }
    # Nothing more than the package itself: its Depends were enough.
    grep -q '^0 upgraded, 1 newly installed' "$state/install.log" ||
        { cat "$state/install.log" >&2; fail "the package pulled in more than its Depends"; }
    trap - EXIT
    ;;
purge)
    [ -f "$state/before" ] || { echo "SKIP: no tree was set up" >&2; exit 77; }
    in_tree_apt purge -y -q quarmel-dodge >"$state/purge.log" 2>&1 ||
        { cat "$state/purge.log" >&2; fail "apt-get purge"; }
    file_list >"$state/after"
    if ! diff -u "$state/before" "$state/after"; then
        fail "the purge leaves the tree other than it found it"
    fi
    ;;
cleanup)
    unmount_all
    # Never delete through a mount that is still there (/dev is the host's).
    if grep -q -F " $state/" /proc/mounts; then fail "still mounted below $state"; fi
    rm -rf "$state"
    ;;
piuparts)
    # Install, purge and leftovers once more by Debian's own tool, from a copy
    # of the same tree. It takes about a minute, so a package that passed it
    # before, the same to the byte, is not tried again.
    if [ "$(id -u)" -ne 0 ] || ! command -v piuparts >/dev/null || [ ! -f "$base.complete" ]; then
        echo "SKIP: piuparts needs root, piuparts and the tree" >&2
        exit 77
    fi
    sum=$(sha256sum "$deb" | cut -d ' ' -f 1)
    passed="$cache/piuparts-passed/$sum"
    if [ -f "$passed" ]; then
        echo "piuparts passed this same package ($sum) before"
        exit 0
    fi
    mkdir -p "$state.piuparts"
    nice -n 19 piuparts --existing-chroot="$base" --distribution=$suite --mirror="$(mirror)" \
        --no-upgrade-test --tmpdir="$state.piuparts" "$deb" >"$state.piuparts.log" 2>&1 ||
        { tail -n 60 "$state.piuparts.log" >&2; rm -rf "$state.piuparts"; fail piuparts; }
    rm -rf "$state.piuparts"
    grep 'PASS' "$state.piuparts.log"
    mkdir -p "$cache/piuparts-passed"
    touch "$passed"
    ;;
*)
    fail "unknown step $step"
    ;;
esac
