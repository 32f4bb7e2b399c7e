#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the game and starts it from the repository root, where its sounds/ are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/configure.sh"
cd "$root"
exec "${QUARMEL_BUILD_DIR:-$root/build}/src/quarmel-dodge"
