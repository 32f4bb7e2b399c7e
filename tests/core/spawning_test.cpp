// SPDX-License-Identifier: MIT
#include "core/spawning.h"

#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "bits_report.h"
#include "core/world.h"
#include "first_balls_table.h"

namespace {

// The fraction uniform01 makes of a raw draw, for recomputing expected values.
float fractionOf(std::uint32_t draw) {
    // The shift leaves 24 bits, as many as a float holds exactly, so neither the cast nor the
    // scaling by a power of two rounds. A draw of 0x80000000 becomes 2^23 and then 0.5; the
    // largest draw gives 1 - 2^-24, so the result stays below 1.
    return static_cast<float>(draw >> 8) * 0x1.0p-24f;
}

// The generator comes in by reference and moves on three draws per call; a test that needs the
// same ball twice passes a copy.
Ball spawnInArena(std::mt19937& rng, int index) {
    return spawnBall(rng, index, kWallLeft, kWallRight, kCeilingY);
}

void expectSameColor(const Rgb& actual, const Rgb& expected) {
    EXPECT_EQ(actual.r, expected.r);
    EXPECT_EQ(actual.g, expected.g);
    EXPECT_EQ(actual.b, expected.b);
}

// One generator runs through the whole table, so the rows must stay in spawn order: each ball
// starts on the draws that follow those of the ball before.
TEST(FirstBalls, MatchTheTableAfterSeeding) {
    std::mt19937 rng(kRngSeed);
    for (const FirstBallCase& c : kFirstBalls) {
        SCOPED_TRACE(testing::Message() << "spawn index " << c.index);
        // The copy reads the coming draws without moving rng. Once the ball is made, both
        // generators must be in the same state again.
        std::mt19937 peek = rng;
        const std::uint32_t d0 = static_cast<std::uint32_t>(peek());
        const std::uint32_t d1 = static_cast<std::uint32_t>(peek());
        const std::uint32_t d2 = static_cast<std::uint32_t>(peek());
        EXPECT_EQ(d0, c.draws[0]);
        EXPECT_EQ(d1, c.draws[1]);
        EXPECT_EQ(d2, c.draws[2]);

        const Ball ball = spawnInArena(rng, c.index);
        EXPECT_TRUE(rng == peek) << "a ball must take exactly three draws";
        reportBits("ball " + std::to_string(c.index),
                   {ball.x, ball.y, ball.vx, ball.vy, ball.radius, ball.color.r, ball.color.g,
                    ball.color.b});

        // The values made from draws get a tolerance; y, radius and colour follow from the spawn
        // index alone and must match exactly.
        EXPECT_NEAR(ball.x, c.x, kFirstBallTolerance);
        EXPECT_EQ(ball.y, c.y);
        EXPECT_NEAR(ball.vx, c.vx, kFirstBallTolerance);
        EXPECT_NEAR(ball.vy, c.vy, kFirstBallTolerance);
        EXPECT_EQ(ball.radius, c.radius);
        expectSameColor(ball.color, c.color);

        // The same values exactly, recomputed in float from the raw draws.
        const float u1 = fractionOf(c.draws[0]);
        const float u2 = fractionOf(c.draws[1]);
        const float u3 = fractionOf(c.draws[2]);
        // A fraction of 0.5 gives x = 450, the middle of the arena. The comparison is exact, so
        // the arithmetic has to round just as spawnBall does.
        EXPECT_EQ(ball.x, 130.0f + u1 * 640.0f);
        EXPECT_EQ(ball.vy, 70.0f + 80.0f * u3);
        const float drawn = 460.0f * u2 - 230.0f;
        EXPECT_NEAR(drawn, c.drawnVx, kFirstBallTolerance);
        // The draw spans -230 up to 230. A speed under 85 is lifted to 85 with its sign kept, then
        // the bonus is added away from zero: at index 4 a draw of -40 becomes -85 - 28 = -113.
        if (std::fabs(drawn) < 85.0f) {
            EXPECT_EQ(ball.vx, c.vx);  // lifted: a whole number
        } else {
            EXPECT_EQ(ball.vx, drawn < 0.0f ? drawn - c.bonus : drawn + c.bonus);
        }
    }
}

TEST(FirstBalls, UniformFractionIsTheTopTwentyFourBits) {
    std::mt19937 rng(kRngSeed);
    for (const FirstBallCase& c : kFirstBalls) {
        for (const std::uint32_t draw : c.draws) {
            // One call must use up one draw; a second draw inside uniform01 would shift every
            // later comparison.
            EXPECT_EQ(uniform01(rng), fractionOf(draw));
        }
    }
}

TEST(FirstBalls, ARestartContinuesTheSequence) {
    GameState state;
    const std::array<bool, SDL_SCANCODE_COUNT> keys{};
    updateWorld(state, keys.data(), 0.0f);  // dt 0: the new ball stays where it was made
    ASSERT_EQ(state.balls.size(), 1u);
    EXPECT_NEAR(state.balls[0].x, kFirstBalls[0].x, kFirstBallTolerance);

    // The reset empties the balls and zeroes spawnCount and the timer but leaves the generator
    // alone, so the next update spawns at once, even at dt 0, starting from the fourth draw.
    resetGame(state);
    updateWorld(state, keys.data(), 0.0f);
    ASSERT_EQ(state.balls.size(), 1u);
    const Ball& first = state.balls[0];
    // Index 0 again (radius, y, colour, no bonus) but on the draws of the old game's second ball.
    EXPECT_NE(first.x, kFirstBalls[0].x);
    EXPECT_NEAR(first.x, kFirstBalls[1].x, kFirstBallTolerance);
    EXPECT_EQ(first.y, kFirstBalls[0].y);
    // Comparing with the raw draw works because index 0 has no bonus and this draw is fast enough
    // not to be lifted to 85.
    EXPECT_NEAR(first.vx, kFirstBalls[1].drawnVx, kFirstBallTolerance);
    EXPECT_NEAR(first.vy, kFirstBalls[1].vy, kFirstBallTolerance);
    EXPECT_EQ(first.radius, kFirstBalls[0].radius);
    expectSameColor(first.color, kFirstBalls[0].color);
}

// Seeds whose second draw, the one for vx, lands on or right next to the
// middle of the range. Found once by an offline search; the test re-checks
// the draw, so a wrong seed fails instead of passing vacuously.
struct MidDrawCase {
    std::uint32_t seed;
    std::uint32_t top24;  // top 24 bits of the second draw
    float vx;             // for spawn index 4 (bonus 28)
};

TEST(SpawnBall, DrawnSpeedNearZeroIsLiftedTo85BeforeTheBonus) {
    const MidDrawCase cases[] = {
        {11508366u, 1u << 23, 113.0f},          // drawn vx exactly 0: lifted to +85
        {10176589u, (1u << 23) - 1u, -113.0f},  // a hair below 0
        {4714475u, (1u << 23) + 1u, 113.0f},    // a hair above 0
    };
    for (const MidDrawCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        std::mt19937 rng(c.seed);
        std::mt19937 peek = rng;
        // Skips the draw for x, so the next one is the draw for vx.
        peek();
        ASSERT_EQ(static_cast<std::uint32_t>(peek()) >> 8, c.top24);
        // The middle draw gives 460 * 0.5 - 230 = 0, which counts as positive: 85 + 7 * 4 = 113.
        // One step lower the sign turns and the result is -113.
        EXPECT_EQ(spawnInArena(rng, 4).vx, c.vx);
    }
}

TEST(SpawnBall, MidDrawGivesExactlyOneHalf) {
    std::mt19937 rng(11508366u);
    // Same seed as the exact-middle case above; past the draw for x, the next draw has 2^23 in its
    // top 24 bits.
    rng.discard(1);
    EXPECT_EQ(uniform01(rng), 0.5f);
}

TEST(SpawnBall, BonusGrowsBySevenUpToTheCap) {
    struct BonusCase {
        int index;
        float bonus;
    };
    // Index 21 gives 7 * 21 = 147; index 22 would give 154 and is held at 150.
    const BonusCase cases[] = {{1, 7.0f},    {20, 140.0f}, {21, 147.0f},
                               {22, 150.0f}, {29, 150.0f}, {100000, 150.0f}};
    // Three generator positions: a lifted negative draw, a plain negative and a plain positive.
    std::mt19937 rng(kRngSeed);
    for (int start = 0; start < 3; ++start) {
        // The base ball and every case start from copies at the same position, so a difference can
        // come only from the index.
        std::mt19937 baseRng = rng;
        const Ball base = spawnInArena(baseRng, 0);  // index 0 has no bonus
        for (const BonusCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "start " << start << ", index " << c.index);
            std::mt19937 copy = rng;
            const Ball ball = spawnInArena(copy, c.index);
            // The lift keeps base.vx at least 85 away from 0, so its sign is clear.
            EXPECT_EQ(ball.vx, base.vx < 0.0f ? base.vx - c.bonus : base.vx + c.bonus);
            EXPECT_EQ(ball.x, base.x);
            EXPECT_EQ(ball.vy, base.vy);
        }
        // Moves on by one ball, three draws, to the next start.
        rng = baseRng;
    }
}

TEST(SpawnBall, RadiusRepeatsEveryFourAndColourEveryFive) {
    const float radii[4] = {13.0f, 15.0f, 17.0f, 19.0f};
    std::mt19937 rng(kRngSeed);
    // 60 indices go three times through the 20 pairings of four radii and five colours.
    for (int index = 0; index < 60; ++index) {
        SCOPED_TRACE(testing::Message() << "spawn index " << index);
        const Ball ball = spawnInArena(rng, index);
        EXPECT_EQ(ball.radius, radii[index % 4]);
        // The height follows the radius: under a ceiling at 110, a ball of radius 13 starts at
        // 127, its top 4 below the ceiling.
        EXPECT_EQ(ball.y, kCeilingY + ball.radius + 4.0f);
        // Relies on the first five table rows being spawn indices 0 to 4 in order.
        expectSameColor(ball.color, kFirstBalls[static_cast<std::size_t>(index % 5)].color);
    }
}

TEST(SpawnBall, ManyBallsStayWithinTheirRanges) {
    std::mt19937 rng(kRngSeed);
    for (int n = 0; n < 200000; ++n) {
        const int index = n % 40;
        const float bonus = std::min(150.0f, 7.0f * static_cast<float>(index));
        const Ball ball = spawnInArena(rng, index);
        ASSERT_GE(ball.x, 130.0f);
        ASSERT_LT(ball.x, 770.0f);
        ASSERT_GE(std::fabs(ball.vx), 85.0f + bonus);
        ASSERT_LT(std::fabs(ball.vx), 230.0f + bonus);
        ASSERT_GE(ball.vy, 70.0f);
        // Not strict like the bound on x: for the largest fraction 70 + 80 * u3 rounds up to 150
        // in float, while 130 + 640 * u1 still lands just under 770.
        ASSERT_LE(ball.vy, 150.0f);
    }
}

class SpawnStep : public testing::Test {
   protected:
    // n balls as if spawned in this game.
    void fill(int n) {
        for (int i = 0; i < n; ++i) {
            state.balls.push_back(spawnInArena(state.rng, i));
        }
        // The next ball takes its index from this count, so it must agree with the list, or the
        // radius, colour and bonus would be those of another ball.
        state.spawnCount = n;
    }

    GameState state;
};

TEST_F(SpawnStep, TheFirstFrameSpawnsWhateverItsStep) {
    spawnIfDue(state, 0.0f);
    ASSERT_EQ(state.balls.size(), 1u);
    EXPECT_EQ(state.spawnCount, 1);
    EXPECT_NEAR(state.balls[0].x, kFirstBalls[0].x, kFirstBallTolerance);
    EXPECT_EQ(state.spawnTimer, 5.0f);
}

TEST_F(SpawnStep, SpawnsWhenTheTimerReachesExactlyZero) {
    fill(3);
    // 0.05 - 0.05 is exactly 0, which pins the rule as due at or below zero.
    state.spawnTimer = 0.05f;
    spawnIfDue(state, 0.05f);
    EXPECT_EQ(state.balls.size(), 4u);
    EXPECT_EQ(state.spawnCount, 4);
}

TEST_F(SpawnStep, WaitsWhileTimeIsLeft) {
    fill(3);
    const std::mt19937 before = state.rng;
    state.spawnTimer = 0.5f;
    spawnIfDue(state, 0.05f);
    EXPECT_EQ(state.balls.size(), 3u);
    EXPECT_EQ(state.spawnTimer, 0.5f - 0.05f);
    EXPECT_TRUE(state.rng == before);
}

TEST_F(SpawnStep, AtThirtyBallsNothingIsMadeAndTheTimerKeepsFalling) {
    fill(kMaxBalls);
    const std::mt19937 before = state.rng;
    state.spawnTimer = -1.0f;
    float expected = -1.0f;
    for (int frame = 0; frame < 100; ++frame) {
        spawnIfDue(state, 0.02f);
        // Subtracts frame by frame as the game does, because a single -1 - 100 * 0.02 could round
        // differently.
        expected = expected - 0.02f;
    }
    EXPECT_EQ(state.balls.size(), static_cast<std::size_t>(kMaxBalls));
    EXPECT_EQ(state.spawnCount, kMaxBalls);
    EXPECT_EQ(state.spawnTimer, expected);
    EXPECT_TRUE(state.rng == before) << "no draws without a spawn";
}

TEST_F(SpawnStep, TheThirtiethBallIsStillMade) {
    fill(kMaxBalls - 1);
    spawnIfDue(state, 0.02f);
    ASSERT_EQ(state.balls.size(), static_cast<std::size_t>(kMaxBalls));
    EXPECT_EQ(state.spawnCount, kMaxBalls);
    // The thirtieth ball has index 29, and 29 % 4 = 1 gives radius 15.
    EXPECT_EQ(state.balls.back().radius, 13.0f + 2.0f * ((kMaxBalls - 1) % 4));
}

TEST_F(SpawnStep, TheNextIntervalFollowsTheScoreAndDropsTheOverdueTime) {
    struct IntervalCase {
        float score;
        float interval;
        float tolerance;  // 0 where the float result is exact
    };
    // The interval is 5 - score / 100 and does not go under 1.45: score 250 gives 2.5, 354 gives
    // 1.46, and from 355 on it stays at the limit.
    const IntervalCase cases[] = {
        {0.0f, 5.0f, 0.0f},     {100.0f, 4.0f, 0.0f},   {250.0f, 2.5f, 1e-6f},
        {354.0f, 1.46f, 1e-6f}, {355.0f, 1.45f, 1e-6f}, {356.0f, 1.45f, 0.0f},
        {1000.0f, 1.45f, 0.0f}, {1.0e6f, 1.45f, 0.0f},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "score " << c.score);
        state.balls.clear();
        state.spawnCount = 0;
        state.score = c.score;
        // The step takes the timer to -0.31. The new interval replaces that instead of being added
        // to it, so score 0 gives 5.0 and not 4.69.
        state.spawnTimer = -0.3f;
        spawnIfDue(state, 0.01f);
        ASSERT_EQ(state.balls.size(), 1u);
        if (c.tolerance == 0.0f) {
            EXPECT_EQ(state.spawnTimer, c.interval);
        } else {
            EXPECT_NEAR(state.spawnTimer, c.interval, c.tolerance);
        }
    }
}

TEST_F(SpawnStep, TheIntervalUsesThisFramesScore) {
    const std::array<bool, SDL_SCANCODE_COUNT> keys{};
    state.score = 99.5f;
    // 99.5 + 10 * 0.05 = 100 gives an interval of 4; the score from before the frame would give
    // 4.005.
    updateWorld(state, keys.data(), 0.05f);  // score reaches 100 before the spawn step
    ASSERT_EQ(state.balls.size(), 1u);
    EXPECT_EQ(state.spawnTimer, 4.0f);
}

TEST_F(SpawnStep, ANewBallMovesInTheFrameItIsMade) {
    const std::array<bool, SDL_SCANCODE_COUNT> keys{};
    // Copied before the update, so the test can make the same ball the game is about to make and
    // know its values before it moves.
    std::mt19937 copy = state.rng;
    const Ball made = spawnInArena(copy, 0);
    updateWorld(state, keys.data(), 0.05f);
    ASSERT_EQ(state.balls.size(), 1u);
    const Ball& moved = state.balls[0];
    // Gravity comes first and adds 440 * 0.05 = 22; y then moves with the new vy, not the one the
    // ball was made with.
    EXPECT_EQ(moved.vy, made.vy + 440.0f * 0.05f);
    EXPECT_EQ(moved.x, made.x + made.vx * 0.05f);
    EXPECT_EQ(moved.y, made.y + moved.vy * 0.05f);
}

}  // namespace
