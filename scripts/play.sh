#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the game and starts it from the repository root, where its sounds/ are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/configure.sh"
cd "$root"
exec build/src/quarmel-dodge
