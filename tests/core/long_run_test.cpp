// SPDX-License-Identifier: MIT
// Random play through the frame loop's own order, checking the game's
// invariants after every frame.
//
// QUARMEL_SOAK_HOURS sets how many hours of game time to simulate (default
// 15, about two seconds of wall time); for example, run straight rather than
// through ctest, whose time limit is set for the default
//   QUARMEL_SOAK_HOURS=2000 build/tests/core/core_tests --gtest_filter='LongRun.*'
// QUARMEL_SOAK_SEED picks another random sequence for the inputs (default 1).
#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "audio/cues.h"
#include "bits_report.h"
#include "core/game_state.h"
#include "core/timing.h"
#include "core/world.h"
#include "sound_recorder.h"

namespace {

double envNumber(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && value > 0.0 ? value : fallback;
}

bool finite(float v) {
    return std::isfinite(v);
}

bool insideArena(const Ball& b) {
    return b.x - b.radius >= kWallLeft && b.x + b.radius <= kWallRight &&
           b.y - b.radius >= kCeilingY && b.y + b.radius <= kFloorY;
}

// Input dice, separate from the game's own generator.
struct Dice {
    std::mt19937 engine;
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(engine()) % n; }
    bool chance(std::uint32_t oneIn) { return below(oneIn) == 0; }
    // 0 to 0.05 s, with the two ends on purpose.
    float frameStep() {
        const std::uint32_t pick = below(100);
        if (pick == 0) {
            return 0.0f;
        }
        if (pick == 1) {
            return kMaxFrameStep;
        }
        return static_cast<float>(engine() >> 8) * 0x1.0p-24f * kMaxFrameStep;
    }
};

// A player that looks ahead, so that some games last long enough to fill the
// arena: it plays a silent copy of the world forward under each choice of key
// and takes the one that keeps clear of the balls longest.
enum class Move { Stay, Left, Right };

float secondsClear(const GameState& state, Move move, int steps, float dt) {
    GameState trial = state;
    trial.muted = true;
    trial.invulnTimer = 0.0f;  // see the balls even while immune
    std::array<bool, SDL_SCANCODE_COUNT> keys{};
    keys[SDL_SCANCODE_LEFT] = move == Move::Left;
    keys[SDL_SCANCODE_RIGHT] = move == Move::Right;
    for (int i = 0; i < steps; ++i) {
        updateWorld(trial, keys.data(), dt);
        if (trial.lives < state.lives) {
            return static_cast<float>(i) * dt;
        }
    }
    return static_cast<float>(steps) * dt;
}

Move chooseMove(const GameState& state, Move current) {
    constexpr int kSteps = 12;
    constexpr float kLookStep = 0.05f;
    Move best = current;
    float bestClear = secondsClear(state, current, kSteps, kLookStep);
    for (const Move move : {Move::Stay, Move::Left, Move::Right}) {
        if (move == current) {
            continue;
        }
        const float clear = secondsClear(state, move, kSteps, kLookStep);
        if (clear > bestClear) {
            bestClear = clear;
            best = move;
        }
    }
    return best;
}

TEST(LongRun, InvariantsHoldUnderRandomPlay) {
    const double hours = envNumber("QUARMEL_SOAK_HOURS", 15.0);
    Dice dice{std::mt19937(static_cast<std::uint32_t>(envNumber("QUARMEL_SOAK_SEED", 1.0)))};

    GameState state;
    std::array<bool, SDL_SCANCODE_COUNT> keys{};
    const SDL_Scancode moveKeys[] = {SDL_SCANCODE_LEFT, SDL_SCANCODE_A, SDL_SCANCODE_RIGHT,
                                     SDL_SCANCODE_D};
    int framesUntilNewKeys = 0;
    Move move = Move::Stay;
    int gameOverFrames = 0;
    std::uint64_t frames = 0;
    std::uint64_t games = 1;
    std::uint64_t lostGames = 0;
    std::uint64_t hits = 0;
    std::uint64_t fullHouseFrames = 0;  // simulated frames that began with all 30 balls
    double simulated = 0.0;
    std::int32_t knockedLastPlayedFrame = 0;
    clearSoundRecording();

    while (simulated < hours * 3600.0) {
        ++frames;
        const float dt = dice.frameStep();
        simulated += dt;
        if (games % 2 == 0) {
            if (frames % 3 == 0 && !state.gameOver) {
                move = chooseMove(state, move);
            }
            keys[SDL_SCANCODE_LEFT] = move == Move::Left;
            keys[SDL_SCANCODE_RIGHT] = move == Move::Right;
            keys[SDL_SCANCODE_A] = false;
            keys[SDL_SCANCODE_D] = false;
        } else if (--framesUntilNewKeys <= 0) {
            for (const SDL_Scancode key : moveKeys) {
                keys[key] = dice.chance(3);
            }
            framesUntilNewKeys = 1 + static_cast<int>(dice.below(90));
        }
        // Restart now and then during play, and some time after each game over.
        const bool restart =
            state.gameOver ? ++gameOverFrames > 30 && dice.chance(60) : dice.chance(400000);

        // The frame loop's order: cool-down, events, then the world while in play.
        tickBounceCooldown(state.bounceCooldown, dt);
        if (dice.chance(50000)) {
            state.muted = !state.muted;
            if (state.muted) {
                stopSounds();
            }
        }
        if (restart) {
            resetGame(state);
            gameOverFrames = 0;
            ++games;
        }
        const std::int32_t livesBefore = state.lives;
        const bool playing = !state.gameOver;
        const bool wasFull = state.balls.size() == static_cast<std::size_t>(kMaxBalls);
        const float timerBefore = state.spawnTimer;
        if (playing) {
            updateWorld(state, keys.data(), dt);
        }

        const std::int32_t livesLost = livesBefore - state.lives;
        // While the game is over the world stands still, so the ball knocked
        // by the last hit stays wherever the push left it.
        if (playing) {
            knockedLastPlayedFrame = livesLost;
        }
        hits += static_cast<std::uint64_t>(livesLost);
        if (playing && state.gameOver) {
            ++lostGames;
        }
        if (playing && wasFull) {
            ++fullHouseFrames;
            // No spawn at the cap: the timer only runs on, also below zero.
            ASSERT_EQ(state.spawnTimer, timerBefore - dt) << "frame " << frames;
        }

        ASSERT_LE(state.balls.size(), static_cast<std::size_t>(kMaxBalls)) << "frame " << frames;
        ASSERT_EQ(static_cast<std::size_t>(state.spawnCount), state.balls.size())
            << "frame " << frames;
        ASSERT_GE(state.lives, 0) << "frame " << frames;
        ASSERT_LE(state.lives, kStartLives) << "frame " << frames;
        ASSERT_TRUE(livesLost == 0 || livesLost == 1) << "frame " << frames;
        ASSERT_EQ(state.gameOver, state.lives == 0) << "frame " << frames;
        ASSERT_TRUE(finite(state.score) && finite(state.spawnTimer) && finite(state.player.x))
            << "frame " << frames;
        ASSERT_GE(state.player.x, kWallLeft) << "frame " << frames;
        ASSERT_LE(state.player.x, kWallRight - kPlayerW) << "frame " << frames;
        ASSERT_GE(state.invulnTimer, 0.0f) << "frame " << frames;
        ASSERT_LE(state.invulnTimer, kInvulnTime) << "frame " << frames;
        ASSERT_GE(state.bounceCooldown, 0.0f) << "frame " << frames;
        ASSERT_LE(state.bounceCooldown, kBounceCooldown) << "frame " << frames;

        // Only the ball knocked in the last simulated frame may stand outside the arena.
        int outside = 0;
        for (const Ball& ball : state.balls) {
            ASSERT_TRUE(finite(ball.x) && finite(ball.y) && finite(ball.vx) && finite(ball.vy))
                << "frame " << frames;
            if (!insideArena(ball)) {
                ++outside;
            }
        }
        ASSERT_LE(outside, knockedLastPlayedFrame) << "frame " << frames;

        // At most one bounce cue and one hit cue a frame, and none while muted.
        int bounceCues = 0;
        int hitCues = 0;
        for (const SoundEvent& event : recordedSounds()) {
            bounceCues += event == played(kBounceFile);
            hitCues += event == played(kHitFile);
        }
        ASSERT_LE(bounceCues, 1) << "frame " << frames;
        ASSERT_EQ(hitCues, state.muted ? 0 : livesLost) << "frame " << frames;
        ASSERT_TRUE(!state.muted || bounceCues == 0) << "frame " << frames;
        clearSoundRecording();
    }

    BitsDigest digest;
    for (const std::uint64_t count : {frames, games, lostGames, hits, fullHouseFrames}) {
        digest.add(count);
    }
    for (const float value :
         {state.player.x, state.score, state.spawnTimer, state.invulnTimer, state.bounceCooldown}) {
        digest.add(value);
    }
    digest.add(static_cast<std::uint64_t>(state.lives));
    digest.add(static_cast<std::uint64_t>(state.spawnCount));
    digest.add(static_cast<std::uint64_t>(state.gameOver));
    for (const Ball& ball : state.balls) {
        for (const float value : {ball.x, ball.y, ball.vx, ball.vy, ball.radius}) {
            digest.add(value);
        }
    }
    digest.add(static_cast<std::uint64_t>(state.rng()));
    std::printf("bits long run: %016llx after %llu frames\n",
                static_cast<unsigned long long>(digest.hash),
                static_cast<unsigned long long>(frames));

    // The run must have seen what it is meant to check.
    EXPECT_GT(games, 10u);
    EXPECT_GT(lostGames, 5u);
    EXPECT_GE(hits, 3 * lostGames);
    EXPECT_GT(fullHouseFrames, 0u);
}

}  // namespace
