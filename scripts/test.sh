#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the game with its tests and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/configure.sh" --test
cd "$root"
ctest --preset test -j "$(nproc)"
# The same tests once more under AddressSanitizer and UBSan.
scripts/sanitize.sh
