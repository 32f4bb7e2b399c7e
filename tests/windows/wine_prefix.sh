#!/bin/sh
# SPDX-License-Identifier: MIT
# Wine prefixes for one test run: made before the Windows tests, removed
# after. The first is booted, the others are copies of it, each with a Wine
# server of its own.
#   wine_prefix.sh create|remove DIR...
set -eu
action=$1
shift
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "$action" in
create)
    export WINEPREFIX="$1"
    for dir in "$@"; do
        rm -rf "$dir"
    done
    wine wineboot --init >/dev/null 2>&1
    wineserver -w
    test -d "$WINEPREFIX/drive_c"
    shift
    for dir in "$@"; do
        cp -a "$WINEPREFIX" "$dir"
    done
    ;;
remove)
    for dir in "$@"; do
        WINEPREFIX="$dir" wineserver -k 2>/dev/null || true
        rm -rf "$dir"
    done
    ;;
esac
