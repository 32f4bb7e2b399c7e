#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The game in a web browser. Bootstraps (scripts/bootstrap.sh --web), builds
# the WebAssembly version into build-web/ (or $QUARMEL_WEB_BUILD_DIR) and
# serves its site on 127.0.0.1, on a free port, until stopped.
#   scripts/web.sh               builds and serves; open the printed address
#   scripts/web.sh build [--test]
#                                builds only, with --test its tests too, and
#                                prints the build folder
# The site is build-web/web/site/, and the same as a .zip in
# build-web/packages/quarmel-dodge-<version>-web.zip.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QUARMEL_WEB_BUILD_DIR:-$root/build-web}"
prefix=$("$root/scripts/bootstrap.sh" --web | sed -n 's/^SDL3_WEB_PREFIX=//p')
tree() { "$root/scripts/web_tree.sh" run "$@"; }

if [ ! -f "$build/build.ninja" ]; then
    tree emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DSDL3_DIR="$prefix/lib/cmake/SDL3" -DBUILD_TESTING=ON >/dev/null
fi
if [ "${1:-}" = build ]; then
    if [ "${2:-}" = --test ]; then
        tree cmake --build "$build" >&2
    else
        tree cmake --build "$build" --target quarmel_web_site >&2
    fi
    echo "$build"
    exit 0
fi
tree cmake --build "$build" --target quarmel_web_site
echo "Open the address below in a web browser; Ctrl-C stops the server."
exec node "$root/web/serve.mjs" "$build/web/site" /
