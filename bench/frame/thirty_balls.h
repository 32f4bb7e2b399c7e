// SPDX-License-Identifier: MIT
// The scenes the frame benchmarks draw: balls spread from just under the
// ceiling to just over the floor; at its fullest, 30 of them.
#pragma once

#include "core/game_state.h"
#include "core/spawning.h"

inline GameState spreadBallGame(int count) {
    GameState state;
    for (int i = 0; i < count; ++i) {
        Ball ball = spawnBall(state.rng, i, kWallLeft, kWallRight, kCeilingY);
        const float span = kFloorY - kCeilingY - 2.0f * ball.radius;
        ball.y = kCeilingY + ball.radius + span * (static_cast<float>(i) + 0.5f) / count;
        state.balls.push_back(ball);
    }
    state.spawnCount = count;
    state.muted = true;
    return state;
}

inline GameState thirtyBallGame() { return spreadBallGame(kMaxBalls); }
