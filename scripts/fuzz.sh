#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes the cue decoder with SDL's own WAV loader and converter instrumented
# too (the tests' fuzzer build links the uninstrumented SDL, so libFuzzer sees
# only our chunk walk). Builds an audio-only static SDL3 from the source
# scripts/bootstrap.sh uses, with clang's fuzzer coverage, ASan and UBSan,
# once into the cache (with the virtual joystick, which SDL 3.2 links
# whatever the options), then the fuzzer against it (the preset fuzz, in
# build-fuzz/), and fuzzes for the given seconds (default 600) from the
# committed seeds. --replay runs the seeds through it once and stops: the
# test command does that, so that the build cannot rot unseen.
#   scripts/fuzz.sh [seconds | --replay]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds="${1:-600}"
source "$root/scripts/lib/sdl3_env.sh"
source "$root/scripts/lib/cache_entry.sh"
sdl3_env --test
cd "$root"
out=build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g -O1"
options=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF
    -DSDL_VIDEO=OFF -DSDL_RENDER=OFF -DSDL_GPU=OFF -DSDL_CAMERA=OFF
    -DSDL_HIDAPI=ON -DSDL_VIRTUAL_JOYSTICK=ON
    -DSDL_DIALOG=OFF -DSDL_TRAY=OFF -DSDL_DBUS=OFF -DSDL_IBUS=OFF -DSDL_PULSEAUDIO=OFF
    -DSDL_ALSA=OFF -DSDL_PIPEWIRE=OFF -DSDL_JACK=OFF -DSDL_SNDIO=OFF -DSDL_UNIX_CONSOLE_BUILD=ON)
# Keyed by the source (its folder's name holds its own key), the flags, the
# options and the compiler.
key=$({ basename "$SDL3_SOURCE"; echo "$flags"; printf '%s\n' "${options[@]}"; clang --version; } |
    sha256sum | cut -c 1-8)
sdl="$quarmel_cache/sdl3-fuzz-$key"
build_fuzz_sdl3() { # folder
    local work
    work=$(mktemp -d)
    echo "fuzz: building an instrumented static SDL3 into $sdl (a few minutes, once)" >&2
    cmake -S "$SDL3_SOURCE" -B "$work" -G Ninja -DCMAKE_C_COMPILER=clang \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_INSTALL_PREFIX="$1" -DCMAKE_INSTALL_LIBDIR=lib \
        "${options[@]}" >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; exit 1; }
    cmake --build "$work" >"$work/build.log" 2>&1 || { tail -n 50 "$work/build.log" >&2; exit 1; }
    cmake --install "$work" >/dev/null
    rm -rf "$work"
}
cache_entry "$sdl" "$sdl/.complete" build_fuzz_sdl3
[ -f "$sdl/.complete" ] || exit 1
QUARMEL_FUZZ_SDL3="$sdl" cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
fuzzer="$out/tests/fuzz/cue_decoder_fuzzer"
if [ "$seconds" = "--replay" ]; then
    "$fuzzer" -runs=0 tests/fuzz/corpus
    exit
fi
mkdir -p "$out/corpus"
cp -n tests/fuzz/corpus/* "$out/corpus/"
cd "$out"
tests/fuzz/cue_decoder_fuzzer -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -print_final_stats=1 corpus
