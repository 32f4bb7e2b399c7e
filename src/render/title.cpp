// SPDX-License-Identifier: MIT
#include "render/title.h"

#include <array>

std::string decimalText(std::int32_t value) {
    // The magnitude in unsigned arithmetic, so INT32_MIN has one too.
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        magnitude = 0u - magnitude;
    }
    std::array<char, 11> digits{};  // "-2147483648" is the longest
    std::size_t start = digits.size();
    do {
        digits[--start] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0u);
    if (value < 0) {
        digits[--start] = '-';
    }
    return std::string(digits.data() + start, digits.size() - start);
}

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
