// SPDX-License-Identifier: MIT
// What the heads-up display draws, shared by its own tests and the scene's.
#pragma once

#include <array>
#include <string>

#include "core/game_state.h"
#include "shape_reader.h"

constexpr Rgb kFullHeart{1.0f, 0.05f, 0.05f};
constexpr Rgb kEmptyHeart{0.22f, 0.02f, 0.02f};
constexpr Rgb kHeartShine{1.0f, 0.65f, 0.65f};
constexpr Rgb kScoreColor{0.72f, 1.0f, 0.72f};
constexpr Rgb kMuteColor{1.0f, 0.55f, 0.55f};

// The hearts at x = 412, 450 and 488 in the 900-unit view.
constexpr std::array<float, 3> kHeartCentres{412.0f, 450.0f, 488.0f};

// Three hearts from left to right, the first `fullHearts` full: each a left
// and a right lobe, the point and, when full, the highlight.
inline void expectHearts(ShapeCursor& cursor, const std::array<float, 3>& centres, int fullHearts) {
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("heart " + std::to_string(i));
        const float cx = centres[i];
        const bool full = i < fullHearts;
        const Rgb color = full ? kFullHeart : kEmptyHeart;
        EXPECT_TRUE(nextDisc(cursor, cx - 6.0f, 22.0f, 7.0f, color));
        EXPECT_TRUE(nextDisc(cursor, cx + 6.0f, 22.0f, 7.0f, color));
        EXPECT_TRUE(
            nextTriangle(cursor, {cx - 14.0f, 25.0f}, {cx + 14.0f, 25.0f}, {cx, 44.0f}, color));
        if (full) {
            EXPECT_TRUE(nextDisc(cursor, cx - 4.0f, 19.0f, 2.5f, kHeartShine));
        }
    }
}
