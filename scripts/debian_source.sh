#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian source package (debian/, for Debian 13 and later, against
# Debian's own SDL3) built as Debian's build daemons build it: the source
# package made from this checkout (our files as the upstream tarball, debian/
# beside it), its Build-Depends installed by `apt-get build-dep` of the .dsc
# into a clean trixie tree, and `dpkg-buildpackage` there as a user without
# root. Then trixie's lintian on the source and the binary, and the
# autopkgtests of debian/tests run by autopkgtest against the built .deb.
#
# The trees (mmdebstrap: the build daemons' variant, and one with lintian and
# autopkgtest) are made once into the cache (QUARMEL_CACHE, default
# ~/.cache/quarmel-dodge), keyed by their package lists, through the mirror
# of this machine's apt sources; each step works on an overlay of a tree that
# vanishes with it, so the trees stay as they were made. The results are kept
# in the cache too, keyed by every file of the checkout, the trees and this
# script, so that a second run with nothing changed only reads them.
# Root only (mmdebstrap, mounts, chroot, the build's own user).
#
#   debian_source.sh build <state folder>   builds (or takes from the cache);
#                                           <state folder>/result is the
#                                           folder of the results
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Two runs at once share the cache: each entry is made aside and moved into
# place under a lock of its own, and the kept downloads are used under one.
source "$root/scripts/lib/cache_entry.sh"
cache=$quarmel_cache
suite=trixie
# Downloaded packages, kept across runs outside the trees.
archives="$cache/debian13-source-archives"

say() { echo "debian_source: $*" >&2; }

# Each step's time, for the log.
step_start=$SECONDS
took() { # what
    say "$1: $((SECONDS - step_start)) s"
    step_start=$SECONDS
}
fail() { say "$*"; exit 1; }

# A trixie tree, once (cache_entry). The package index stays in it, for
# apt-get build-dep.
mmdebstrap_tree() { # folder variant packages
    mmdebstrap --quiet --variant="$2" ${3:+--include="$3"} --skip=cleanup/apt/lists \
        "$suite" "$1" "$("$root/scripts/debian_mirror.sh")" >&2
}

make_tree() { # name variant packages
    local tree
    tree="$cache/debian13-$1-$(printf '%s\n' "$suite" "$2" "$3" | sha256sum | cut -c 1-8)"
    cache_entry "$tree" "$tree/.complete" mmdebstrap_tree "$2" "$3"
    echo "$tree"
}

# Runs a command in an overlay of LOWERS (trees, colon-separated, top first)
# whose changes go to UPPER, as USER, in /srv/work (the folder WORK), in a
# mount namespace of its own: every mount vanishes with the command, however
# it ends.
in_overlay() { # upper lowers user work cmd...
    local upper=$1 lowers=$2 user=$3 work=$4
    shift 4
    mkdir -p "$upper/root" "$upper/work" "$upper/merged" "$archives/partial"
    unshare --mount --propagation private -- /bin/sh -euc '
        upper=$1 lowers=$2 user=$3 work=$4 archives=$5
        shift 5
        m=$upper/merged
        mount -t overlay overlay -o "lowerdir=$lowers,upperdir=$upper/root,workdir=$upper/work" "$m"
        mount -t proc proc "$m/proc"
        mount --rbind /dev "$m/dev"
        mount --bind /etc/resolv.conf "$m/etc/resolv.conf"
        mount --bind "$archives" "$m/var/cache/apt/archives"
        mkdir -p "$m/srv/work"
        mount --bind "$work" "$m/srv/work"
        exec chroot --userspec="$user" "$m" /usr/bin/env -i -C /srv/work \
            PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/srv/work/home LANG=C.UTF-8 \
            DEBIAN_FRONTEND=noninteractive "$@"
    ' sh "$upper" "$lowers" "$user" "$work" "$archives" "$@"
}

# The kept downloads to one apt at a time: another run's apt would find them
# locked and give up.
with_archives() { # cmd...
    mkdir -p "$archives/partial"
    cache_locked "$archives" "$@"
}

# Every file of the upstream source, as git knows it (committed or not,
# without what .gitignore leaves out), without debian/.
upstream_files() {
    (cd "$root" && git ls-files -z --cached --others --exclude-standard) |
        tr '\0' '\n' | grep -v '^debian/' | LC_ALL=C sort |
        while IFS= read -r f; do [ -f "$root/$f" ] && printf '%s\n' "$f"; done
}

# The upstream tarball from those files, the same bytes on every machine:
# the changelog's time, no owner, modes as git has them.
make_orig() { # files-list out epoch dir
    tar -C "$root" --no-recursion --verbatim-files-from -T "$1" --format=gnu \
        --mtime="@$3" --owner=0 --group=0 --numeric-owner --mode='a+rX,u+w,go-w' \
        --transform="s,^,$4/," -cf - | xz -6 -T1 >"$2"
}

# The source package built, linted and tested into FOLDER (cache_entry), from
# the files listed in $files.
build_result() { # folder
    local work=$1
    mkdir -p "$work/home"
    say "building $name $version in a clean $suite tree ($work)"
    make_orig "$files" "$work/${name}_$upstream.orig.tar.xz" "$epoch" "$name-$upstream"
    cp -a "$root/debian" "$work/debian"
    local dsc="${name}_$version.dsc"
    local arch
    arch=$(dpkg --print-architecture)
    # The maintainer's side: the source package, by trixie's dpkg-source.
    in_overlay "$work/upper" "$buildd" 0:0 "$work" sh -euc '
        tar -xf "$1_$2.orig.tar.xz"
        mv debian "$1-$2/debian"
        dpkg-source -b "$1-$2"
        rm -rf "$1-$2"
    ' sh "$name" "$upstream" >"$work/source.log" 2>&1 ||
        { cat "$work/source.log" >&2; fail "dpkg-source -b"; }
    took "the source package"
    # The build daemon's: what the .dsc asks for, into the clean tree (the
    # index fetched anew where the mirror has moved past it), then the build
    # as a user without root, the unit tests in dh_auto_test.
    mkdir -p "$work/build"
    chown 65534:65534 "$work/build" "$work/home"
    local jobs
    jobs=$(nproc)
    [ "$jobs" -gt 4 ] && jobs=4
    with_archives in_overlay "$work/upper" "$buildd" 0:0 "$work" sh -euc '
        apt-get build-dep -y -q "./$1" || { apt-get update -q && apt-get build-dep -y -q "./$1"; }
    ' sh "$dsc" >"$work/build-dep.log" 2>&1 ||
        { tail -n 40 "$work/build-dep.log" >&2; fail "apt-get build-dep ./$dsc"; }
    took "apt-get build-dep"
    in_overlay "$work/upper" "$buildd" 65534:65534 "$work" sh -euc '
        cd build
        dpkg-source -x "../$1" src
        cd src
        DEB_BUILD_OPTIONS="parallel=$2" dpkg-buildpackage -us -uc -b
    ' sh "$dsc" "$jobs" >"$work/build.log" 2>&1 ||
        {
            # A failed unit test's own output, which the summary at the end
            # leaves out, then the end.
            sed -n '/\*\*\*Failed\|\*\*\*Timeout\|\*\*\*Exception/,+40p' "$work/build.log" | head -n 200 >&2
            tail -n 60 "$work/build.log" >&2
            fail "dpkg-buildpackage"
        }
    took "dpkg-buildpackage"
    mv "$work"/build/*.deb "$work"/build/*.buildinfo "$work"/build/*.changes "$work/"
    rm -rf "$work/upper" "$work/build"
    local changes="${name}_${version}_$arch.changes"

    # trixie's lintian on both, and the autopkgtests against the built .deb,
    # each in an overlay of the tools tree of its own.
    in_overlay "$work/upper" "$tools" 65534:65534 "$work" \
        lintian -I --pedantic "$dsc" >"$work/lintian-source.txt" 2>&1 || true
    in_overlay "$work/upper" "$tools" 65534:65534 "$work" \
        lintian -I --pedantic "$changes" >"$work/lintian-binary.txt" 2>&1 || true
    rm -rf "$work/upper"
    took "lintian"
    local rc=0
    with_archives in_overlay "$work/upper" "$tools" 0:0 "$work" \
        autopkgtest --output-dir=/srv/work/autopkgtest --summary-file=/srv/work/autopkgtest-summary \
        "${name}_${version}_$arch.deb" "$dsc" -- null >"$work/autopkgtest.log" 2>&1 || rc=$?
    rm -rf "$work/upper" "$work/autopkgtest/binaries"
    took "autopkgtest"
    # 0 all passed, 2 some skipped, 4 some failed, 8 none to run: a result;
    # anything else (the testbed or apt failed) is none, and not kept.
    case $rc in
    0 | 2 | 4 | 8) echo "$rc" >"$work/autopkgtest-status" ;;
    *) tail -n 40 "$work/autopkgtest.log" >&2; fail "autopkgtest could not run (status $rc)" ;;
    esac
    rm -rf "$work/home"
    say "built into ${work%.new}"
}

build() { # state
    local state=$1
    # The build's files belong to the build's own user, whom only root can
    # take them from.
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: building in a trixie tree needs root" >&2
        exit 77
    fi
    command -v mmdebstrap >/dev/null || { echo "SKIP: no mmdebstrap" >&2; exit 77; }
    mkdir -p "$cache"
    # The build daemons' own variant: Essential, apt and build-essential.
    buildd=$(make_tree buildd buildd "")
    tools=$(make_tree tools buildd lintian,autopkgtest)
    took "the trees"

    name=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Source)
    version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
    upstream=${version%-*}
    epoch=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Timestamp)

    files=$(mktemp)
    trap 'rm -f "$files"' EXIT
    upstream_files >"$files"
    local key result
    key=$( {
        # The owner's execute bit, as git keeps it.
        (cd "$root" && tr '\n' '\0' <"$files" | xargs -0 stat -c '%A %n' | cut -c 4,11-)
        (cd "$root" && tr '\n' '\0' <"$files" | xargs -0 sha256sum)
        (cd "$root" && find debian -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
        sha256sum <"$0"
        echo "$buildd $tools"
    } | sed "s|$cache|.|g" | sha256sum | cut -c 1-8)
    result="$cache/debian-source-$key"
    mkdir -p "$state"
    ln -sfn "$result" "$state/result"
    [ -f "$result/.complete" ] && say "using the cached build $result"
    cache_entry "$result" "$result/.complete" build_result
}

# Read whole before it runs, so that a change to this file while it builds
# leaves the running one alone.
main() {
    case "${1:-}" in
    build)
        [ $# -eq 2 ] || { echo "usage: debian_source.sh build <state folder>" >&2; exit 2; }
        build "$2"
        ;;
    *)
        echo "usage: debian_source.sh build <state folder>" >&2
        exit 2
        ;;
    esac
}
main "$@"; exit
