#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the game with its tests and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/configure.sh" --test
cd "$root"
# Most tests spend their time waiting on a game paced as a display is: on a
# small machine twice as many as there are cores keep it busy; on a larger
# one, a test per core already does.
jobs=$(nproc)
[ "$jobs" -lt 4 ] && jobs=$((jobs * 2))
ctest --preset test -j "$jobs"
# The same tests once more under AddressSanitizer and UBSan.
scripts/sanitize.sh
# The fuzzer on its instrumented SDL3 built, and the seeds run through it once.
scripts/fuzz.sh --replay
