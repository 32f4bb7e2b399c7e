#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes the cue decoder with SDL's own WAV loader and converter instrumented
# too (the tests' fuzzer build links the uninstrumented SDL, so libFuzzer sees
# only our chunk walk). Builds an audio-only static SDL3 from the source
# scripts/bootstrap.sh uses, with clang's fuzzer coverage, ASan and UBSan, into
# build-fuzz/sdl once (with the virtual joystick, which SDL 3.2 links whatever
# the options), then the fuzzer against it (the preset fuzz, in build-fuzz/),
# and fuzzes for the given seconds (default 600) from the committed seeds.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds="${1:-600}"
source "$root/scripts/lib/sdl3_env.sh"
sdl3_env --test
cd "$root"
out=build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g -O1"
if [ ! -e "$out/sdl/lib/libSDL3.a" ]; then
    cmake -S "$SDL3_SOURCE" -B "$out/sdl-build" -G Ninja -DCMAKE_C_COMPILER=clang \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_INSTALL_PREFIX="$root/$out/sdl" \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
        -DSDL_VIDEO=OFF -DSDL_RENDER=OFF -DSDL_GPU=OFF -DSDL_CAMERA=OFF \
        -DSDL_HIDAPI=ON -DSDL_VIRTUAL_JOYSTICK=ON \
        -DSDL_DIALOG=OFF -DSDL_TRAY=OFF -DSDL_DBUS=OFF -DSDL_IBUS=OFF -DSDL_PULSEAUDIO=OFF \
        -DSDL_ALSA=OFF -DSDL_PIPEWIRE=OFF -DSDL_JACK=OFF -DSDL_SNDIO=OFF -DSDL_UNIX_CONSOLE_BUILD=ON \
        >/dev/null
    cmake --build "$out/sdl-build"
    cmake --install "$out/sdl-build" >/dev/null
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p "$out/corpus"
cp -n tests/fuzz/corpus/* "$out/corpus/"
cd "$out"
tests/fuzz/cue_decoder_fuzzer -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
    -print_final_stats=1 corpus
