// The whole picture of one frame, drawn from the game state alone.
#pragma once

#include "core/game_state.h"

// Arena, heads-up display, balls, player figure and, in game over, the panel.
void drawScene(const GameState& state);

// The figure in the player box, blinking and shielded while invulnerable.
void drawPlayer(const PlayerBox& player, float invulnTimer);
