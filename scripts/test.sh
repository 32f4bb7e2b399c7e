#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the game with its tests and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/configure.sh" --test
cd "$root"
# Most tests spend their time waiting on a game paced as a display is, so
# twice as many as there are cores run side by side.
ctest --preset test -j "$(($(nproc) * 2))"
# The same tests once more under AddressSanitizer and UBSan.
scripts/sanitize.sh
