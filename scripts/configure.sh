#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Bootstraps, then configures and builds the game into build/ (the preset
# native). With --test (the preset test) it also builds the tests and, first,
# the Debian package (build-package/, scripts/package.sh), the Windows cross
# build (build-windows/, its player's folder in build-windows/dist/) and the
# Windows release with its .zip (build-windows-package/packages/) and the
# WebAssembly build with its site and .zip (build-web/, scripts/web.sh), whose
# tests then run as part of the native build's tests.
#   scripts/configure.sh [--test]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/sdl3_env.sh"
sdl3_env "$@"
cd "$root"

preset=native
if [ "${1:-}" = "--test" ]; then
    preset=test
    scripts/package.sh deb >/dev/null
    cmake --preset windows >/dev/null
    cmake --build --preset windows
    cmake --install build-windows >/dev/null
    scripts/package.sh zip >/dev/null
    scripts/web.sh build --test >/dev/null
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
