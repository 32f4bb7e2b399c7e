// The phases of one frame, kept apart from main so tests can drive them with
// real SDL events and a real window.
#pragma once

#include "core/game_state.h"

struct SDL_Window;

// Phase 3: drains every pending event and acts on the command keys.
void handleEvents(GameState& state, SDL_Window* window);

// All seven phases of one frame; the caller stops once state.running is false.
void runFrame(GameState& state, SDL_Window* window);
