#!/usr/bin/env bash
# Bootstraps, then configures and builds into build/ (or $QUARMEL_BUILD_DIR).
#   scripts/configure.sh [--test]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QUARMEL_BUILD_DIR:-$root/build}"
prefix=$("$root/scripts/bootstrap.sh" "$@" | tail -n 1)
tests=OFF
[ "${1:-}" = "--test" ] && tests=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DQUARMEL_TESTS=$tests -DQUARMEL_BENCHMARKS=$tests >/dev/null
cmake --build "$build"
