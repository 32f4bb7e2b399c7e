// SPDX-License-Identifier: MIT
// The window title doubles as the game's status line.
#pragma once

#include <string>

#include "core/game_state.h"

// The status line for this frame: score, lives, balls, key help and flags.
std::string buildTitle(const GameState& state);
