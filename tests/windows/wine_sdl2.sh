#!/bin/sh
# SPDX-License-Identifier: MIT
# Debian 12's SDL2 (libsdl2-2.0-0), unpacked into the project's cache and not
# installed, for Wine's SDL bus (winebus.so loads libSDL2-2.0.so.0 when it
# finds one): through it a pad that SDL2 sees reaches a Windows program. It
# comes through the machine's own apt sources, once for its version; LINK is
# then a link to the unpacked tree.
#   wine_sdl2.sh LINK
set -eu
link=$1
. "$(dirname "$0")/../../scripts/lib/cache_entry.sh"

unpack() { # folder version
    mkdir -p "$1"
    (cd "$1" && apt-get download "libsdl2-2.0-0=$2" >/dev/null 2>&1)
    dpkg-deb -x "$1"/libsdl2-2.0-0_*.deb "$1/root"
    test -e "$1/root/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0"
}

version=$(apt-cache policy libsdl2-2.0-0 | sed -n 's/^ *Candidate: //p')
[ -n "$version" ] && [ "$version" != "(none)" ] || { echo "no libsdl2-2.0-0 in the apt sources" >&2; exit 1; }
entry="$quarmel_cache/wine-sdl2-$(printf '%s' "$version" | tr -c 'A-Za-z0-9.+\n' '_')"
cache_entry "$entry" "$entry/.complete" unpack "$version"
ln -sfn "$entry/root" "$link"
