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

windows_build() {
    cmake --preset windows >/dev/null &&
        cmake --build --preset windows &&
        cmake --install build-windows >/dev/null
}

preset=native
if [ "${1:-}" = "--test" ]; then
    preset=test
    # The four other builds side by side, as each has long stretches on one
    # core (configuring, linking, packing); the bootstrap above has made all
    # that they need. Each one's output follows when it is done.
    logs=$(mktemp -d)
    trap 'rm -rf "$logs"' EXIT
    builds=(deb windows zip web)
    pids=()
    for build in "${builds[@]}"; do
        case $build in
        deb) scripts/package.sh deb ;;
        windows) windows_build ;;
        zip) scripts/package.sh zip ;;
        web) scripts/web.sh build --test ;;
        esac >"$logs/$build" 2>&1 &
        pids+=($!)
    done
    failed=0
    for i in "${!builds[@]}"; do
        log="$logs/${builds[$i]}"
        wait "${pids[$i]}" || { failed=1; echo "configure: the ${builds[$i]} build failed" >>"$log"; }
        cat "$log" >&2
    done
    [ "$failed" -eq 0 ] || exit 1
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
