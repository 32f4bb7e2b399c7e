#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a package of the game and prints its path as the last line:
#   scripts/package.sh [deb]   the Debian package, in build-package/ (the
#                              preset package): a release build with Debian's
#                              hardening flags, no tests, CPack's .deb
#   scripts/package.sh zip     the Windows .zip, in build-windows-package/
#                              (the preset windows-package): a cross-built
#                              release, no tests, CPack's .zip
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind="${1:-deb}"
source "$root/scripts/lib/sdl3_env.sh"
case "$kind" in
deb) sdl3_env ;;
zip) sdl3_env --test ;;
*) echo "usage: scripts/package.sh [deb | zip]" >&2; exit 2 ;;
esac
cd "$root"

if [ "$kind" = zip ]; then
    cmake --preset windows-package >/dev/null
    cmake --build --preset windows-package >&2
    rm -rf build-windows-package/packages
    cpack --preset windows-package >&2
    ls "$root"/build-windows-package/packages/quarmel-dodge-*.zip
    exit 0
fi

# The flags Debian builds its own packages with, all hardening on, in the
# environment where the preset takes them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
cmake --preset package >/dev/null
cmake --build --preset package >&2
cpack --preset package >&2
ls "$root"/build-package/quarmel-dodge_*.deb
