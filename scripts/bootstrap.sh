#!/usr/bin/env bash
# Installs what building (and, with --test, testing) the game needs, and prints
# the CMake prefix path on its last line. Safe to run again: it installs and
# builds only what is missing.
#
#   scripts/bootstrap.sh [--test]
#
# SDL3: a system SDL3 is used where CMake can find one. Otherwise SDL3 is built
# once from Debian's own source package into a cache outside the checkout
# (QUARMEL_CACHE, default ~/.cache/quarmel-dodge), keyed by its version.
set -euo pipefail

want_tests=0
[ "${1:-}" = "--test" ] && want_tests=1

say() { echo "bootstrap: $*" >&2; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo -n "$@"
    fi
}

build_packages=(cmake ninja-build g++ pkg-config xz-utils libgl-dev libegl-dev
    libgl1-mesa-dri libglx-mesa0 libegl-mesa0
    libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxfixes-dev libxss-dev
    libxkbcommon-dev libasound2-dev libpulse-dev)
test_packages=(libgtest-dev libbenchmark-dev xvfb xdotool imagemagick sox time)

packages=("${build_packages[@]}")
[ "$want_tests" -eq 1 ] && packages+=("${test_packages[@]}")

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

if system_sdl3; then
    say "using the system SDL3"
    echo ""
    exit 0
fi

cache="${QUARMEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quarmel-dodge}"
# A finished build leaves its stamp last, so a cut-off build is never reused.
for stamp in $(ls -1d "$cache"/sdl3-*-linux/.complete 2>/dev/null | sort -V -r); do
    say "using cached $(dirname "$stamp")"
    dirname "$stamp"
    exit 0
done

# The source comes from Debian's next release, through the mirror this
# machine's apt already uses, under a private apt configuration so that the
# system's own sources stay as they are.
mirror=$(grep -hs -E '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' |
    grep -v -e security -e '^$' | head -n 1 || true)
if [ -z "$mirror" ]; then
    mirror=$(grep -hs -E '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
        grep -v security | awk '{for (i = 2; i <= NF; i++) if ($i !~ /^\[/) {print $i; exit}}' |
        head -n 1 || true)
fi
[ -n "$mirror" ] || { say "no Debian mirror found in the apt sources"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
echo "deb-src $mirror trixie main" >"$work/sources.list"
apt_private=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=root")
say "fetching the SDL3 source package"
apt-get "${apt_private[@]}" update -q >&2
(cd "$work/src" && apt-get "${apt_private[@]}" source --download-only libsdl3 >&2)
orig=$(ls "$work"/src/libsdl3_*.orig.tar.* | head -n 1)
version=$(basename "$orig" | sed -E 's/^libsdl3_([^+]*).*/\1/')
tar -xf "$orig" -C "$work/src"
srcdir=$(ls -d "$work"/src/SDL3-*/ | head -n 1)

prefix="$cache/sdl3-$version-linux"
say "building SDL3 $version into $prefix"
rm -rf "$prefix"
cmake -S "$srcdir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_TESTS=OFF \
    -DSDL_TEST_LIBRARY=OFF -DSDL_WAYLAND=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_VULKAN=OFF \
    -DSDL_GPU=OFF >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" -j "$(nproc)" >"$work/build.log" 2>&1 || { tail -n 50 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >/dev/null
touch "$prefix/.complete"
echo "$prefix"
