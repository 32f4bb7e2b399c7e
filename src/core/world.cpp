// SPDX-License-Identifier: MIT
#include "core/world.h"

#include <SDL3/SDL_scancode.h>

#include <algorithm>
#include <cmath>

#include "audio/cues.h"
#include "audio/sound_backend.h"
#include "core/spawning.h"

namespace {

void movePlayer(PlayerBox& player, const bool* keyboard, float dt) {
    // Two separate moves, in this order: with both directions held they cancel
    // out, give or take the last bit of rounding, which must match everywhere.
    if (keyboard[SDL_SCANCODE_LEFT] || keyboard[SDL_SCANCODE_A]) {
        player.x = player.x - kPlayerSpeed * dt;
    }
    if (keyboard[SDL_SCANCODE_RIGHT] || keyboard[SDL_SCANCODE_D]) {
        player.x = player.x + kPlayerSpeed * dt;
    }
    if (player.x < kWallLeft) {
        player.x = kWallLeft;
    }
    if (player.x + kPlayerW > kWallRight) {
        player.x = kWallRight - kPlayerW;
    }
}

// Moves one ball and bounces it; true if it touched a wall, the ceiling or the floor.
bool moveAndBounce(Ball& ball, float g, float dt) {
    ball.vy = ball.vy + g;
    if (ball.vy > kMaxFallSpeed) {
        ball.vy = kMaxFallSpeed;
    }
    ball.x = ball.x + ball.vx * dt;
    ball.y = ball.y + ball.vy * dt;

    const float r = ball.radius;
    bool contact = false;
    if (ball.x - r < kWallLeft) {
        ball.x = kWallLeft + r;
        ball.vx = std::max(kWallMinSpeed, std::fabs(ball.vx));
        contact = true;
    }
    if (ball.x + r > kWallRight) {
        ball.x = kWallRight - r;
        ball.vx = -std::max(kWallMinSpeed, std::fabs(ball.vx));
        contact = true;
    }
    if (ball.y - r < kCeilingY) {
        ball.y = kCeilingY + r;
        ball.vy = std::min(kCeilingMaxSpeed,
                           std::max(kCeilingMinSpeed, kCeilingDamping * std::fabs(ball.vy)));
        contact = true;
    }
    if (ball.y + r > kFloorY) {
        ball.y = kFloorY - r;
        ball.vy =
            -std::min(kFloorMaxSpeed, kFloorBaseSpeed + kFloorSpeedPerVx * std::fabs(ball.vx));
        if (std::fabs(ball.vx) < kFloorMinVx) {
            ball.vx = ball.vx < 0.0f ? -kFloorMinVx : kFloorMinVx;
        }
        contact = true;
    }
    return contact;
}

// Touching counts: the edge of the ball on the edge of the box is a hit.
bool touchesPlayer(const Ball& ball, const PlayerBox& player) {
    const float nx = ball.x < player.x ? player.x : std::min(player.x + kPlayerW, ball.x);
    const float ny = ball.y < kPlayerY ? kPlayerY : std::min(kFloorY, ball.y);
    const float ex = ball.x - nx;
    const float ey = ball.y - ny;
    return ex * ex + ey * ey <= ball.radius * ball.radius;
}

// Sends the ball away from the box centre, always upward and at a brisk speed.
void knockAway(Ball& ball, const PlayerBox& player) {
    const float dx = ball.x - (player.x + kPlayerHalfW);
    const float dy = ball.y - kPlayerCenterY;
    const float len = std::sqrt(dx * dx + dy * dy);
    float dirX = 0.0f;
    float dirY = -1.0f;
    if (len > kDirEpsilon) {
        dirX = dx / len;
        dirY = dy / len;
    }
    const float speed = std::max(kHitMinSpeed, std::sqrt(ball.vx * ball.vx + ball.vy * ball.vy));
    ball.vx = speed * dirX;
    ball.vy = speed * dirY;
    if (ball.vy > -kHitMinRise) {
        ball.vy = -kHitMinRise;
    }
    // Out of the box at once; any wall it is pushed through is dealt with next frame.
    ball.x = ball.x + kHitPush * dirX;
    ball.y = ball.y + kHitPush * dirY;
}

}  // namespace

void updateWorld(GameState& state, const bool* keyboard, float dt) {
    movePlayer(state.player, keyboard, dt);

    if (state.invulnTimer > 0.0f) {
        state.invulnTimer = std::max(0.0f, state.invulnTimer - dt);
    }
    state.score = state.score + kScoreRate * dt;

    // Before the balls move, so a new ball takes its first step this frame.
    spawnIfDue(state, dt);

    const float g = kGravity * dt;
    for (Ball& ball : state.balls) {
        if (moveAndBounce(ball, g, dt)) {
            requestBounceCue(state.muted, state.bounceCooldown);
        }
        if (state.invulnTimer > 0.0f || !touchesPlayer(ball, state.player)) {
            continue;
        }
        state.lives = state.lives - 1;
        if (!state.muted) {
            playCue(kHitFile);
        }
        knockAway(ball, state.player);
        // Also shields the rest of this pass: two balls at once cost one life.
        state.invulnTimer = kInvulnTime;
        if (state.lives <= 0) {
            // The remaining balls still finish this frame; the loop stops
            // calling us from the next one.
            state.lives = 0;
            state.gameOver = true;
        }
    }
}
