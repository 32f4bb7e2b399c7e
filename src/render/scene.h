// SPDX-License-Identifier: MIT
// The whole picture of one frame, drawn from the game state alone.
#pragma once

#include "core/game_state.h"

// A ball's shine and rim; the icon's ball is drawn with them too.
constexpr float kHighlightOffset = 0.32f;
constexpr float kHighlightRadius = 0.22f;
constexpr Rgb kHighlightColor{1.0f, 1.0f, 1.0f};
constexpr Rgb kBallOutlineColor{0.15f, 0.15f, 0.18f};

// Arena, heads-up display, balls, player figure and, in game over, the panel.
void drawScene(const GameState& state);

// The figure in the player box, blinking and shielded while invulnerable.
void drawPlayer(const PlayerBox& player, float invulnTimer);
