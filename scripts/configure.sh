#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Bootstraps, then configures and builds the game into build/ (or
# $QUARMEL_BUILD_DIR). With --test it also builds the tests and, first, the
# Debian package (build-package/, scripts/package.sh), the Windows cross
# build (build-windows/, its player's folder in dist/) and the Windows release
# with its .zip (build-windows-package/packages/), whose tests then run as part
# of the native build's tests.
#   scripts/configure.sh [--test]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QUARMEL_BUILD_DIR:-$root/build}"
SDL3_PREFIX=""
SDL3_WINDOWS_PREFIX=""
found=$("$root/scripts/bootstrap.sh" "$@")
while IFS='=' read -r key value; do
    case "$key" in
    SDL3_PREFIX) SDL3_PREFIX=$value ;;
    SDL3_WINDOWS_PREFIX) SDL3_WINDOWS_PREFIX=$value ;;
    esac
done <<<"$found"

tests=OFF
windows_dir=""
package_dir=""
windows_zip=""
if [ "${1:-}" = "--test" ]; then
    tests=ON
    package_dir="$build-package"
    QUARMEL_PACKAGE_DIR="$package_dir" "$root/scripts/package.sh" deb >/dev/null
    windows_dir="$build-windows"
    cmake -S "$root" -B "$windows_dir" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_PREFIX_PATH="$SDL3_WINDOWS_PREFIX" -DBUILD_TESTING=ON -DQUARMEL_BENCHMARKS=OFF \
        >/dev/null
    cmake --build "$windows_dir"
    cmake --install "$windows_dir" --prefix "$windows_dir/dist" >/dev/null

    windows_zip=$(QUARMEL_WINDOWS_PACKAGE_DIR="$build-windows-package" \
        "$root/scripts/package.sh" zip | tail -n 1)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$SDL3_PREFIX" \
    -DBUILD_TESTING=$tests -DQUARMEL_BENCHMARKS=$tests -DQUARMEL_WINDOWS_DIR="$windows_dir" \
    -DQUARMEL_PACKAGE_DIR="$package_dir" -DQUARMEL_WINDOWS_ZIP="$windows_zip" >/dev/null
cmake --build "$build"
