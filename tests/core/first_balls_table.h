// SPDX-License-Identifier: MIT
// The first five balls after seeding the generator with kRngSeed, with no
// restart in between: the same on every platform and standard library. Kept
// as one table so that builds can be checked against each other.
#pragma once

#include <array>
#include <cstdint>

#include "core/game_state.h"

struct FirstBallCase {
    int index;
    std::uint32_t draws[3];  // raw 32-bit outputs, in the order x, vx, vy
    float x;
    float y;
    float drawnVx;  // before the lift to +-85 and before the bonus
    float bonus;
    float vx;
    float vy;
    float radius;
    Rgb color;
};

// Positions and speeds to three decimals; draws, y, bonus, radius and colour exact.
constexpr float kFirstBallTolerance = 0.0005f;

// clang-format off
constexpr std::array<FirstBallCase, 5> kFirstBalls{{
//   idx  draws: x, vx, vy                         x         y       drawn vx   bonus  vx         vy        radius colour
    {0, {1018032531u, 1997911679u, 32849524u},   281.699f, 127.0f, -16.019f,  0.0f,  -85.0f,    70.612f,  13.0f, {0.85f, 0.85f, 0.95f}},
    {1, {1557424454u, 85170501u,   3999700962u}, 362.074f, 129.0f, -220.878f, 7.0f,  -227.878f, 144.500f, 15.0f, {1.0f,  0.65f, 0.25f}},
    {2, {1344722528u, 3988770941u, 427154528u},  330.379f, 131.0f, 197.206f,  14.0f, 211.206f,  77.956f,  17.0f, {0.45f, 0.85f, 1.0f}},
    {3, {262278029u,  838267214u,  219554010u},  169.082f, 133.0f, -140.220f, 21.0f, -161.220f, 74.090f,  19.0f, {0.9f,  0.35f, 1.0f}},
    {4, {890338211u,  2274977227u, 708374061u},  262.671f, 127.0f, 13.655f,   28.0f, 113.0f,    83.194f,  13.0f, {0.95f, 0.95f, 0.35f}},
}};
// clang-format on
