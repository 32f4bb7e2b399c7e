#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The game in a web browser. Bootstraps (scripts/bootstrap.sh --web), builds
# the WebAssembly version into build-web/ (the preset web, inside the
# emscripten tree of scripts/web_tree.sh) and serves its site on 127.0.0.1,
# on a free port, until stopped.
#   scripts/web.sh               builds and serves; open the printed address
#   scripts/web.sh build [--test]
#                                builds only, with --test its tests too, and
#                                prints the build folder
# The site is build-web/web/site/, and the same as a .zip in
# build-web/packages/quarmel-dodge-<version>-web.zip.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/sdl3_env.sh"
sdl3_env --web
cd "$root"

# The tests' own objects go through the tree's ccache, into a cache folder of
# its own (the preset web names them). Emscripten's compiler is one script
# in every release, so the cache tells compilers apart by the versions of
# emscripten and its clang.
build_env=(SDL3_WEB_PREFIX="$SDL3_WEB_PREFIX")
if [ -n "$QUARMEL_COMPILER_LAUNCHER" ]; then
    versions=$(scripts/web_tree.sh run dpkg-query -W -f '${Package}=${Version} ' emscripten 'clang-[0-9]*')
    build_env+=(QUARMEL_COMPILER_LAUNCHER="$QUARMEL_COMPILER_LAUNCHER"
        CCACHE_DIR="$CCACHE_DIR-web" CCACHE_BASEDIR="$CCACHE_BASEDIR"
        CCACHE_NOHASHDIR="$CCACHE_NOHASHDIR" CCACHE_COMPILERCHECK="string:$versions")
fi
tree() { scripts/web_tree.sh run env "${build_env[@]}" "$@"; }

# Configured every time, so that a web SDL3 built anew by the bootstrap is
# the one linked.
tree cmake --preset web >/dev/null
if [ "${1:-}" = build ]; then
    if [ "${2:-}" = --test ]; then
        tree cmake --build --preset web >&2
    else
        tree cmake --build --preset web --target quarmel_web_site >&2
    fi
    echo "$root/build-web"
    exit 0
fi
tree cmake --build --preset web --target quarmel_web_site
echo "Open the address below in a web browser; Ctrl-C stops the server."
exec node web/serve.mjs build-web/web/site /
