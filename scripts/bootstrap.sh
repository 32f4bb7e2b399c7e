#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building the game needs and prints, as its last lines,
#   SDL3_PREFIX=<CMake prefix of SDL3, empty for the system's own>
#   SDL3_WINDOWS_PREFIX=<SDL3 cross-built for Windows>        (with --test)
#   SDL3_SOURCE=<the SDL3 source it was built from>           (with --test)
#   SDL3_WEB_PREFIX=<SDL3 for WebAssembly>                     (--web, --test)
#   WEB_NODE_MODULES=<puppeteer-core for the browser tests>   (with --test)
# (scripts/lib/sdl3_env.sh reads them for the other scripts).
# Safe to run again: it installs and builds only what is missing.
#
#   scripts/bootstrap.sh [--test | --web]
#
# --test adds what the tests need: GoogleTest, Xvfb, xdotool, ImageMagick,
# PulseAudio and PipeWire (with its session manager and a session bus),
# the Windows cross toolchain (MinGW-w64) with Wine, and everything of --web
# with Chromium and puppeteer-core (from npm, by its lock file, into the cache).
# --web: the emscripten tree (scripts/web_tree.sh) and SDL3 built with it.
#
# SDL3: a system SDL3 is used where CMake can find one. Otherwise SDL3 is built
# once from Debian's own source package into a cache outside the checkout
# (QUARMEL_CACHE, default ~/.cache/quarmel-dodge), keyed by its version and
# its build options, so that a change of options builds it anew once.
set -euo pipefail

want_tests=0
want_web=0
[ "${1:-}" = "--test" ] && want_tests=1 && want_web=1
[ "${1:-}" = "--web" ] && want_web=1
root=$(cd "$(dirname "$0")/.." && pwd)
cache="${QUARMEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quarmel-dodge}"

say() { echo "bootstrap: $*" >&2; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo -n "$@"
    fi
}

# libdecor's cairo plugin draws a Wayland window's title bar where the
# compositor leaves that to the client (weston, GNOME); without a plugin the
# window has none and libdecor complains on stderr.
build_packages=(cmake ninja-build g++ pkg-config xz-utils libgl-dev libegl-dev
    libgl1-mesa-dri libglx-mesa0 libegl-mesa0
    libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxfixes-dev libxss-dev
    libxkbcommon-dev libasound2-dev libpulse-dev libpipewire-0.3-dev
    libwayland-dev wayland-protocols libdecor-0-dev libdecor-0-plugin-1-cairo dpkg-dev)
test_packages=(libgtest-dev libbenchmark-dev googletest xvfb xdotool imagemagick
    g++-mingw-w64-x86-64-posix wine wine64 weston pulseaudio pulseaudio-utils
    pipewire pipewire-pulse wireplumber dbus-daemon
    lintian desktop-file-utils appstream icoutils clang libclang-rt-14-dev x11-utils file sway wtype grim jq)

# node serves the web build; a node of another origin is taken as it is.
web_packages=(mmdebstrap)
command -v node >/dev/null || web_packages+=(nodejs)
web_test_packages=(chromium)
command -v npm >/dev/null || web_test_packages+=(npm)

packages=("${build_packages[@]}")
[ "$want_tests" -eq 1 ] && packages+=("${test_packages[@]}" "${web_test_packages[@]}")
[ "$want_web" -eq 1 ] && packages+=("${web_packages[@]}")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${db:Status-Status}\n' "$p" 2>/dev/null | grep -qx installed; then
        missing+=("$p")
    fi
done
if [ "${#missing[@]}" -gt 0 ]; then
    say "installing ${missing[*]}"
    as_root apt-get update -q >&2
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "${missing[@]}" >&2
fi

system_sdl3() {
    local d
    for d in /usr/lib/cmake /usr/lib/*/cmake /usr/local/lib/cmake /usr/local/lib/*/cmake \
        /usr/share/cmake; do
        [ -f "$d/SDL3/SDL3Config.cmake" ] && return 0
    done
    return 1
}

# SDL3's build options per flavour. Linux: a shared SDL3 with every desktop
# back-end (X11, Wayland with libdecor, PipeWire, PulseAudio, ALSA), each
# loaded at run time, so that none is a hard dependency; the installed game
# carries its own copy. Windows: SDL3.dll beside the game; Debian's source has
# no prebuilt Direct3D shaders, and the game needs only OpenGL.
linux_options=(-DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_X11=ON -DSDL_WAYLAND=ON
    -DSDL_WAYLAND_LIBDECOR=ON -DSDL_PIPEWIRE=ON -DSDL_PULSEAUDIO=ON -DSDL_ALSA=ON)
windows_options=(-DSDL_SHARED=ON -DSDL_STATIC=OFF
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
    -DSDL_RENDER_D3D=OFF -DSDL_RENDER_D3D11=OFF -DSDL_RENDER_D3D12=OFF)
# Web: static, linked into the game's WebAssembly; threads stay off, as SDL
# has them for emscripten.
web_options=(-DSDL_SHARED=OFF -DSDL_STATIC=ON
    -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
# What runs SDL3's build: the web flavour's runs inside the emscripten tree.
sdl3_runner=()

# The cache key of a flavour: its options, without the checkout's own path.
options_key() { # options...
    printf '%s\n' "$@" | sed "s|$root|.|g" | sha256sum | cut -c 1-8
}

# A finished build leaves its stamp last, so a cut-off build is never reused.
cached_build() { # flavour-key
    local stamp
    stamp=$(ls -1d "$cache"/sdl3-*-"$1"/.complete 2>/dev/null | sort -V -r | head -n 1 || true)
    [ -n "$stamp" ] && dirname "$stamp"
}

# The source comes from Debian's next release, through the mirror this
# machine's apt already uses, under a private apt configuration so that the
# system's own sources stay as they are. It is kept, for a second flavour.
sdl3_source() {
    local src
    src=$(ls -1d "$cache"/src/SDL3-*/.complete 2>/dev/null | sort -V -r | head -n 1 || true)
    if [ -n "$src" ]; then
        dirname "$src"
        return
    fi
    local mirror
    mirror=$("$root/scripts/debian_mirror.sh")

    local work
    work=$(mktemp -d)
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/get"
    echo "deb-src $mirror trixie main" >"$work/sources.list"
    local apt_private=(-o "Dir::Etc::SourceList=$work/sources.list"
        -o "Dir::Etc::SourceParts=/dev/null" -o "Dir::State::Lists=$work/lists"
        -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=root")
    say "fetching the SDL3 source package"
    # apt checks the index's signature and each file's checksum.
    apt-get "${apt_private[@]}" update -q >&2
    (cd "$work/get" && apt-get "${apt_private[@]}" source --download-only libsdl3 >&2)
    local orig
    orig=$(ls "$work"/get/libsdl3_*.orig.tar.* | head -n 1)
    mkdir -p "$cache/src"
    tar -xf "$orig" -C "$work/get"
    src=$(ls -d "$work"/get/SDL3-*/ | head -n 1)
    src=${src%/}
    rm -rf "$cache/src/$(basename "$src")"
    mv "$src" "$cache/src/"
    rm -rf "$work"
    touch "$cache/src/$(basename "$src")/.complete"
    echo "$cache/src/$(basename "$src")"
}

build_sdl3() { # flavour-key [cmake options...]
    local flavour=$1
    shift
    local src version prefix work
    src=$(sdl3_source)
    version=${src##*/SDL3-}
    prefix="$cache/sdl3-$version-$flavour"
    work=$(mktemp -d)
    say "building SDL3 $version ($flavour) into $prefix"
    rm -rf "$prefix"
    "${sdl3_runner[@]}" cmake -S "$src" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
        -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
        -DSDL_INSTALL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_VULKAN=OFF \
        -DSDL_GPU=OFF "$@" >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; exit 1; }
    "${sdl3_runner[@]}" cmake --build "$work" -j "$(nproc)" >"$work/build.log" 2>&1 ||
        { tail -n 50 "$work/build.log" >&2; exit 1; }
    "${sdl3_runner[@]}" cmake --install "$work" >/dev/null
    rm -rf "$work"
    touch "$prefix/.complete"
    echo "$prefix"
}

if system_sdl3; then
    say "using the system SDL3"
    linux_prefix=""
else
    flavour="linux-$(options_key "${linux_options[@]}")"
    if linux_prefix=$(cached_build "$flavour"); then
        say "using cached $linux_prefix"
    else
        linux_prefix=$(build_sdl3 "$flavour" "${linux_options[@]}")
    fi
fi

if [ "$want_tests" -eq 1 ]; then
    flavour="windows-$(options_key "${windows_options[@]}")"
    if windows_prefix=$(cached_build "$flavour"); then
        say "using cached $windows_prefix"
    else
        windows_prefix=$(build_sdl3 "$flavour" "${windows_options[@]}")
    fi
fi

if [ "$want_web" -eq 1 ]; then
    "$root/scripts/web_tree.sh" path >/dev/null
    flavour="web-$(options_key "${web_options[@]}")"
    if web_prefix=$(cached_build "$flavour"); then
        say "using cached $web_prefix"
    else
        sdl3_runner=("$root/scripts/web_tree.sh" run)
        web_prefix=$(build_sdl3 "$flavour" "${web_options[@]}")
        sdl3_runner=()
    fi
fi

# The browser tests' driver, by the committed lock file, keyed by it.
if [ "$want_tests" -eq 1 ]; then
    lock="$root/tests/web/package-lock.json"
    node_dir="$cache/node-$(cat "$root/tests/web/package.json" "$lock" | sha256sum | cut -c 1-8)"
    if [ ! -f "$node_dir/.complete" ]; then
        say "installing puppeteer-core into $node_dir"
        rm -rf "$node_dir"
        mkdir -p "$node_dir"
        cp "$root/tests/web/package.json" "$lock" "$node_dir/"
        (cd "$node_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >&2)
        touch "$node_dir/.complete"
    fi
fi

echo "SDL3_PREFIX=$linux_prefix"
if [ "$want_tests" -eq 1 ]; then
    echo "SDL3_WINDOWS_PREFIX=$windows_prefix"
    echo "SDL3_SOURCE=$(sdl3_source)"
    echo "WEB_NODE_MODULES=$node_dir/node_modules"
fi
[ "$want_web" -eq 1 ] && echo "SDL3_WEB_PREFIX=$web_prefix"
exit 0
