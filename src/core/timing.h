// SPDX-License-Identifier: MIT
// Per-frame time keeping: pure functions of the counter values, so they can
// be tested without a clock.
#pragma once

#include <cstdint>

constexpr float kMaxFrameStep = 0.05f;

// The frame's time step from two counter readings, capped so that a stall
// slows the game down instead of making it jump.
float frameStep(std::uint64_t counter, std::uint64_t lastCounter, float counterFrequency);

// Counts the bounce cue's cool-down toward zero.
void tickBounceCooldown(float& bounceCooldown, float dt);
