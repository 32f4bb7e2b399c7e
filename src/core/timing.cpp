// SPDX-License-Identifier: MIT
#include "core/timing.h"

#include <algorithm>

float frameStep(std::uint64_t counter, std::uint64_t lastCounter, float counterFrequency) {
    const float raw = static_cast<float>(counter - lastCounter) / counterFrequency;
    // A NaN, as from equal counters over a zero frequency, fails this comparison and so yields the
    // 0.05 cap too.
    return raw <= kMaxFrameStep ? raw : kMaxFrameStep;
}

void tickBounceCooldown(float& bounceCooldown, float dt) {
    if (bounceCooldown > 0.0f) {
        bounceCooldown = std::max(0.0f, bounceCooldown - dt);
    }
}
