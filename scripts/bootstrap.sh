#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building the game needs and prints, as its last lines,
#   SDL3_PREFIX=<CMake prefix of SDL3, empty for the system's own>
#   SDL3_WINDOWS_PREFIX=<SDL3 cross-built for Windows>        (--test, --windows)
#   SDL3_SOURCE=<the SDL3 source it was built from>           (with --test)
#   SDL3_WEB_PREFIX=<SDL3 for WebAssembly>                     (--web, --test)
#   WEB_NODE_MODULES=<puppeteer-core for the browser tests>   (with --test)
#   QUARMEL_COMPILER_LAUNCHER=<ccache, where it is installed, or empty>
#   CCACHE_DIR, CCACHE_BASEDIR, CCACHE_NOHASHDIR=<its cache, beside SDL3's,
#     shared by checkouts at any path>
# (scripts/lib/sdl3_env.sh reads them for the other scripts).
# Safe to run again: it installs and builds only what is missing.
#
#   scripts/bootstrap.sh [--test | --web | --windows]
#
# --test adds what the tests need: GoogleTest, Xvfb, xdotool, ImageMagick,
# PulseAudio and PipeWire (with its session manager and a session bus),
# the Windows cross toolchain (MinGW-w64) with Wine, and everything of --web
# with Chromium, Firefox ESR and puppeteer-core (from npm, by its lock file,
# into the cache).
# --web: the emscripten tree (scripts/web_tree.sh) and SDL3 built with it.
# --windows: SDL3 for Windows as well (the Windows .zip needs no more).
#
# SDL3: a system SDL3 is used where CMake can find one. Otherwise SDL3 is built
# once from Debian's own source package, the version scripts/sdl3/source.lock
# pins, into a cache outside the checkout (QUARMEL_CACHE, default
# ~/.cache/quarmel-dodge), keyed by its source, patches, build options and
# flags, so that a change of any builds it anew once.
set -euo pipefail

want_tests=0
want_web=0
want_windows=0
[ "${1:-}" = "--test" ] && want_tests=1 && want_web=1 && want_windows=1
[ "${1:-}" = "--web" ] && want_web=1
[ "${1:-}" = "--windows" ] && want_windows=1
root=$(cd "$(dirname "$0")/.." && pwd)
# Each cache entry is made aside and moved into place under a lock of its
# own, so that two runs at once share it.
source "$root/scripts/lib/cache_entry.sh"
cache=$quarmel_cache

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
    lintian desktop-file-utils appstream appstream-util devscripts debootstrap piuparts icoutils clang libclang-rt-14-dev x11-utils x11-xkb-utils xkb-data file sway wtype grim jq
    ccache)

# node serves the web build; a node of another origin is taken as it is.
web_packages=(mmdebstrap)
command -v node >/dev/null || web_packages+=(nodejs)
web_test_packages=(chromium firefox-esr)
command -v npm >/dev/null || web_test_packages+=(npm)

# The Windows cross toolchain, for the .zip alone.
windows_packages=(g++-mingw-w64-x86-64-posix)

packages=("${build_packages[@]}")
[ "$want_windows" -eq 1 ] && packages+=("${windows_packages[@]}")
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

# The shipped SDL3 is hardened as the game is. Linux: the flags Debian builds
# its packages with, all hardening on (scripts/package.sh gives the game the
# same), without dpkg's prefix map, which names whatever folder it runs in.
# Windows: the stack protector, with its runtime linked in (-static), so that
# SDL3.dll needs no libssp DLL beside it.
deb_flags() { # CPPFLAGS|CFLAGS|LDFLAGS
    DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1" |
        tr ' ' '\n' | grep -v -e '^-ffile-prefix-map=' -e '^$' | paste -s -d ' '
}
linux_cflags="$(deb_flags CPPFLAGS) $(deb_flags CFLAGS)"
linux_ldflags=$(deb_flags LDFLAGS)
windows_cflags="-fstack-protector-strong"
windows_ldflags="-fstack-protector-strong -static"

# The pinned source (scripts/sdl3/source.lock) and our patches on top of
# Debian's.
sdl3_lock="$root/scripts/sdl3/source.lock"
patches="$root/scripts/sdl3/patches"
lock_field() { # name
    awk -v k="$1" '$1 == k {print $2; exit}' "$sdl3_lock"
}
sdl3_package=$(lock_field package)
sdl3_suite=$(lock_field suite)
sdl3_version=$(lock_field version)
[ -n "$sdl3_package" ] && [ -n "$sdl3_suite" ] && [ -n "$sdl3_version" ] ||
    { say "$sdl3_lock lacks its package, suite or version line"; exit 1; }
# A patch's DEP-3 fields that say who wrote it and where it stands, not what
# it changes, build no other SDL3.
source_key=$( (grep -v '^#' "$sdl3_lock"; cat "$patches"/* | grep -v -E '^(Author|Forwarded|Last-Update|Applied-Upstream|Bug):') |
    sha256sum | cut -c 1-8)

# The cache key of a flavour: the source, its options and flags, without the
# checkout's own path.
options_key() { # options...
    { echo "$source_key"; printf '%s\n' "$@"; } | sed "s|$root|.|g" | sha256sum | cut -c 1-8
}

# A finished build leaves its stamp last, so a cut-off build is never reused.
cached_build() { # flavour-key
    local prefix="$cache/sdl3-$sdl3_version-$1"
    [ -f "$prefix/.complete" ] && echo "$prefix"
}

# What to put into the lock file for the version the mirror offers now.
moved_on() { # apt options...
    local offered
    offered=$(apt-cache "$@" showsrc "$sdl3_package" 2>/dev/null |
        awk '/^Version:/ {v = $2} /^Checksums-Sha256:/ {c = 1; next} /^[^ ]/ {c = 0}
             c && v {print v, $1, $3}' | sort -u)
    say "the mirror's $sdl3_suite no longer has $sdl3_package $sdl3_version,"
    say "which $sdl3_lock pins; nothing was built."
    say "To move on, check the new version as that file's notes say, then put these"
    say "lines in place of its version and sha256 lines:"
    if [ -n "$offered" ]; then
        echo "$offered" | awk '{print $1}' | sort -u -V | tail -n 1 |
            while read -r v; do
                echo "version $v"
                echo "$offered" | awk -v v="$v" '$1 == v {print "sha256", $2, $3}'
            done >&2
    else
        say "(the mirror lists no $sdl3_package at all)"
    fi
}

# The source comes from Debian's next release, through the mirror this
# machine's apt already uses, under a private apt configuration so that the
# system's own sources stay as they are. It is kept, for a second flavour.
sdl3_source() {
    local src="$cache/src/$sdl3_package-$sdl3_version-$source_key"
    cache_entry "$src" "$src/.complete" fetch_sdl3_source
    [ -f "$src/.complete" ] || exit 1
    echo "$src"
}

fetch_sdl3_source() { # folder
    local work
    work=$(mktemp -d)
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/get"
    echo "deb-src $("$root/scripts/debian_mirror.sh") $sdl3_suite main" >"$work/sources.list"
    local apt_private=(-o "Dir::Etc::SourceList=$work/sources.list"
        -o "Dir::Etc::SourceParts=/dev/null" -o "Dir::State::Lists=$work/lists"
        -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=root")
    say "fetching the SDL3 source package $sdl3_package $sdl3_version"
    # apt checks the index's signature and each file's checksum; the lock
    # then says whether these are the files we pinned.
    apt-get "${apt_private[@]}" update -q >&2
    if ! (cd "$work/get" && apt-get "${apt_private[@]}" source --download-only \
        "$sdl3_package=$sdl3_version" >"$work/get.log" 2>&1); then
        moved_on "${apt_private[@]}"
        rm -rf "$work"
        exit 1
    fi
    local file got want
    for file in "$work"/get/*; do
        want=$(awk -v f="${file##*/}" '$1 == "sha256" && $3 == f {print $2}' "$sdl3_lock")
        got=$(sha256sum "$file" | cut -d ' ' -f 1)
        if [ "$got" != "$want" ]; then
            say "${file##*/} has sha256 $got, but $sdl3_lock pins ${want:-no such file}:"
            say "the mirror serves other files under the pinned version. Nothing was built."
            rm -rf "$work"
            exit 1
        fi
    done
    if [ "$(ls "$work/get" | wc -l)" -ne "$(grep -c '^sha256 ' "$sdl3_lock")" ]; then
        say "the mirror gave $(ls "$work/get" | tr '\n' ' ')but $sdl3_lock pins other files"
        rm -rf "$work"
        exit 1
    fi
    # dpkg-source unpacks and applies Debian's patch series; ours follow.
    (cd "$work/get" && dpkg-source -x ./*.dsc "$work/source" >"$work/unpack.log" 2>&1) ||
        { cat "$work/unpack.log" >&2; exit 1; }
    local patch
    while read -r patch; do
        case $patch in '' | '#'*) continue ;; esac
        patch -d "$work/source" -p1 -N -s --no-backup-if-mismatch <"$patches/$patch" ||
            { say "our patch $patch does not apply to $sdl3_package $sdl3_version"; exit 1; }
    done <"$patches/series"
    mv "$work/source" "$1"
    rm -rf "$work"
}

# Builds go to a cache folder named by the flavour; the prefix maps make the
# library the same wherever that is (the source's file names end up in SDL's
# assertions).
build_sdl3() { # flavour-key cflags ldflags [cmake options...]
    local prefix="$cache/sdl3-$sdl3_version-$1" src
    src=$(sdl3_source)
    cache_entry "$prefix" "$prefix/.complete" compile_sdl3 "$src" "$prefix" "$@"
    [ -f "$prefix/.complete" ] || exit 1
    echo "$prefix"
}

# Installed as into its prefix (whose path SDL's pkg-config file names), by
# way of a staging folder.
compile_sdl3() { # folder source prefix flavour-key cflags ldflags [cmake options...]
    local folder=$1 src=$2 prefix=$3 flavour=$4 cflags=$5 ldflags=$6
    shift 6
    local work epoch
    work=$(mktemp -d)
    epoch=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Timestamp)
    local maps="\"-ffile-prefix-map=$src=/usr/src/sdl3\" \"-ffile-prefix-map=$work=/usr/src/sdl3/build\""
    say "building SDL3 $sdl3_version ($flavour) into $prefix"
    SOURCE_DATE_EPOCH=$epoch "${sdl3_runner[@]}" cmake -S "$src" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
        -DCMAKE_C_FLAGS="$cflags $maps" -DCMAKE_CXX_FLAGS="$cflags $maps" \
        -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
        -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
        -DSDL_INSTALL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_VULKAN=OFF \
        -DSDL_GPU=OFF "$@" >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; exit 1; }
    SOURCE_DATE_EPOCH=$epoch "${sdl3_runner[@]}" cmake --build "$work" -j "$(nproc)" >"$work/build.log" 2>&1 ||
        { tail -n 50 "$work/build.log" >&2; exit 1; }
    "${sdl3_runner[@]}" env DESTDIR="$work/staged" cmake --install "$work" >/dev/null || exit 1
    mv "$work/staged$prefix" "$folder" || exit 1
    rm -rf "$work"
}

if system_sdl3; then
    say "using the system SDL3"
    linux_prefix=""
else
    flavour="linux-$(options_key "${linux_options[@]}" "$linux_cflags" "$linux_ldflags")"
    if linux_prefix=$(cached_build "$flavour"); then
        say "using cached $linux_prefix"
    else
        linux_prefix=$(build_sdl3 "$flavour" "$linux_cflags" "$linux_ldflags" "${linux_options[@]}")
    fi
fi

if [ "$want_windows" -eq 1 ]; then
    flavour="windows-$(options_key "${windows_options[@]}" "$windows_cflags" "$windows_ldflags")"
    if windows_prefix=$(cached_build "$flavour"); then
        say "using cached $windows_prefix"
    else
        windows_prefix=$(build_sdl3 "$flavour" "$windows_cflags" "$windows_ldflags" \
            "${windows_options[@]}")
    fi
fi

if [ "$want_web" -eq 1 ]; then
    "$root/scripts/web_tree.sh" path >/dev/null
    flavour="web-$(options_key "${web_options[@]}")"
    if web_prefix=$(cached_build "$flavour"); then
        say "using cached $web_prefix"
    else
        sdl3_runner=("$root/scripts/web_tree.sh" run)
        web_prefix=$(build_sdl3 "$flavour" "" "" "${web_options[@]}")
        sdl3_runner=()
    fi
fi

# The browser tests' driver, by the committed lock file, keyed by it.
if [ "$want_tests" -eq 1 ]; then
    lock="$root/tests/web/package-lock.json"
    node_dir="$cache/node-$(cat "$root/tests/web/package.json" "$lock" | sha256sum | cut -c 1-8)"
    install_node_modules() { # folder
        say "installing puppeteer-core into $node_dir"
        mkdir -p "$1"
        cp "$root/tests/web/package.json" "$lock" "$1/"
        (cd "$1" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >&2)
    }
    cache_entry "$node_dir" "$node_dir/.complete" install_node_modules
    [ -f "$node_dir/.complete" ] || exit 1
fi

echo "SDL3_PREFIX=$linux_prefix"
[ "$want_windows" -eq 1 ] && echo "SDL3_WINDOWS_PREFIX=$windows_prefix"
if [ "$want_tests" -eq 1 ]; then
    echo "SDL3_SOURCE=$(sdl3_source)"
    echo "WEB_NODE_MODULES=$node_dir/node_modules"
fi
[ "$want_web" -eq 1 ] && echo "SDL3_WEB_PREFIX=$web_prefix"
# The tests build the game six ways; a fresh checkout compiles again only
# what has changed, wherever it is (paths inside it hashed as relative ones).
if command -v ccache >/dev/null; then
    echo "QUARMEL_COMPILER_LAUNCHER=ccache"
    echo "CCACHE_DIR=$cache/ccache"
    echo "CCACHE_BASEDIR=$root"
    echo "CCACHE_NOHASHDIR=true"
else
    echo "QUARMEL_COMPILER_LAUNCHER="
fi
exit 0
