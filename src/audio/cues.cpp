// SPDX-License-Identifier: MIT
#include "audio/cues.h"

#include "audio/sound_backend.h"

// Drops a bounce request while the cool-down is above zero, without restarting that cool-down.
void requestBounceCue(bool muted, float& bounceCooldown) {
    if (bounceCooldown > 0.0f) {
        return;
    }
    if (!muted) {
        playCue(kBounceFile);
    }
    bounceCooldown = kBounceCooldown;
}
