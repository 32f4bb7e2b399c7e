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
cache="${QUARMEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quarmel-dodge}"

# Named by Wine's version (Wine updates a prefix of another one as it
# starts), the user and the home folder (the user's folders link into it).
booted_prefix() {
    key=$(printf '%s\n' "$(wine --version 2>/dev/null)" "$(id -u)" "$HOME" "$WINEDLLOVERRIDES" |
        sha256sum | cut -c 1-8)
    booted="$cache/wine-prefix-$key"
    [ -d "$booted/drive_c" ] && return
    mkdir -p "$cache"
    fresh="$booted.new-$$"
    rm -rf "$fresh"
    WINEPREFIX="$fresh" wine wineboot --init >/dev/null 2>&1
    WINEPREFIX="$fresh" wineserver -w
    test -d "$fresh/drive_c"
    # Whole or not at all, also when another run got there first.
    mv -T "$fresh" "$booted" 2>/dev/null || rm -rf "$fresh"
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
