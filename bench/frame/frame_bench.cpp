// SPDX-License-Identifier: MIT
// One whole frame as the game runs it, with the arena full: events,
// simulation, title, drawing and swap, on a real window and OpenGL context
// from SDL's offscreen driver (Mesa's software renderer, no display needed).
#include <GL/gl.h>
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include "frame_loop.h"
#include "thirty_balls.h"

namespace {

// Immunity topped up before it runs out, so no ball ever hits and the game
// never ends. It still counts down, so the figure blinks as after a hit.
constexpr float kLongImmunity = 100.0f;
constexpr float kImmunityTopUp = 1.0f;

void BM_GameFrame30Balls(benchmark::State& bench) {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        bench.SkipWithError(SDL_GetError());
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window =
        SDL_CreateWindow("Quarmel Dodge", static_cast<int>(kViewWidth),
                         static_cast<int>(kViewHeight), SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        bench.SkipWithError(SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    SDL_GL_MakeCurrent(window, context);
    // The frame's own cost, not a wait for a display refresh.
    SDL_GL_SetSwapInterval(0);

    // The offscreen swap presents nothing and does not wait for the renderer,
    // which may then overlap one frame's drawing with the next; finish:1
    // waits until each picture is drawn.
    const bool finish = bench.range(0) != 0;
    GameState state = thirtyBallGame();
    state.lastCounter = SDL_GetPerformanceCounter();
    state.counterFrequency = static_cast<float>(SDL_GetPerformanceFrequency());
    WindowRequests requests;
    PlayerInput input;
    for (auto _ : bench) {
        if (state.invulnTimer < kImmunityTopUp) {
            state.invulnTimer = kLongImmunity;
        }
        runFrame(state, window, requests, input);
        if (finish) {
            glFinish();
        }
    }
    bench.counters["balls"] = static_cast<double>(state.balls.size());
    if (state.gameOver || !state.running) {
        bench.SkipWithError("the game ended during the run");
    }

    SDL_GL_DestroyContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
// Mesa renders on worker threads: the process's CPU time is the frame's cost.
BENCHMARK(BM_GameFrame30Balls)
    ->ArgName("finish")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
