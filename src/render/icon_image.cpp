// SPDX-License-Identifier: MIT
#include "render/icon_image.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/spawning.h"
#include "render/figure.h"
#include "render/scene.h"

namespace {

// The icon is laid out on a square of 64 units, in the figure's own units.
constexpr float kIconUnits = 64.0f;
// Subsamples per pixel along each axis: each pixel's colour and alpha are the
// mean over an 8 by 8 grid of point samples.
constexpr int kSubsamples = 8;

// The figure's box, placed so that figure and ball sit centred in the square.
constexpr PlayerBox kIconFigure{0.5f, 14.0f, kPlayerW, kPlayerH};
constexpr float kIconBallX = 43.5f;
constexpr float kIconBallY = 18.0f;
constexpr float kIconBallRadius = 13.0f;
// The orange ball: it stands out best against the figure's blue.
constexpr Rgb kIconBallColor = kBallColors[1];
// The game's rim is two pixels wide; here two units, but never under a pixel.
constexpr float kRimUnits = 2.0f;

enum class ShapeKind { Disc, Ring, Rect };

struct Shape {
    ShapeKind kind;
    float x;  // disc and ring: centre; rect: left, top, width, height
    float y;
    float a;  // radius, or width
    float b;  // ring: line width; rect: height
    Rgb color;
};

bool covers(const Shape& s, float px, float py) {
    switch (s.kind) {
        case ShapeKind::Disc:
            return (px - s.x) * (px - s.x) + (py - s.y) * (py - s.y) <= s.a * s.a;
        case ShapeKind::Ring: {
            const float d = std::sqrt((px - s.x) * (px - s.x) + (py - s.y) * (py - s.y));
            return std::fabs(d - s.a) <= 0.5f * s.b;
        }
        case ShapeKind::Rect:
            return px >= s.x && px < s.x + s.a && py >= s.y && py < s.y + s.b;
    }
    return false;
}

Shape asShape(const FigurePart& part) {
    switch (part.shape) {
        case FigureShape::Disc:
            return {ShapeKind::Disc, part.x, part.y, part.size, 0.0f, part.color};
        case FigureShape::Rect:
            return {ShapeKind::Rect, part.x, part.y, part.size, part.height, part.color};
    }
    return {};
}

constexpr std::size_t kBallShapes = 3;
using IconShapes = std::array<Shape, kBallShapes + kFigurePartCount>;

// The shapes in drawing order, as the scene draws a ball and the figure.
IconShapes iconShapes(float unitsPerPixel) {
    const float r = kIconBallRadius;
    IconShapes shapes{{
        {ShapeKind::Disc, kIconBallX, kIconBallY, r, 0.0f, kIconBallColor},
        {ShapeKind::Disc, kIconBallX - kHighlightOffset * r, kIconBallY - kHighlightOffset * r,
         kHighlightRadius * r, 0.0f, kHighlightColor},
        {ShapeKind::Ring, kIconBallX, kIconBallY, r, std::max(kRimUnits, unitsPerPixel),
         kBallOutlineColor},
    }};
    const std::array<FigurePart, kFigurePartCount> parts = figureParts(kIconFigure);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        shapes[kBallShapes + i] = asShape(parts[i]);
    }
    return shapes;
}

std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

std::vector<std::uint8_t> drawIconImage(int size) {
    std::vector<std::uint8_t> pixels(static_cast<size_t>(size) * size * 4, 0);
    if (size <= 0) {
        return pixels;
    }
    const float unitsPerPixel = kIconUnits / static_cast<float>(size);
    const IconShapes shapes = iconShapes(unitsPerPixel);
    constexpr int kSamples = kSubsamples * kSubsamples;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float r = 0.0f;
            float g = 0.0f;
            float b = 0.0f;
            int covered = 0;
            for (int sy = 0; sy < kSubsamples; ++sy) {
                for (int sx = 0; sx < kSubsamples; ++sx) {
                    const float px =
                        (static_cast<float>(x) + (sx + 0.5f) / kSubsamples) * unitsPerPixel;
                    const float py =
                        (static_cast<float>(y) + (sy + 0.5f) / kSubsamples) * unitsPerPixel;
                    // The last shape drawn over a point is the one seen there.
                    for (auto s = shapes.rbegin(); s != shapes.rend(); ++s) {
                        if (covers(*s, px, py)) {
                            r += s->color.r;
                            g += s->color.g;
                            b += s->color.b;
                            ++covered;
                            break;
                        }
                    }
                }
            }
            std::uint8_t* out = &pixels[(static_cast<size_t>(y) * size + x) * 4];
            if (covered > 0) {
                out[0] = toByte(r / covered);
                out[1] = toByte(g / covered);
                out[2] = toByte(b / covered);
                out[3] = toByte(static_cast<float>(covered) / kSamples);
            }
        }
    }
    return pixels;
}
