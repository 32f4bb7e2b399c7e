// SPDX-License-Identifier: MIT
#include "frame_loop.h"

#include <SDL3/SDL.h>

#include "audio/audio_state_guard.h"
#include "audio/cues.h"
#include "audio/sound_backend.h"
#include "core/timing.h"
#include "display_connection.h"
#include "core/world.h"
#include "platform/platform.h"
#include "render/primitives.h"
#include "render/scene.h"
#include "render/title.h"

namespace {

// Repeats and modifiers are not looked at: a held key acts on every repeat.
void handleKeyPress(GameState& state, SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
            state.running = false;
            break;
        case SDLK_F11:
            // The window follows once the events are done: see followFullscreen.
            state.fullscreen = !state.fullscreen;
            break;
        case SDLK_M:
            state.muted = !state.muted;
            if (state.muted) {
                stopSounds();
            }
            break;
        case SDLK_B:
            // A test of the cue: the bounce cool-down is not involved.
            if (!state.muted) {
                playCue(kBounceFile);
            }
            break;
        case SDLK_H:
            if (!state.muted) {
                playCue(kHitFile);
            }
            break;
        case SDLK_R:
            resetGame(state);
            break;
        default:
            break;
    }
}

}  // namespace

void followFullscreen(const GameState& state, SDL_Window* window, WindowRequests& requests) {
    // On X11 a request made while the last one is unanswered first waits up
    // to 100 ms for the window manager, and without one it waits every time:
    // so one request at a time, and the next only once the window shows the
    // answer. A press in between only changes what the next request asks.
    if (state.fullscreen == requests.fullscreenAsked || requests.answerPending) {
        return;
    }
    const bool actual = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    requests.fullscreenAsked = state.fullscreen;
    // A window already in that state announces nothing, and a refused
    // request has no answer coming: neither is waited for.
    requests.answerPending =
        SDL_SetWindowFullscreen(window, state.fullscreen) && state.fullscreen != actual;
}

void keepWithinMaximumSize(SDL_Window* window) {
    // A window manager holds the window to its maximum size; without one an X
    // client can make it any size. Taken back here, before anything is drawn,
    // the request reaches the X server ahead of Mesa's next look at the size.
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (width > kMaxWindowSide || height > kMaxWindowSide) {
        SDL_SetWindowSize(window, SDL_min(width, kMaxWindowSide), SDL_min(height, kMaxWindowSide));
    }
}

void handleEvents(GameState& state, WindowRequests& requests, PlayerInput& input) {
    SDL_Event event;
    // A quit does not stop the draining: later events of the frame still act.
    const EventPumpTurn turn = takeEventPumpTurn();
    while (pollEventInTurn(turn, event)) {
        if (event.type == SDL_EVENT_QUIT) {
            state.running = false;
        } else if (event.type == SDL_EVENT_WINDOW_ENTER_FULLSCREEN ||
                   event.type == SDL_EVENT_WINDOW_LEAVE_FULLSCREEN) {
            // An answer, or the window manager's own doing: either way the
            // window is free for the next request.
            requests.answerPending = false;
        } else if (event.type == SDL_EVENT_KEY_DOWN) {
            handleKeyPress(state, event.key.key);
        } else if (const SDL_Keycode key = handlePlayerInputEvent(input, event);
                   key != SDLK_UNKNOWN) {
            handleKeyPress(state, key);
        }
    }
    endEventPumpTurn(turn);
}

void runFrame(GameState& state, SDL_Window* window, WindowRequests& requests,
              PlayerInput& input) {
    if (endsOnALostDisplay(state)) {
        return;
    }
    const std::uint64_t counter = SDL_GetPerformanceCounter();
    const float dt = frameStep(counter, state.lastCounter, state.counterFrequency);
    state.lastCounter = counter;

    tickBounceCooldown(state.bounceCooldown, dt);

    followFullscreenLeftOnItsOwn(state, window, requests);
    handleEvents(state, requests, input);
    takeBackRefusedFullscreen(state, requests, window);
    followFullscreen(state, window, requests);

    // Fetched after the events, so a restart in this frame is simulated at once.
    const bool* keyboard = heldKeys(input, SDL_GetKeyboardState(nullptr));
    if (!state.gameOver) {
        updateWorld(state, keyboard, dt);
    }

    SDL_SetWindowTitle(window, buildTitle(state).c_str());

    takeInLatestWindowSize(window);
    if (endsOnALostDisplay(state)) {
        return;
    }
    keepWithinMaximumSize(window);
    setupView(window);
    drawScene(state);
    finishPicture();
    SDL_GL_SwapWindow(window);
}
