#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, into build-sanitize/ or $QUARMEL_SANITIZE_DIR) and runs those that
# need no display server: core, drawing, frame loop, sound, cue decoder and
# the fuzz replays. Any report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QUARMEL_SANITIZE_DIR:-$root/build-sanitize}"
SDL3_PREFIX=""
while IFS='=' read -r key value; do
    [ "$key" = SDL3_PREFIX ] && SDL3_PREFIX=$value
done < <("$root/scripts/bootstrap.sh" --test)

flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_PREFIX_PATH="$SDL3_PREFIX" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DBUILD_TESTING=ON -DQUARMEL_BENCHMARKS=OFF >/dev/null
cmake --build "$build"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Mesa unloads its driver when the loop tests' context goes, and a leak
# inside an unloaded library can be neither named nor suppressed: loaded up
# front, they stay to the end.
preload=""
for lib in "/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so" \
    "/usr/lib/$(gcc -print-multiarch)/libEGL_mesa.so.0"; do
    [ -e "$lib" ] && preload="${preload:+$preload:}$lib"
done
LD_PRELOAD="$preload" ctest --test-dir "$build" -L unit --output-on-failure -j "$(nproc)"
