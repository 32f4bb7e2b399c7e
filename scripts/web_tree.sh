#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The WebAssembly toolchain. Debian 12's emscripten is too old for SDL3, so
# emscripten comes from Debian's next release, as a tree of its own made once
# by mmdebstrap into the cache (QUARMEL_CACHE, default ~/.cache/quarmel-dodge),
# through the mirror this machine's apt already uses. Nothing of it is
# installed into the system. Making the tree and running in it need root
# (mmdebstrap, chroot, mounts): as root, or else through sudo -n.
#
#   web_tree.sh path        makes the tree if it is missing; prints its path
#   web_tree.sh run CMD...  runs CMD inside the tree, as the caller, in the
#                           current folder, with the checkout, the cache and
#                           /tmp at their own paths, in a clean environment
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/cache_entry.sh"
cache=$quarmel_cache

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo -n "$@"
    fi
}

# emscripten's prebuilt LTO and PIC libraries (the game needs neither), the
# documentation and the translations: a third of the tree. Its test/ folder
# stays, dpkg needs it.
packages=emscripten,cmake,ninja-build,googletest
excludes=(
    '--dpkgopt=path-exclude=/usr/share/emscripten/cache/sysroot/lib/wasm32-emscripten/lto/*'
    '--dpkgopt=path-exclude=/usr/share/emscripten/cache/sysroot/lib/wasm32-emscripten/lto-pic/*'
    '--dpkgopt=path-exclude=/usr/share/emscripten/cache/sysroot/lib/wasm32-emscripten/pic/*'
    '--dpkgopt=path-exclude=/usr/share/emscripten/docs/*'
    '--dpkgopt=path-exclude=/usr/share/doc/*'
    '--dpkgopt=path-include=/usr/share/doc/*/copyright'
    '--dpkgopt=path-exclude=/usr/share/man/*'
    '--dpkgopt=path-exclude=/usr/share/locale/*'
)
key=$(printf '%s\n' trixie "$packages" "${excludes[@]}" | sha256sum | cut -c 1-8)
tree="$cache/emscripten-trixie-$key"

# Made beside its place and moved there under a lock (cache_entry), so that
# two runs at once share one; a cut-off one is made again.
make_tree() { # folder
    local mirror
    mirror=$("$root/scripts/debian_mirror.sh")
    echo "web_tree: making the emscripten tree $tree" >&2
    # mmdebstrap mounts /proc and /dev in the tree for the package scripts and
    # takes them down again, also when it fails.
    as_root mmdebstrap --quiet --variant=apt --include="$packages" "${excludes[@]}" \
        trixie "$1" "$mirror" >&2
    # emscripten builds the system libraries that it has no prebuilt copy of
    # into its cache on first use: that cache must be the caller's (emscripten
    # locks it itself while it writes there).
    as_root chown -R "$(id -u):$(id -g)" "$1/usr/share/emscripten/cache"
}

# In a mount namespace of its own: every mount below vanishes with the
# command, however it ends, and none is ever seen outside.
run_in_tree() {
    local binds=("$root" "$cache" /tmp "$PWD")
    as_root unshare --mount --propagation private -- /bin/sh -euc '
        tree=$1 user=$2 dir=$3
        shift 3
        mount -t proc proc "$tree/proc"
        mount --rbind /dev "$tree/dev"
        while [ "$1" != -- ]; do
            mkdir -p "$tree$1"
            mount --bind "$1" "$tree$1"
            shift
        done
        shift
        exec chroot --userspec="$user" "$tree" /usr/bin/env -i -C "$dir" \
            PATH=/usr/bin:/bin HOME=/tmp LANG=C.UTF-8 "$@"
    ' sh "$tree" "$(id -u):$(id -g)" "$PWD" "${binds[@]}" -- "$@"
}

case "${1:-}" in
path)
    # The tree is root's, and so are its stamp and its move into place.
    cache_entry_as=as_root
    cache_entry "$tree" "$tree/.complete" make_tree
    echo "$tree"
    ;;
run)
    shift
    [ -f "$tree/.complete" ] || { echo "web_tree: no tree yet; run web_tree.sh path" >&2; exit 1; }
    run_in_tree "$@"
    ;;
*)
    echo "usage: web_tree.sh path | run CMD..." >&2
    exit 2
    ;;
esac
