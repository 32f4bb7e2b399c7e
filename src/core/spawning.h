// The single random source and the making of balls.
#pragma once

#include <random>

#include "core/game_state.h"

// One draw as a fraction in [0, 1): its top 24 bits times 2^-24. Written out
// because the standard distributions differ between standard libraries.
float uniform01(std::mt19937& rng);

// A new ball for spawn index spawnIndex; takes exactly three draws (x, vx, vy).
Ball spawnBall(std::mt19937& rng, int spawnIndex, float left, float right, float top);

// The spawn step of one simulated frame.
void spawnIfDue(GameState& state, float dt);
