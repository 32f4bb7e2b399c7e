#!/bin/sh
# SPDX-License-Identifier: MIT
# Wine prefixes for one test run: made before the Windows tests, removed
# after, each with a Wine server of its own. All are copies of one booted
# prefix, kept in the project's cache (QUARMEL_CACHE, default
# ~/.cache/quarmel-dodge) for this Wine, user and home folder, as booting
# one takes a core some ten seconds; the first run boots it there.
#   wine_prefix.sh create|remove DIR...
set -eu
action=$1
shift
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
. "$(dirname "$0")/../../scripts/lib/cache_entry.sh"

boot_prefix() { # folder
    WINEPREFIX="$1" wine wineboot --init >/dev/null 2>&1
    WINEPREFIX="$1" wineserver -w
    test -d "$1/drive_c"
}

# Named by Wine's version (Wine updates a prefix of another one as it
# starts), the user and the home folder (the user's folders link into it).
# Booted once, beside its place, under a lock: two runs at once share it.
booted_prefix() {
    key=$(printf '%s\n' "$(wine --version 2>/dev/null)" "$(id -u)" "$HOME" "$WINEDLLOVERRIDES" |
        sha256sum | cut -c 1-8)
    booted="$quarmel_cache/wine-prefix-$key"
    cache_entry "$booted" "$booted/drive_c" boot_prefix
}

case "$action" in
create)
    booted_prefix
    for dir in "$@"; do
        rm -rf "$dir"
        cp -a "$booted" "$dir"
    done
    ;;
remove)
    for dir in "$@"; do
        WINEPREFIX="$dir" wineserver -k 2>/dev/null || true
        rm -rf "$dir"
    done
    ;;
esac
