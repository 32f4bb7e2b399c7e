#!/bin/sh
# SPDX-License-Identifier: MIT
# Two test runs at once against one empty cache (QUARMEL_CACHE in a scratch
# folder): each run makes the named entries one after the other, the two runs
# side by side. Both must succeed, each entry must be made once, by one of
# them (the other waits and takes it), and nothing may be left beside it.
#   cache_two_at_once.sh [--cached] <scratch folder> ENTRY...
# With --cached, the runs share the project's own cache instead, where the
# entries are made already (or made by one of them): what they use in place
# must bear two at once as well.
# ENTRY: wine (the booted Wine prefix), trixie-appstream (the trixie tree of
# the AppStream check), minimal-debian=<deb> (the minimal Debian tree, the
# layer of that package's Depends and the kept downloads, with the package
# installed and purged), sdl3 (scripts/bootstrap.sh: the SDL3 source and the
# Linux build), web (bootstrap --web: those, the emscripten tree and SDL3 for
# the web), tests (bootstrap --test: all of it, with SDL3 for Windows and
# puppeteer-core). From an empty cache, only wine is cheap enough for every
# test run; the others fetch and build for minutes.
set -eu
cached=0
[ "$1" = --cached ] && cached=1 && shift
scratch=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
checkout=$(cd "$here/../.." && pwd)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

set_up() { # run entry
    state="$scratch/run-$1"
    mkdir -p "$state"
    case $2 in
    wine)
        sh "$checkout/tests/windows/wine_prefix.sh" create "$state/wine"
        test -d "$state/wine/drive_c"
        sh "$checkout/tests/windows/wine_prefix.sh" remove "$state/wine"
        ;;
    trixie-appstream)
        sh "$checkout/tests/package/trixie_appstream.sh" setup
        ;;
    minimal-debian=*)
        deb=${2#minimal-debian=}
        sh "$checkout/tests/package/minimal_debian.sh" setup "$deb" "$state/minimal"
        sh "$checkout/tests/package/minimal_debian.sh" purge "$deb" "$state/minimal"
        sh "$checkout/tests/package/minimal_debian.sh" cleanup "$deb" "$state/minimal"
        ;;
    sdl3)
        "$checkout/scripts/bootstrap.sh" | grep '^SDL3_PREFIX=/'
        ;;
    web)
        "$checkout/scripts/bootstrap.sh" --web | grep '^SDL3_WEB_PREFIX=/'
        ;;
    tests)
        "$checkout/scripts/bootstrap.sh" --test | grep '^WEB_NODE_MODULES=/'
        ;;
    *)
        fail "unknown entry $2"
        ;;
    esac
}

# The minimal Debian tree and the trixie tree are root's alone (chroot).
case " $* " in
*" minimal-debian="* | *" trixie-appstream "*)
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: these entries need root" >&2
        exit 77
    fi
    ;;
esac
rm -rf "$scratch"
mkdir -p "$scratch"
if [ "$cached" -eq 0 ]; then
    QUARMEL_CACHE="$scratch/cache"
    export QUARMEL_CACHE
fi
cache=${QUARMEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quarmel-dodge}
mkdir -p "$cache"
for run in 1 2; do
    (
        for entry in "$@"; do
            echo "run $run: $entry"
            set_up "$run" "$entry"
        done
    ) >"$scratch/run-$run.log" 2>&1 &
    eval "pid$run=$!"
done
status=0
for run in 1 2; do
    eval "pid=\$pid$run"
    if ! wait "$pid"; then
        echo "--- run $run" >&2
        tail -n 40 "$scratch/run-$run.log" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] || fail "a run failed beside the other"

made=$(cat "$scratch/run-1.log" "$scratch/run-2.log" | sed -n 's/^cache: making //p' | sort)
echo "made:"
echo "$made"
twice=$(echo "$made" | uniq -d)
[ -z "$twice" ] || fail "made by both runs: $twice"
[ "$cached" -eq 1 ] || [ "$(echo "$made" | grep -c .)" -ge "$#" ] || fail "fewer entries made than named"
for entry in $made; do
    [ -e "$entry" ] || fail "$entry is not in place"
done
# (In the project's own cache, other runs may be at work beside us.)
if [ "$cached" -eq 0 ]; then
    left=$(find "$cache" -maxdepth 2 -name '*.new*')
    [ -z "$left" ] || fail "left beside the entries: $left"
fi
rm -rf "$scratch"
