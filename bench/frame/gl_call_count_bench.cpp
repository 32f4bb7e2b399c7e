// SPDX-License-Identifier: MIT
// How many OpenGL calls one frame's picture takes with the arena full,
// counted by the recording stand-in that is linked instead of OpenGL.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "gl_recorder.h"
#include "render/primitives.h"
#include "render/scene.h"
#include "thirty_balls.h"

namespace {

double countOf(GlOp op) {
    const std::vector<GlCall>& calls = recordedGlCalls();
    return static_cast<double>(std::count_if(calls.begin(), calls.end(),
                                             [op](const GlCall& call) { return call.op == op; }));
}

void BM_GlCallsPerFrame30Balls(benchmark::State& bench) {
    // Figure shown, not blinking, no shield: an ordinary frame of play.
    const GameState state = thirtyBallGame();
    for (auto _ : bench) {
        clearGlRecording();
        // Without a window the view takes the logical size; the calls are
        // the same.
        setupView(nullptr);
        drawScene(state);
        benchmark::DoNotOptimize(recordedGlCalls().data());
    }
    bench.counters["gl_calls"] = static_cast<double>(recordedGlCalls().size());
    bench.counters["begin_end_pairs"] = countOf(GlOp::Begin);
    bench.counters["vertices"] = countOf(GlOp::Vertex);
    if (countOf(GlOp::Begin) != countOf(GlOp::End)) {
        bench.SkipWithError("unbalanced glBegin/glEnd");
    }
}
BENCHMARK(BM_GlCallsPerFrame30Balls)->Unit(benchmark::kMicrosecond);

}  // namespace
