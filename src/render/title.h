// SPDX-License-Identifier: MIT
// The window title doubles as the game's status line.
#pragma once

#include <cstdint>
#include <string>

#include "core/game_state.h"

// "-" for a negative value, then the digits of its magnitude; never overflows.
std::string decimalText(std::int32_t value);

// The status line for this frame: score, lives, balls, key help and flags.
std::string buildTitle(const GameState& state);
