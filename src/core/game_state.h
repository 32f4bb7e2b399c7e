// SPDX-License-Identifier: MIT
// The game's records and the arena they live in. Everything mutable in a run
// sits in one GameState, owned by main and passed by reference.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

// Colour components in 0..1, handed unchanged to glColor3f.
struct Rgb {
    float r;
    float g;
    float b;
};

struct Ball {
    float x;  // centre
    float y;
    float vx;  // units per second; positive y falls
    float vy;
    float radius;
    Rgb color;
};

// Left edge, top edge, width, height.
struct PlayerBox {
    float x;
    float y;
    float w;
    float h;
};

// Logical view and arena, in units; y grows downwards.
constexpr float kViewWidth = 900.0f;
constexpr float kViewHeight = 700.0f;
constexpr float kWallLeft = 50.0f;
constexpr float kWallRight = 850.0f;
constexpr float kCeilingY = 110.0f;
constexpr float kFloorY = 654.0f;
constexpr float kPlayerY = 608.0f;
constexpr float kPlayerW = 34.0f;
constexpr float kPlayerH = 46.0f;
constexpr float kPlayerStartX = 433.0f;
constexpr int kMaxBalls = 30;
constexpr int kStartLives = 3;
constexpr std::uint32_t kRngSeed = 1234567;

constexpr PlayerBox kPlayerStart{kPlayerStartX, kPlayerY, kPlayerW, kPlayerH};

struct GameState {
    // Play: reset by R.
    std::vector<Ball> balls;  // spawn order; only a restart removes balls
    PlayerBox player = kPlayerStart;
    float score = 0.0f;
    float spawnTimer = 0.0f;
    std::int32_t spawnCount = 0;
    std::int32_t lives = kStartLives;
    bool gameOver = false;
    float invulnTimer = 0.0f;
    float bounceCooldown = 0.0f;

    // Session: kept by R.
    bool muted = false;
    bool fullscreen = false;
    bool running = true;
    std::mt19937 rng{kRngSeed};  // seeded once; a restart continues the sequence

    // Clock: the frame step's counter.
    std::uint64_t lastCounter = 0;
    float counterFrequency = 1.0f;

    // Found at start-up, never changed.
    bool bounceFilePresent = false;
    bool hitFilePresent = false;
};

// Key R: a fresh game on the same generator, keeping mute and full screen.
void resetGame(GameState& state);
