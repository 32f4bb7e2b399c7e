#!/bin/sh
# SPDX-License-Identifier: MIT
# Debian 13's own AppStream validator, which a trixie lintian runs too, in a
# small trixie tree of its own, made once by mmdebstrap into the project's
# cache from the mirror of this machine's apt sources. Nothing of it is
# installed into the system; running in it needs root (chroot).
#   trixie_appstream.sh setup                 make the tree if it is missing
#   trixie_appstream.sh validate <unpacked>   appstreamcli validate, strictly,
#                                             on the package's metainfo, and
#                                             validate-tree, as lintian runs it
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib/cache_entry.sh"
packages=appstream
excludes="--dpkgopt=path-exclude=/usr/share/doc/* --dpkgopt=path-exclude=/usr/share/man/*
--dpkgopt=path-exclude=/usr/share/locale/*"
key=$(printf '%s\n' trixie apt $packages $excludes | sha256sum | cut -c 1-8)
tree="$quarmel_cache/trixie-appstream-$key"

make_tree() { # folder
    mmdebstrap --quiet --variant=apt --include=$packages $excludes \
        trixie "$1" "$("$here/../../scripts/debian_mirror.sh")" >&2
}

if [ "$(id -u)" -ne 0 ] || ! command -v mmdebstrap >/dev/null; then
    echo "SKIP: the trixie tree needs root and mmdebstrap" >&2
    exit 77
fi
case $1 in
setup)
    cache_entry "$tree" "$tree/.complete" make_tree
    ;;
validate)
    [ -f "$tree/.complete" ] || { echo "no trixie tree yet: trixie_appstream.sh setup" >&2; exit 1; }
    unpacked=$(realpath "$2")
    # In a mount namespace of its own, so that the bind mount vanishes with
    # the command and the cached tree stays as it was made.
    unshare --mount --propagation private -- /bin/sh -euc '
        mount --bind "$2" "$1/mnt"
        in_tree() { t=$1; shift; chroot "$t" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"; }
        in_tree "$1" appstreamcli validate --no-net --strict --explain \
            /mnt/usr/share/metainfo/io.github.quarmeldodge.QuarmelDodge.metainfo.xml
        in_tree "$1" appstreamcli validate-tree --no-net --explain /mnt
    ' sh "$tree" "$unpacked"
    ;;
*)
    echo "usage: trixie_appstream.sh setup | validate <unpacked package>" >&2
    exit 2
    ;;
esac
