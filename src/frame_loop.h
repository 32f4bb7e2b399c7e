// SPDX-License-Identifier: MIT
// The phases of one frame, kept apart from main so tests can drive them with
// real SDL events and a real window.
#pragma once

#include "core/game_state.h"

struct SDL_Window;

// The window's largest side. Mesa's software rasteriser (llvmpipe) crashes
// on a drawable of 32767 by 32705 pixels; 16384 is the largest texture,
// renderbuffer and viewport it reports, and beyond any display made so far.
constexpr int kMaxWindowSide = 16384;

// Phase 3: drains every pending event and acts on the command keys.
void handleEvents(GameState& state, SDL_Window* window);

// After the events: asks the window, at most once, to follow
// state.fullscreen, and never while it has not answered the last request.
void followFullscreen(const GameState& state, SDL_Window* window);

// After the events: a window grown past kMaxWindowSide is asked back.
void keepWithinMaximumSize(SDL_Window* window);

// All seven phases of one frame; the caller stops once state.running is false.
void runFrame(GameState& state, SDL_Window* window);
