#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the game with its tests and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QUARMEL_BUILD_DIR:-$root/build}"
"$root/scripts/configure.sh" --test
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
# The same tests once more under AddressSanitizer and UBSan.
"$root/scripts/sanitize.sh"
