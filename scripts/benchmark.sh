#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the game and the bare SDL3 OpenGL window side by side, alternating,
# under Xvfb, and reports each figure as the game's over the bare program's:
# time from process start to the first swapped frame, CPU time per frame and
# peak memory. Then the frame rate and CPU use of both under Xvfb and under a
# headless weston (native Wayland, swaps paced by its frame callbacks), with
# the display server's own CPU use beside them. It reports; it does not fail
# on a slow figure.
#   scripts/benchmark.sh [rounds] [frames]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
rounds="${1:-7}"
frames="${2:-300}"

"$root/scripts/configure.sh" --test >/dev/null
"$build/bench/world/world_bench" --benchmark_min_time=0.2 2>/dev/null | grep -E '^(Benchmark|-|[A-Za-z])' || true

work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" LIBGL_ALWAYS_SOFTWARE=1 weston --backend=headless-backend.so \
    --use-gl --no-config --idle-time=0 --socket=bench --width=1280 --height=900 \
    >"$work/weston.log" 2>&1 &
weston=$!
trap 'kill $xvfb $weston 2>/dev/null; wait $xvfb $weston 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && [ -S "$work/runtime/bench" ] && break; sleep 0.05; done
xvfb_env=(DISPLAY=":$(head -n 1 "$work/display")" SDL_VIDEO_DRIVER=x11)
weston_env=(XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=bench SDL_VIDEO_DRIVER=wayland
    LIBGL_ALWAYS_SOFTWARE=1)
ticks=$(getconf CLK_TCK)

server_ticks() { # pid: its user and system time so far, in clock ticks
    awk '{print $14 + $15}' "/proc/$1/stat"
}

measure() { # name server-pid env... -- binary [argument]
    local start end before name=$1 server=$2 env=()
    shift 2
    while [ "$1" != "--" ]; do env+=("$1"); shift; done
    shift
    before=$(server_ticks "$server")
    start=$(date +%s%N)
    (cd "$root" && env -u DISPLAY -u WAYLAND_DISPLAY "${env[@]}" \
        LD_PRELOAD="$build/bench/frame_probe.so" QUARMEL_PROBE_FRAMES="$frames" \
        QUARMEL_PROBE_OUT="$work/$name.out" "$@" >/dev/null 2>&1) || true
    end=$(date +%s%N)
    read -r first cpu rss wall <"$work/$name.out"
    # The server's CPU time over the run, in per cent of one core.
    local server_pct=$((($(server_ticks "$server") - before) * 100000000000 / ticks / (end - start)))
    echo "$name $(((first - start) / 1000)) $((cpu / 1000)) $rss $((wall / 1000)) $server_pct" \
        >>"$work/results"
}

for _ in $(seq "$rounds"); do
    measure game "$xvfb" "${xvfb_env[@]}" -- "$build/src/quarmel-dodge"
    measure bare "$xvfb" "${xvfb_env[@]}" -- "$build/bench/bare_window"
    measure triangle "$xvfb" "${xvfb_env[@]}" -- "$build/bench/bare_window" triangle
    measure weston-game "$weston" "${weston_env[@]}" -- "$build/src/quarmel-dodge"
    measure weston-bare "$weston" "${weston_env[@]}" -- "$build/bench/bare_window"
done

# Medians per program, then the ratios.
awk -v rounds="$rounds" -v frames="$frames" '
function median(list, n,    i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && list[j - 1] > list[j]; j--) {
        t = list[j]; list[j] = list[j - 1]; list[j - 1] = t
    }
    return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
}
{
    n[$1]++; start[$1, n[$1]] = $2; cpu[$1, n[$1]] = $3; rss[$1, n[$1]] = $4
    wall[$1, n[$1]] = $5; server[$1, n[$1]] = $6
}
END {
    for (p in n) {
        for (i = 1; i <= n[p]; i++) {
            a[i] = start[p, i]; b[i] = cpu[p, i]; c[i] = rss[p, i]
            d[i] = wall[p, i]; e[i] = 100 * cpu[p, i] / wall[p, i]; f[i] = server[p, i]
        }
        ms[p] = median(a, n[p]) / 1000; us[p] = median(b, n[p]); kb[p] = median(c, n[p])
        fps[p] = 1000000 / median(d, n[p]); busy[p] = median(e, n[p]); srv[p] = median(f, n[p])
    }
    printf "%d rounds, %d frames each, medians\n", rounds, frames
    printf "game over bare (clear and swap); over bare with one triangle a frame\n"
    printf "%-26s %9s %9s %7s %9s %7s\n", "", "game", "bare", "ratio", "triangle", "ratio"
    printf "%-26s %9.1f %9.1f %7.2f %9.1f %7.2f\n", "start to first frame (ms)", ms["game"], ms["bare"], ms["game"] / ms["bare"], ms["triangle"], ms["game"] / ms["triangle"]
    printf "%-26s %9.0f %9.0f %7.2f %9.0f %7.2f\n", "CPU per frame (us)", us["game"], us["bare"], us["game"] / us["bare"], us["triangle"], us["game"] / us["triangle"]
    printf "%-26s %9.0f %9.0f %7.2f %9.0f %7.2f\n", "peak memory (KiB)", kb["game"], kb["bare"], kb["game"] / kb["bare"], kb["triangle"], kb["game"] / kb["triangle"]
    printf "\nunder Xvfb (X11) and under headless weston (Wayland), swap interval 1\n"
    printf "%-26s %9s %9s %9s %9s\n", "", "game X11", "game wl", "bare X11", "bare wl"
    printf "%-26s %9.0f %9.0f %9.0f %9.0f\n", "frames per second", fps["game"], fps["weston-game"], fps["bare"], fps["weston-bare"]
    printf "%-26s %9.0f %9.0f %9.0f %9.0f\n", "CPU per frame (us)", us["game"], us["weston-game"], us["bare"], us["weston-bare"]
    printf "%-26s %9.0f %9.0f %9.0f %9.0f\n", "CPU use (% of a core)", busy["game"], busy["weston-game"], busy["bare"], busy["weston-bare"]
    printf "%-26s %9.0f %9.0f %9.0f %9.0f\n", "server CPU (% of a core)", srv["game"], srv["weston-game"], srv["bare"], srv["weston-bare"]
    printf "%-26s %9.1f %9.1f %9.1f %9.1f\n", "start to first frame (ms)", ms["game"], ms["weston-game"], ms["bare"], ms["weston-bare"]
}' "$work/results"
