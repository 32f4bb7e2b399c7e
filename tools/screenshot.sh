#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A screenshot of the real game, running in an X server of its own (Xvfb with
# Mesa's software OpenGL), started from the repository root so that it has its
# sounds, after a few seconds of play:
#   tools/screenshot.sh [game binary] [output PNG]
# Defaults: build/src/quarmel-dodge and release/screenshot.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
game=$(realpath "${1:-$root/build/src/quarmel-dodge}")
out=$(realpath -m "${2:-$root/release/screenshot.png}")
seconds=${QUARMEL_SCREENSHOT_SECONDS:-9}

work=$(mktemp -d)
xvfb=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
export DISPLAY=":$(head -n 1 "$work/display")"

cd "$root"
SDL_VIDEO_DRIVER=x11 SDL_AUDIO_DRIVER=disk SDL_AUDIO_DISK_OUTPUT_FILE=/dev/null "$game" 2>/dev/null &
game_pid=$!
window=$(timeout 15 xdotool search --sync --pid "$game_pid" --name Quarmel | head -n 1)
# The figure walks right for a moment, while the first balls come down.
xdotool windowfocus "$window" keydown Right sleep 0.4 keyup Right
sleep "$seconds"
import -window "$window" -depth 8 -strip png:"$out"
xdotool key --window "$window" Escape
wait "$game_pid" || true
game_pid=""
echo "$out"
