// SPDX-License-Identifier: MIT
// The phases of one frame, kept apart from main so tests can drive them with
// real SDL events and a real window.
#pragma once

#include "core/game_state.h"
#include "input/player_input.h"

struct SDL_Window;

// The window's largest side. Mesa's software rasteriser (llvmpipe) crashes
// on a drawable of 32767 by 32705 pixels; 16384 is the largest texture,
// renderbuffer and viewport it reports, and beyond any display made so far.
constexpr int kMaxWindowSide = 16384;

// What the game has asked of the window, held beside the window for the
// whole run.
struct WindowRequests {
    // The full-screen state last asked for. Only F11 changes what is wanted:
    // what the window manager or compositor does to the window on its own is
    // left as it is.
    bool fullscreenAsked = false;
    // From a request that changes the window until the window announces a
    // full-screen change, its answer or its manager's own doing.
    bool answerPending = false;
};

// The events phase: drains every pending event, acts on the command keys (and
// the pads' buttons that stand for them), notes the window's full-screen
// answers and follows the pads and fingers.
void handleEvents(GameState& state, WindowRequests& requests, PlayerInput& input);

// After the events: asks the window, at most once, for state.fullscreen when
// that is not what was last asked for, and never while it has not answered
// the last request.
void followFullscreen(const GameState& state, SDL_Window* window, WindowRequests& requests);

// Before drawing: a window grown past kMaxWindowSide is asked back.
void keepWithinMaximumSize(SDL_Window* window);

// One frame, in six phases: timing, sound cool-down, events (after the
// platform's own full-screen changes are taken in, and then the window
// follows full screen), keyboard and simulation, title, drawing (the window's
// latest size taken in and kept in bounds, then view, scene and swap). The
// caller stops once state.running is false.
void runFrame(GameState& state, SDL_Window* window, WindowRequests& requests,
              PlayerInput& input);
