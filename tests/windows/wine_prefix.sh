#!/bin/sh
# SPDX-License-Identifier: MIT
# A Wine prefix for one test run: made before the Windows tests, removed after.
#   wine_prefix.sh create|remove DIR
set -eu
export WINEPREFIX="$2" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "$1" in
create)
    rm -rf "$WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1
    wineserver -w
    test -d "$WINEPREFIX/drive_c"
    ;;
remove)
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    ;;
esac
