#!/usr/bin/env bash
# Runs the game and the bare SDL3 OpenGL window side by side, alternating,
# under Xvfb, and reports each figure as the game's over the bare program's:
# time from process start to the first swapped frame, CPU time per frame and
# peak memory. It reports; it does not fail on a slow figure.
#   scripts/benchmark.sh [rounds] [frames]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QUARMEL_BUILD_DIR:-$root/build}"
rounds="${1:-7}"
frames="${2:-300}"

"$root/scripts/configure.sh" --test >/dev/null
"$build/bench/world/world_bench" --benchmark_min_time=0.2 2>/dev/null | grep -E '^(Benchmark|-|[A-Za-z])' || true

work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"

measure() { # name binary [argument]
    local start name=$1
    shift
    start=$(date +%s%N)
    (cd "$root" && LD_PRELOAD="$build/bench/frame_probe.so" QUARMEL_PROBE_FRAMES="$frames" \
        QUARMEL_PROBE_OUT="$work/$name.out" "$@" >/dev/null 2>&1) || true
    read -r first cpu rss <"$work/$name.out"
    echo "$name $(((first - start) / 1000)) $((cpu / 1000)) $rss" >>"$work/results"
}

for _ in $(seq "$rounds"); do
    measure game "$build/src/quarmel-dodge"
    measure bare "$build/bench/bare_window"
    measure triangle "$build/bench/bare_window" triangle
done

# Medians per program, then the ratios.
awk -v rounds="$rounds" -v frames="$frames" '
function median(list, n,    i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && list[j - 1] > list[j]; j--) {
        t = list[j]; list[j] = list[j - 1]; list[j - 1] = t
    }
    return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
}
{ n[$1]++; start[$1, n[$1]] = $2; cpu[$1, n[$1]] = $3; rss[$1, n[$1]] = $4 }
END {
    for (p in n) {
        for (i = 1; i <= n[p]; i++) { a[i] = start[p, i]; b[i] = cpu[p, i]; c[i] = rss[p, i] }
        ms[p] = median(a, n[p]) / 1000; us[p] = median(b, n[p]); kb[p] = median(c, n[p])
    }
    printf "%d rounds, %d frames each, medians\n", rounds, frames
    printf "game over bare (clear and swap); over bare with one triangle a frame\n"
    printf "%-26s %9s %9s %7s %9s %7s\n", "", "game", "bare", "ratio", "triangle", "ratio"
    printf "%-26s %9.1f %9.1f %7.2f %9.1f %7.2f\n", "start to first frame (ms)", ms["game"], ms["bare"], ms["game"] / ms["bare"], ms["triangle"], ms["game"] / ms["triangle"]
    printf "%-26s %9.0f %9.0f %7.2f %9.0f %7.2f\n", "CPU per frame (us)", us["game"], us["bare"], us["game"] / us["bare"], us["triangle"], us["game"] / us["triangle"]
    printf "%-26s %9.0f %9.0f %7.2f %9.0f %7.2f\n", "peak memory (KiB)", kb["game"], kb["bare"], kb["game"] / kb["bare"], kb["triangle"], kb["game"] / kb["triangle"]
}' "$work/results"
