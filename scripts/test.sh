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
# Meanwhile the sanitizer build, niced, in what the tests leave of the cores;
# its output follows theirs.
sanitize_log=$(mktemp)
trap 'rm -f "$sanitize_log"' EXIT
nice -n 19 scripts/sanitize.sh --build >"$sanitize_log" 2>&1 &
sanitize_build=$!
tests=0
ctest --preset test -j "$jobs" || tests=$?
built=0
wait "$sanitize_build" || built=$?
cat "$sanitize_log"
[ "$tests" -eq 0 ] || exit "$tests"
[ "$built" -eq 0 ] || exit "$built"
# The same tests once more under AddressSanitizer and UBSan.
scripts/sanitize.sh
