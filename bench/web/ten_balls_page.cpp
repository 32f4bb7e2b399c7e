// SPDX-License-Identifier: MIT
// The game's own frames with ten balls in play, in the browser: the frame
// loop, the title and the drawing room of the web build, from a state with
// ten balls spread over the arena and the figure kept immune, so that no
// ball ends the game. What the browser benchmark (scripts/web_benchmark.sh)
// weighs against the minimal page. Silent: the sound device is never opened.
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "../frame/thirty_balls.h"
#include "core/game_state.h"
#include "frame_loop.h"

namespace {

constexpr int kBalls = 10;
constexpr float kLongImmunity = 100.0f;
constexpr float kImmunityTopUp = 1.0f;

GameState tenBallGame() {
    GameState state = spreadBallGame(kBalls);
    // The next ball only after the run.
    state.spawnTimer = 1.0e6f;
    return state;
}

}  // namespace

int main(int, char**) {
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        SDL_Log("SDL_Init failed: %s", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("Quarmel Dodge", static_cast<int>(kViewWidth),
                                          static_cast<int>(kViewHeight), SDL_WINDOW_OPENGL);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        SDL_Log("no WebGL: %s", SDL_GetError());
        return 1;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(1);

    GameState state = tenBallGame();
    state.lastCounter = SDL_GetPerformanceCounter();
    state.counterFrequency = static_cast<float>(SDL_GetPerformanceFrequency());
    WindowRequests requests;
    PlayerInput input;
    while (state.running) {
        if (state.invulnTimer < kImmunityTopUp) {
            state.invulnTimer = kLongImmunity;
        }
        runFrame(state, window, requests, input);
    }
    return 0;
}
