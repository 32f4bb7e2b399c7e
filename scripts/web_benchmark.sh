#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web build in headless Chromium (bench/web/web_bench.mjs): the game's
# site, the game's frames with ten balls and a minimal SDL3 page, page after
# page in one browser; swaps a second against the page's animation frames,
# draw calls a frame, the time to the first status line and to the first
# drawn frame, and the sizes of the site's files, raw and gzipped. Another
# build's site folder (and its bench/web/pages folder) is weighed beside it.
# It reports; it does not fail on a slow figure.
#   scripts/web_benchmark.sh [rounds] [seconds] [BEFORE_SITE [BEFORE_PAGES]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/sdl3_env.sh"
sdl3_env --test >/dev/null
cd "$root"
scripts/web.sh build >/dev/null
scripts/web_tree.sh run cmake --build build-web --target quarmel_web_bench_pages >&2
QUARMEL_WEB_NODE_MODULES="$WEB_NODE_MODULES" CHROMIUM="$(command -v chromium)" QUARMEL_SOURCE_DIR="$root" \
    node bench/web/web_bench.mjs build-web/web/site build-web/bench/web/pages "${1:-5}" "${2:-5}" "${@:3}"
