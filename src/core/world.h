// SPDX-License-Identifier: MIT
// One frame of play: the player, the score, the immunity, spawning, and every
// ball's motion, bounces and hit test.
#pragma once

#include "core/game_state.h"

// Units, seconds and units per second.
constexpr float kPlayerSpeed = 420.0f;
constexpr float kScoreRate = 10.0f;  // points per second survived
constexpr float kGravity = 440.0f;
constexpr float kMaxFallSpeed = 680.0f;
constexpr float kWallMinSpeed = 130.0f;    // least sideways speed off a side wall
constexpr float kCeilingDamping = 0.65f;   // share of vertical speed kept at the ceiling
constexpr float kCeilingMinSpeed = 90.0f;  // downward speed after a ceiling bounce
constexpr float kCeilingMaxSpeed = 260.0f;
// A floor bounce rises by the sideways speed, not by the fall: the game keeps
// its rhythm however far a ball dropped.
constexpr float kFloorBaseSpeed = 405.0f;
constexpr float kFloorSpeedPerVx = 0.12f;
constexpr float kFloorMaxSpeed = 520.0f;
constexpr float kFloorMinVx = 120.0f;   // no ball is left bouncing on one spot
constexpr float kHitMinSpeed = 310.0f;  // a knocked ball always flies off briskly
constexpr float kHitMinRise = 220.0f;   // ... and upward, away from the player
constexpr float kHitPush = 14.0f;
constexpr float kInvulnTime = 1.25f;
constexpr float kDirEpsilon = 1e-5f;  // closer to the box centre than this: knock straight up
constexpr float kPlayerCenterY = kPlayerY + kPlayerH * 0.5f;  // 631
constexpr float kPlayerHalfW = kPlayerW * 0.5f;               // 17

// keyboard: one flag per SDL_Scancode, as SDL_GetKeyboardState returns it.
void updateWorld(GameState& state, const bool* keyboard, float dt);
