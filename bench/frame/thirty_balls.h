// SPDX-License-Identifier: MIT
// The scene both frame benchmarks draw: the arena at its fullest, 30 balls
// spread from just under the ceiling to just over the floor.
#pragma once

#include "core/game_state.h"
#include "core/spawning.h"

inline GameState thirtyBallGame() {
    GameState state;
    for (int i = 0; i < kMaxBalls; ++i) {
        Ball ball = spawnBall(state.rng, i, kWallLeft, kWallRight, kCeilingY);
        const float span = kFloorY - kCeilingY - 2.0f * ball.radius;
        ball.y = kCeilingY + ball.radius + span * (static_cast<float>(i) + 0.5f) / kMaxBalls;
        state.balls.push_back(ball);
    }
    state.spawnCount = kMaxBalls;
    state.muted = true;
    return state;
}
