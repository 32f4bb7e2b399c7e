#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package of the game into build-package/ (or
# $QUARMEL_PACKAGE_DIR): a release build with Debian's hardening flags, no
# tests, and CPack's .deb. Prints the package's path as its last line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QUARMEL_PACKAGE_DIR:-$root/build-package}"
SDL3_PREFIX=""
found=$("$root/scripts/bootstrap.sh")
while IFS='=' read -r key value; do
    [ "$key" = SDL3_PREFIX ] && SDL3_PREFIX=$value
done <<<"$found"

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
cmake --build "$build"
(cd "$build" && cpack -G DEB >&2)
ls "$build"/quarmel-dodge_*.deb
