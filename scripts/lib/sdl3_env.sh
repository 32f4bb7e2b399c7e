# SPDX-License-Identifier: MIT
# Sourced by the scripts. sdl3_env [--test] runs scripts/bootstrap.sh and
# exports what it prints (SDL3_PREFIX, and with --test SDL3_WINDOWS_PREFIX,
# SDL3_SOURCE and WEB_NODE_MODULES, with --web or --test SDL3_WEB_PREFIX,
# and the compiler cache's QUARMEL_COMPILER_LAUNCHER and CCACHE_*), which the
# presets in CMakePresets.json read.
sdl3_env() {
    local found key value
    found=$("$(dirname "${BASH_SOURCE[0]}")/../bootstrap.sh" "$@")
    export SDL3_PREFIX="" SDL3_WINDOWS_PREFIX="" SDL3_SOURCE="" SDL3_WEB_PREFIX="" WEB_NODE_MODULES=""
    export QUARMEL_COMPILER_LAUNCHER=""
    while IFS='=' read -r key value; do
        case "$key" in
        SDL3_PREFIX | SDL3_WINDOWS_PREFIX | SDL3_SOURCE | SDL3_WEB_PREFIX | WEB_NODE_MODULES | \
            QUARMEL_COMPILER_LAUNCHER | CCACHE_DIR | CCACHE_BASEDIR | CCACHE_NOHASHDIR)
            export "$key=$value" ;;
        esac
    done <<<"$found"
}
