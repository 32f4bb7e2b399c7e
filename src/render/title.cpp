// SPDX-License-Identifier: MIT
#include "render/title.h"

#include <cstdint>

#include "render/decimal_text.h"

// Builds the status line from the state's numbers and the fixed key help, then appends a suffix
// for each flag that holds, in a set order, so several can stand together, as in "  |  MUTED  |
// GAME OVER".
std::string buildTitle(const GameState& state) {
    std::string line = "Quarmel Dodge  |  Score: ";
    line += decimalText(static_cast<std::int32_t>(state.score));
    line += "  Lives: ";
    line += decimalText(state.lives);
    line += "  Balls: ";
    line += decimalText(static_cast<std::int32_t>(state.balls.size()));
    line += "  |  A/D Move  |  M Mute  |  B TestBounce  |  H TestHit  |  R Restart  |  F11  |  ESC";
    if (!state.bounceFilePresent) {
        line += "  |  BOUNCE FILE MISSING";
    }
    if (!state.hitFilePresent) {
        line += "  |  HIT FILE MISSING";
    }
    if (state.muted) {
        line += "  |  MUTED";
    }
    if (state.gameOver) {
        line += "  |  GAME OVER";
    }
    return line;
}
