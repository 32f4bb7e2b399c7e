#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, into build-sanitize/: the preset sanitize) and runs those that
# need no display server: core, drawing, frame loop, sound, cue decoder and
# the fuzz replays. Any report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/sdl3_env.sh"
sdl3_env --test
cd "$root"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize

# Mesa unloads its driver when the loop tests' context goes, and a leak
# inside an unloaded library can be neither named nor suppressed: loaded up
# front, they stay to the end.
preload=""
for lib in "/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so" \
    "/usr/lib/$(gcc -print-multiarch)/libEGL_mesa.so.0"; do
    [ -e "$lib" ] && preload="${preload:+$preload:}$lib"
done
# The label and the sanitizers' options come with the test preset.
LD_PRELOAD="$preload" ctest --preset sanitize -j "$(nproc)"
