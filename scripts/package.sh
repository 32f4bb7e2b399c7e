#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a package of the game and prints its path as the last line:
#   scripts/package.sh [deb]   the Debian package, in build-package/ (the
#                              preset package): a release build with Debian's
#                              hardening flags, no tests, CPack's .deb
#   scripts/package.sh zip     the Windows .zip, in build-windows-package/
#                              (the preset windows-package): a cross-built
#                              release, no tests, CPack's .zip, and
#                              SHA256SUMS beside it
# Both are the same to the bit wherever the checkout and the SDL3 cache are,
# and whichever folder this is started from: their time stamps are the
# changelog's (or $SOURCE_DATE_EPOCH, if set), told in UTC whatever the
# builder's time zone, and no path of this machine ends up in them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind="${1:-deb}"
source "$root/scripts/lib/sdl3_env.sh"
case "$kind" in
deb) sdl3_env ;;
zip) sdl3_env --windows ;;
*) echo "usage: scripts/package.sh [deb | zip]" >&2; exit 2 ;;
esac
cd "$root"

# The folders CPack makes take their modes from the umask, as with
# dpkg-buildpackage.
umask 022
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l release/debian/changelog -S Timestamp)}
export SOURCE_DATE_EPOCH

# The paths a build could record (file names in assertions, debugging data),
# each under a name that is the same on every machine. Quoted, for paths with
# spaces; CMake hands its flags to the shell as they are.
prefix_maps() { # sdl3-prefix
    printf '"-ffile-prefix-map=%s=%s" ' "$root" . "$1" sdl3
}

if [ "$kind" = zip ]; then
    # The stack protector, as in SDL3.dll; -static (the game's own) links its
    # runtime in.
    CFLAGS="-fstack-protector-strong $(prefix_maps "$SDL3_WINDOWS_PREFIX")"
    export CFLAGS CXXFLAGS="$CFLAGS" LDFLAGS="-fstack-protector-strong"
    cmake --preset windows-package >/dev/null
    cmake --build --preset windows-package >&2
    rm -rf build-windows-package/packages
    # A .zip entry's time is in local time (DOS's): the builder's time zone
    # would be in the bytes.
    TZ=UTC0 cpack --preset windows-package >&2
    # Published beside the .zip, for players to check the download against
    # (the README says how): sha256sum -c reads it.
    (cd build-windows-package/packages && sha256sum -- *.zip >SHA256SUMS)
    ls "$root"/build-windows-package/packages/quarmel-dodge-*.zip
    exit 0
fi

# The flags Debian builds its own packages with, all hardening on (SDL3 gets
# the same), in the environment where the preset takes them, with our prefix
# maps in place of dpkg's, which names the folder dpkg-buildflags runs in and
# none where its path has a space.
deb_flags() { # CPPFLAGS|CFLAGS|CXXFLAGS|LDFLAGS
    DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1" |
        tr ' ' '\n' | grep -v -e '^-ffile-prefix-map=' -e '^$' | paste -s -d ' '
}
maps=$(prefix_maps "$SDL3_PREFIX")
CPPFLAGS=$(deb_flags CPPFLAGS)
CFLAGS="$(deb_flags CFLAGS) $maps"
CXXFLAGS="$(deb_flags CXXFLAGS) $maps"
LDFLAGS=$(deb_flags LDFLAGS)
export CPPFLAGS CFLAGS CXXFLAGS LDFLAGS
cmake --preset package >/dev/null
cmake --build --preset package >&2
cpack --preset package >&2
ls "$root"/build-package/quarmel-dodge_*.deb
