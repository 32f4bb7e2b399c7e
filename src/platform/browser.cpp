// SPDX-License-Identifier: MIT
// A web page (emscripten): the window is the page's canvas, which the page
// sizes, and full screen is the browser's.
#include <SDL3/SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

#include "core/game_state.h"
#include "frame_loop.h"
#include "platform/platform.h"
#include "platform/posix_steps.h"

namespace {

constexpr const char* kCanvas = "#canvas";

// The browser answers a request to leave full screen within a frame or two.
constexpr int kFullscreenAnswerWaitMs = 2000;
constexpr int kFullscreenAnswerPollMs = 10;
constexpr int kFramesForTheAnswer = 2;

EM_JS(int, takeFullscreenRefusals, (), {
    const refused = Module.fullscreenRefusals || 0;
    Module.fullscreenRefusals = 0;
    return refused;
});

bool canvasIsFullscreen() {
    EmscriptenFullscreenChangeEvent status;
    return emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS &&
           status.isFullscreen;
}

// The window takes the canvas's size on the page in the display's pixels
// (its CSS size times devicePixelRatio), so that the picture is drawn as
// sharp as the screen shows it and the view, which covers the window, covers
// every pixel.
void followCanvasSize(SDL_Window* window) {
    double cssWidth = 0.0;
    double cssHeight = 0.0;
    if (emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight) != EMSCRIPTEN_RESULT_SUCCESS) {
        return;
    }
    const double ratio = emscripten_get_device_pixel_ratio();
    const int width = SDL_clamp(static_cast<int>(std::lround(cssWidth * ratio)), 1, kMaxWindowSide);
    const int height = SDL_clamp(static_cast<int>(std::lround(cssHeight * ratio)), 1, kMaxWindowSide);
    int nowWidth = 0;
    int nowHeight = 0;
    SDL_GetWindowSize(window, &nowWidth, &nowHeight);
    if (width != nowWidth || height != nowHeight) {
        // SDL sizes the canvas's drawing buffer to the window, one pixel each.
        SDL_SetWindowSize(window, width, height);
    }
}

}  // namespace

// Emscripten's process has POSIX descriptors and an environment too, made
// ready as the desktop's are; the browser's SDL has no Wayland to try.
void prepareProcessForStart() {
    openClosedStandardStreams();
    skipUnreachableWayland();
}

// The page reads the line and tells the player in words of its own
// (web/index.html).
void reportStartupFailure(const char* call) {
    logStartupFailure(call);
}

// The opening size stands until the first frame, which takes the canvas's.
OpeningSize openingWindowSize() {
    return kViewSizedOpening;
}

// The events pumped as on the desktop, then the canvas's size.
void takeInLatestWindowSize(SDL_Window* window) {
    pumpEventsForLatestSize();
    followCanvasSize(window);
}

// The browser leaves full screen on its own (on Escape, or by its own
// controls): what F11 asks next then starts from where the canvas is, so
// that every press of F11 or the page's button acts.
void followFullscreenLeftOnItsOwn(GameState& state, SDL_Window* window, WindowRequests& requests) {
    if (requests.answerPending) {
        return;
    }
    const bool actual = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (actual != requests.fullscreenAsked && state.fullscreen == requests.fullscreenAsked) {
        state.fullscreen = actual;
        requests.fullscreenAsked = actual;
    }
}

// A refusal comes to the page as a rejected promise, and SDL hears of none:
// it would wait for the answer for ever, and the game with it.
void takeBackRefusedFullscreen(GameState& state, WindowRequests& requests, SDL_Window* window) {
    if (takeFullscreenRefusals() == 0) {
        return;
    }
    const bool actual = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    state.fullscreen = actual;
    requests.fullscreenAsked = actual;
    requests.answerPending = false;
}

// Out of full screen, and the browser's answer awaited, as the browser's
// handling of that answer still uses the window.
void prepareWindowForClosing(SDL_Window* window) {
    if (canvasIsFullscreen()) {
        SDL_SetWindowFullscreen(window, false);
        for (int waited = 0; waited < kFullscreenAnswerWaitMs && canvasIsFullscreen();
             waited += kFullscreenAnswerPollMs) {
            SDL_Delay(kFullscreenAnswerPollMs);
        }
    }
    // The browser announces the change (its own, on Escape, too) at its next
    // rendering, before the next animation frame: its handlers run while the
    // window is still there.
    for (int frame = 0; frame < kFramesForTheAnswer; ++frame) {
        emscripten_sleep(0);
    }
    SDL_PumpEvents();
}
