// SPDX-License-Identifier: MIT
// Cost of one simulated frame with the arena full.
#include <SDL3/SDL_scancode.h>
#include <benchmark/benchmark.h>

#include <array>

#include "core/spawning.h"
#include "core/timing.h"
#include "core/world.h"

namespace {

void BM_UpdateWorldFullArena(benchmark::State& bench) {
    GameState state;
    for (int i = 0; i < kMaxBalls; ++i) {
        state.balls.push_back(spawnBall(state.rng, i, kWallLeft, kWallRight, kCeilingY));
    }
    state.spawnCount = kMaxBalls;
    state.muted = true;  // the recording back-end would otherwise grow without end
    std::array<bool, SDL_SCANCODE_COUNT> keys{};
    constexpr float kDt = 1.0f / 60.0f;
    int frame = 0;
    for (auto _ : bench) {
        // Walk back and forth so that hits keep happening.
        keys[SDL_SCANCODE_LEFT] = (frame / 120) % 2 == 0;
        keys[SDL_SCANCODE_RIGHT] = !keys[SDL_SCANCODE_LEFT];
        ++frame;
        tickBounceCooldown(state.bounceCooldown, kDt);
        updateWorld(state, keys.data(), kDt);
        benchmark::DoNotOptimize(state.balls.data());
        benchmark::ClobberMemory();
    }
    bench.counters["balls"] = static_cast<double>(state.balls.size());
}
BENCHMARK(BM_UpdateWorldFullArena);

}  // namespace
