// SPDX-License-Identifier: MIT
// The player figure, described once: the scene draws it with the primitives,
// the icon paints the same parts into pixels.
#pragma once

#include <array>
#include <cstddef>

#include "core/game_state.h"

constexpr Rgb kHeadColor{1.0f, 0.78f, 0.55f};
constexpr Rgb kBodyColor{0.2f, 0.75f, 0.95f};
constexpr Rgb kFootColor{0.9f, 0.9f, 0.9f};
constexpr Rgb kEyeColor{0.0f, 0.0f, 0.0f};

enum class FigureShape { Disc, Rect };

struct FigurePart {
    FigureShape shape;
    float x;  // disc: centre; rect: top-left corner
    float y;
    float size;    // disc: radius; rect: width
    float height;  // rect only
    Rgb color;
};

constexpr std::size_t kFigurePartCount = 6;

constexpr float figureCentreX(const PlayerBox& box) {
    return box.x + box.w * 0.5f;
}

// The parts in drawing order, laid into the box: head, body, feet, eyes.
// They follow the box's fields, so the body's width follows its width and
// the feet stand on its bottom edge.
constexpr std::array<FigurePart, kFigurePartCount> figureParts(const PlayerBox& box) {
    const float cx = figureCentreX(box);
    const float bottom = box.y + box.h;
    return {{
        {FigureShape::Disc, cx, box.y + 9.0f, 11.0f, 0.0f, kHeadColor},
        {FigureShape::Rect, box.x + 8.0f, box.y + 20.0f, box.w - 16.0f, 19.0f, kBodyColor},
        {FigureShape::Rect, cx - 10.0f, bottom - 8.0f, 7.0f, 8.0f, kFootColor},
        {FigureShape::Rect, cx + 3.0f, bottom - 8.0f, 7.0f, 8.0f, kFootColor},
        {FigureShape::Disc, cx - 4.0f, box.y + 7.0f, 1.6f, 0.0f, kEyeColor},
        {FigureShape::Disc, cx + 4.0f, box.y + 7.0f, 1.6f, 0.0f, kEyeColor},
    }};
}
