// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/cues.h"
#include "core/game_state.h"
#include "core/timing.h"
#include "sound_recorder.h"

namespace {

// A typed empty list, so that both arms of the ?: below have the same type.
const std::vector<SoundEvent> kNoSound;

// The request plays and starts the cool-down when the value is at or below zero. Muting drops the
// sound but not the cool-down, and a request while it runs changes nothing, so a stream of bounces
// cannot keep pushing the next cue away.
TEST(RequestBounceCue, PlaysOnlyOutsideTheCoolDownAndSetsItEvenWhenMuted) {
    struct Case {
        const char* name;
        bool muted;
        float cooldownBefore;
        bool plays;
        float cooldownAfter;
    };
    const Case cases[] = {
        {"free", false, 0.0f, true, kBounceCooldown},
        {"free, muted", true, 0.0f, false, kBounceCooldown},
        {"below zero counts as free", false, -0.01f, true, kBounceCooldown},
        {"running", false, 0.01f, false, 0.01f},
        {"running, muted", true, 0.08f, false, 0.08f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSoundRecording();
        // The request writes through its second argument, so it gets a copy of the constant case.
        float cooldown = c.cooldownBefore;
        requestBounceCue(c.muted, cooldown);
        EXPECT_EQ(cooldown, c.cooldownAfter);
        EXPECT_EQ(recordedSounds(), c.plays ? std::vector{played(kBounceFile)} : kNoSound);
    }
}

TEST(RequestBounceCue, SecondRequestInTheSameFrameIsSilent) {
    clearSoundRecording();
    float cooldown = 0.0f;
    // The first request leaves the full cool-down behind, and that alone silences the second; the
    // world step leans on this when several balls bounce in one frame.
    requestBounceCue(false, cooldown);
    requestBounceCue(false, cooldown);
    EXPECT_EQ(recordedSounds(), std::vector{played(kBounceFile)});
}

// Everything that belongs to one game goes back to its start; the generator,
// the settings and what main holds stay.
TEST(ResetGame, RestoresTheGameAndKeepsTheRest) {
    // Both settings are tried, since a reset that simply wrote one fixed value would pass with the
    // other left out.
    for (const bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "not muted");
        GameState state;
        state.balls.assign(7, Ball{1, 2, 3, 4, 13, {0.5f, 0.5f, 0.5f}});
        state.player = {99, 1, 2, 3};
        state.score = 123.5f;
        state.spawnTimer = -0.7f;
        state.spawnCount = 7;
        state.lives = 0;
        state.gameOver = true;
        state.muted = muted;
        state.fullscreen = true;
        state.running = false;
        state.invulnTimer = 0.9f;
        state.bounceCooldown = 0.04f;
        // Moves the generator away from its seed, so a reset that seeded it again would show.
        state.rng.discard(12345);
        state.bounceFilePresent = true;
        state.hitFilePresent = true;
        state.lastCounter = 987654321u;
        state.counterFrequency = 1.0e9f;
        const std::mt19937 rngBefore = state.rng;
        clearSoundRecording();

        resetGame(state);

        EXPECT_TRUE(state.balls.empty());
        // The start centres the player: 433 + 34 / 2 = 450, halfway between the walls at 50 and
        // 850. Its feet are at 608 + 46 = 654, on the floor.
        EXPECT_EQ(state.player.x, 433.0f);
        EXPECT_EQ(state.player.y, 608.0f);
        EXPECT_EQ(state.player.w, 34.0f);
        EXPECT_EQ(state.player.h, 46.0f);
        EXPECT_EQ(state.score, 0.0f);
        EXPECT_EQ(state.spawnTimer, 0.0f);
        EXPECT_EQ(state.spawnCount, 0);
        EXPECT_EQ(state.lives, 3);
        EXPECT_FALSE(state.gameOver);
        EXPECT_EQ(state.invulnTimer, 0.0f);
        EXPECT_EQ(state.bounceCooldown, 0.0f);
        // Exactly one stop and nothing else, whether muted or not, so sounds of the old game do
        // not run on into the new one.
        EXPECT_EQ(recordedSounds(), std::vector{stopped()});

        EXPECT_EQ(state.muted, muted);
        EXPECT_TRUE(state.fullscreen);
        EXPECT_FALSE(state.running);
        EXPECT_TRUE(state.rng == rngBefore);
        EXPECT_TRUE(state.bounceFilePresent);
        EXPECT_TRUE(state.hitFilePresent);
        // The frame step is measured from this counter; zeroing it would make the next step look
        // huge and hit the cap.
        EXPECT_EQ(state.lastCounter, 987654321u);
        EXPECT_EQ(state.counterFrequency, 1.0e9f);
    }
}

// The step is the counter difference divided by the frequency, with 0.05 s as the upper limit:
// 200,000 ticks at 1 MHz are 0.2 s and come out as 0.05. The results are compared exactly.
TEST(FrameStep, IsTheCounterDifferenceCappedAtOneTwentieth) {
    struct Case {
        const char* name;
        std::uint64_t counter;
        std::uint64_t lastCounter;
        float frequency;
        float dt;
    };
    // At this size neighbouring floats lie 2^39 apart, so turning each counter into a float before
    // subtracting would lose the 16,667 ticks and give a step of 0.
    const std::uint64_t big = 0x7000'0000'0000'0000u;  // far beyond a float's 24 bits
    const Case cases[] = {
        {"0.2 s is capped", 1'200'000, 1'000'000, 1.0e6f, 0.05f},
        {"counter did not move", 5'000, 5'000, 1.0e6f, 0.0f},
        {"exactly 0.05", 1'050'000, 1'000'000, 1.0e6f, 0.05f},
        {"just under 0.05", 1'049'999, 1'000'000, 1.0e6f, 49'999.0f / 1.0e6f},
        {"just over 0.05", 1'050'001, 1'000'000, 1.0e6f, 0.05f},
        {"a 60 Hz frame", 1'016'667, 1'000'000, 1.0e6f, 16'667.0f / 1.0e6f},
        // The difference is taken in 64 bits before it becomes a float.
        {"late in a long run", big + 16'667, big, 1.0e6f, 16'667.0f / 1.0e6f},
        {"nanosecond counter", 3'000'000'000u + 8'000'000u, 3'000'000'000u, 1.0e9f,
         8.0e6f / 1.0e9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frameStep(c.counter, c.lastCounter, c.frequency), c.dt);
    }
}

// A running cool-down stops at 0 instead of overshooting: 0.03 - 0.05 gives 0, not -0.02. The last
// case tells this apart from a plain subtract and clamp, which would turn -0.01 into 0.
TEST(TickBounceCooldown, CountsDownToZeroAndNoFurther) {
    struct Case {
        float before;
        float dt;
        float after;
    };
    const Case cases[] = {
        {0.08f, 0.016f, 0.08f - 0.016f},
        {0.03f, 0.05f, 0.0f},
        {0.05f, 0.05f, 0.0f},
        {0.0f, 0.05f, 0.0f},
        {0.04f, 0.0f, 0.04f},
        {-0.01f, 0.05f, -0.01f},  // not running: left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " - " << c.dt);
        float cooldown = c.before;
        tickBounceCooldown(cooldown, c.dt);
        EXPECT_EQ(cooldown, c.after);
    }
}

}  // namespace
