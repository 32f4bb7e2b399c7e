#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a package of the game and prints its path as the last line:
#   scripts/package.sh [deb]   the Debian package, in build-package/ (or
#                              $QUARMEL_PACKAGE_DIR): a release build with
#                              Debian's hardening flags, no tests, CPack's .deb
#   scripts/package.sh zip     the Windows .zip, in build-windows-package/ (or
#                              $QUARMEL_WINDOWS_PACKAGE_DIR): a cross-built
#                              release, no tests, CPack's .zip
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind="${1:-deb}"
SDL3_PREFIX=""
SDL3_WINDOWS_PREFIX=""
case "$kind" in
deb) found=$("$root/scripts/bootstrap.sh") ;;
zip) found=$("$root/scripts/bootstrap.sh" --test) ;;
*) echo "usage: scripts/package.sh [deb | zip]" >&2; exit 2 ;;
esac
while IFS='=' read -r key value; do
    case "$key" in
    SDL3_PREFIX) SDL3_PREFIX=$value ;;
    SDL3_WINDOWS_PREFIX) SDL3_WINDOWS_PREFIX=$value ;;
    esac
done <<<"$found"

if [ "$kind" = zip ]; then
    build="${QUARMEL_WINDOWS_PACKAGE_DIR:-$root/build-windows-package}"
    cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_PREFIX_PATH="$SDL3_WINDOWS_PREFIX" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        >/dev/null
    cmake --build "$build" >&2
    rm -rf "$build/packages"
    cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$build/packages" >&2
    ls "$build"/packages/quarmel-dodge-*.zip
    exit 0
fi

build="${QUARMEL_PACKAGE_DIR:-$root/build-package}"
# The flags Debian builds its own packages with, all hardening on; CMake
# has no CPPFLAGS, so they go with the compiler flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
# Debian keeps the binaries of games in /usr/games.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_BINDIR=games \
    -DCMAKE_PREFIX_PATH="$SDL3_PREFIX" \
    -DCMAKE_C_FLAGS="$cppflags $(dpkg-buildflags --get CFLAGS)" \
    -DCMAKE_CXX_FLAGS="$cppflags $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" >&2
(cd "$build" && cpack -G DEB >&2)
ls "$build"/quarmel-dodge_*.deb
