// One frame of play: the player, the score, the immunity, spawning, and every
// ball's motion, bounces and hit test.
#pragma once

#include "core/game_state.h"

// keyboard: one flag per SDL_Scancode, as SDL_GetKeyboardState returns it.
void updateWorld(GameState& state, const bool* keyboard, float dt);
