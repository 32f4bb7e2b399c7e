// SPDX-License-Identifier: MIT
// The single random source and the making of balls.
#pragma once

#include <array>
#include <random>

#include "core/game_state.h"

// Where and how a ball starts, in units, units per second and seconds.
constexpr float kSpawnMargin = 80.0f;  // keeps new balls clear of the side walls
constexpr float kSpawnGap = 4.0f;      // between the ceiling line and a new ball's top edge
constexpr float kBaseRadius = 13.0f;   // radius = base + step * (index mod 4)
constexpr float kRadiusStep = 2.0f;
constexpr float kSpawnVxRange = 460.0f;  // random sideways speed spans -230..+230
constexpr float kMinSpawnVx = 85.0f;     // no ball starts almost straight down
constexpr float kSpawnVyBase = 70.0f;    // downward speed = base + range * u
constexpr float kSpawnVyRange = 80.0f;
constexpr float kSpeedBonusStep = 7.0f;   // later balls get faster sideways ...
constexpr float kSpeedBonusMax = 150.0f;  // ... up to this much
constexpr float kSpawnIntervalStart = 5.0f;
constexpr float kSpawnIntervalPerPoint = 0.01f;
constexpr float kMinSpawnInterval = 1.45f;

constexpr int kRadiusCycle = 4;

// Picked by spawn index mod 5.
constexpr std::array<Rgb, 5> kBallColors{{
    {0.85f, 0.85f, 0.95f},
    {1.0f, 0.65f, 0.25f},
    {0.45f, 0.85f, 1.0f},
    {0.9f, 0.35f, 1.0f},
    {0.95f, 0.95f, 0.35f},
}};

// One draw as a fraction in [0, 1): its top 24 bits times 2^-24. Written out
// because the standard distributions differ between standard libraries.
float uniform01(std::mt19937& rng);

// A new ball for spawn index spawnIndex; takes exactly three draws (x, vx, vy).
Ball spawnBall(std::mt19937& rng, int spawnIndex, float left, float right, float top);

// The spawn step of one simulated frame.
void spawnIfDue(GameState& state, float dt);
