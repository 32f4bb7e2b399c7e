// SPDX-License-Identifier: MIT
#include "core/spawning.h"

#include <algorithm>
#include <cmath>

float uniform01(std::mt19937& rng) {
    // 24 bits fit a float's mantissa, so the fraction is exact on every platform.
    const auto top24 = static_cast<std::uint32_t>(rng() >> 8);
    return static_cast<float>(top24) * 0x1.0p-24f;
}

Ball spawnBall(std::mt19937& rng, int spawnIndex, float left, float right, float top) {
    Ball ball{};
    ball.radius = kBaseRadius + kRadiusStep * static_cast<float>(spawnIndex % kRadiusCycle);
    // In float so that no index can overflow the product.
    const float bonus = std::min(kSpeedBonusMax, kSpeedBonusStep * static_cast<float>(spawnIndex));

    // The draws go into locals one by one: their order is part of the sequence.
    const float u1 = uniform01(rng);
    const float lo = left + kSpawnMargin;
    const float hi = right - kSpawnMargin;
    ball.x = lo + u1 * (hi - lo);
    ball.y = top + ball.radius + kSpawnGap;

    const float u2 = uniform01(rng);
    float vx = kSpawnVxRange * u2 - kSpawnVxRange * 0.5f;
    if (std::fabs(vx) < kMinSpawnVx) {
        vx = vx < 0.0f ? -kMinSpawnVx : kMinSpawnVx;
    }

    const float u3 = uniform01(rng);
    ball.vy = kSpawnVyBase + kSpawnVyRange * u3;

    ball.vx = vx > 0.0f ? vx + bonus : vx - bonus;
    ball.color = kBallColors[static_cast<std::size_t>(spawnIndex) % kBallColors.size()];
    return ball;
}

void spawnIfDue(GameState& state, float dt) {
    state.spawnTimer = state.spawnTimer - dt;
    if (state.spawnTimer <= 0.0f && state.balls.size() < static_cast<std::size_t>(kMaxBalls)) {
        state.balls.push_back(
            spawnBall(state.rng, state.spawnCount, kWallLeft, kWallRight, kCeilingY));
        state.spawnCount = state.spawnCount + 1;
        // Set, not added: time overdue is forgiven.
        state.spawnTimer =
            std::max(kMinSpawnInterval, kSpawnIntervalStart - kSpawnIntervalPerPoint * state.score);
    }
}
