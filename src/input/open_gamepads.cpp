// SPDX-License-Identifier: MIT
#include "input/player_input.h"

void openGamepads() {
    // A game without the subsystem is still played by the keys.
    SDL_InitSubSystem(SDL_INIT_GAMEPAD);
}
