// SPDX-License-Identifier: MIT
#include "core/game_state.h"

#include "audio/sound_backend.h"

void resetGame(GameState& state) {
    state.balls.clear();
    state.player = kPlayerStart;
    state.lives = kStartLives;
    state.score = 0.0f;
    state.gameOver = false;
    state.invulnTimer = 0.0f;
    // With the timer at zero, the first spawnIfDue after a restart finds it due and spawns a ball
    // at once.
    state.spawnTimer = 0.0f;
    state.spawnCount = 0;
    stopSounds();
    state.bounceCooldown = 0.0f;
}
