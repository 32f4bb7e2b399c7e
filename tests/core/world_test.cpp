// SPDX-License-Identifier: MIT
#include "core/world.h"

#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "core/timing.h"
#include "sound_recorder.h"

namespace {

// The neighbouring floats, to stand just past a line.
float below(float v) {
    // The step depends on the size of the value: about 0.000004 just under 63, about 0.00006
    // around 641 or 837.
    return std::nextafter(v, -std::numeric_limits<float>::infinity());
}
float above(float v) {
    return std::nextafter(v, std::numeric_limits<float>::infinity());
}

// With the default radius of 13 the centre of a ball meets the lines at x 63 and 837 and at y 123
// and 641, the numbers used throughout these tests. Another radius moves them.
Ball ballAt(float x, float y, float vx, float vy, float radius = 13.0f) {
    return Ball{x, y, vx, vy, radius, {1.0f, 1.0f, 1.0f}};
}

// A frame of play with no spawning in the way; the player stands at its start,
// its box spanning x 433..467 and y 608..654, centre (450, 631).
class World : public testing::Test {
   protected:
    void SetUp() override { fresh(); }

    // Also called inside the table loops, so that lives, immunity, cool-down and recorded sounds
    // of one case do not leak into the next. The held keys are not touched here.
    void fresh() {
        state = GameState{};
        // Far longer than any test runs, so no spawned ball joins the ones a test places.
        state.spawnTimer = 1000.0f;
        clearSoundRecording();
    }

    void hold(std::initializer_list<SDL_Scancode> codes) {
        keys.fill(false);
        // Releases what an earlier call held; the list given is the whole set of keys down.
        for (const SDL_Scancode code : codes) {
            keys[code] = true;
        }
    }

    // Runs the world alone. The bounce cool-down is not ticked here, so it keeps its value between
    // steps unless a test ticks it.
    void step(float dt) { updateWorld(state, keys.data(), dt); }

    // Compares exactly, down to the last bit; radius and colour are left out.
    void expectBall(const Ball& actual, const Ball& expected) {
        EXPECT_EQ(actual.x, expected.x);
        EXPECT_EQ(actual.y, expected.y);
        EXPECT_EQ(actual.vx, expected.vx);
        EXPECT_EQ(actual.vy, expected.vy);
    }

    GameState state;
    std::array<bool, SDL_SCANCODE_COUNT> keys{};
};

const std::vector<SoundEvent> kNoSound;

// One ball, one frame, away from the player. Where a limit replaces a value by
// the limit itself (fall speed 680, floor speed 120) the on-the-line case
// cannot tell < from <=; it pins the value, and the neighbour case pins the rule.
TEST_F(World, BallRulesAtAndJustPastEachLine) {
    // Most cases use dt 0: gravity adds nothing and the ball does not move, so it meets the limits
    // exactly where it was placed.
    struct Case {
        const char* name;
        Ball before;
        float dt;
        Ball after;
        bool bounced;
    };
    // Each limit puts the ball back on its line and turns it inward. A wall returns |vx| but at
    // least 130. The ceiling returns 0.65 * |vy| held between 90 and 260, so 300 gives 195, 100
    // gives 90 and 500 gives 260. The floor returns 405 + 0.12 * |vx| upward, at most 520, so vx
    // 200 gives 429, and it lifts |vx| to at least 120, to the right when vx is 0.
    const Case cases[] = {
        {"on the left wall", ballAt(63, 300, -200, 0), 0, ballAt(63, 300, -200, 0), false},
        {"past the left wall", ballAt(below(63), 300, -200, 0), 0, ballAt(63, 300, 200, 0), true},
        {"past the left wall, slow", ballAt(62, 300, -50, 0), 0, ballAt(63, 300, 130, 0), true},
        {"on the right wall", ballAt(837, 300, 200, 0), 0, ballAt(837, 300, 200, 0), false},
        {"past the right wall", ballAt(above(837), 300, 200, 0), 0, ballAt(837, 300, -200, 0),
         true},
        {"past the right wall, slow", ballAt(838, 300, 50, 0), 0, ballAt(837, 300, -130, 0), true},
        {"on the ceiling", ballAt(200, 123, 100, -300), 0, ballAt(200, 123, 100, -300), false},
        {"past the ceiling", ballAt(200, below(123), 100, -300), 0,
         ballAt(200, 123, 100, 0.65f * 300.0f), true},
        {"past the ceiling, slow", ballAt(200, 122, 100, -100), 0, ballAt(200, 123, 100, 90), true},
        {"past the ceiling, fast", ballAt(200, 122, 100, -500), 0, ballAt(200, 123, 100, 260),
         true},
        {"on the floor", ballAt(200, 641, 200, 300), 0, ballAt(200, 641, 200, 300), false},
        {"past the floor", ballAt(200, above(641), 200, 300), 0,
         ballAt(200, 641, 200, -(405.0f + 0.12f * 200.0f)), true},
        {"past the floor, fast sideways", ballAt(200, 642, 1000, 300), 0,
         ballAt(200, 641, 1000, -520), true},
        {"past the floor, vx exactly 120", ballAt(200, 642, 120, 300), 0,
         ballAt(200, 641, 120, -(405.0f + 0.12f * 120.0f)), true},
        {"past the floor, vx exactly -120", ballAt(200, 642, -120, 300), 0,
         ballAt(200, 641, -120, -(405.0f + 0.12f * 120.0f)), true},
        {"past the floor, vx just under 120", ballAt(200, 642, below(120), 300), 0,
         ballAt(200, 641, 120, -(405.0f + 0.12f * below(120))), true},
        // The rise uses the speed before the floor's own lift.
        {"past the floor, slow left", ballAt(200, 642, -50, 300), 0,
         ballAt(200, 641, -120, -(405.0f + 0.12f * 50.0f)), true},
        {"past the floor, vx 0", ballAt(200, 642, 0, 300), 0, ballAt(200, 641, 120, -405), true},
        // The floor sees vx as the wall left it.
        {"left wall and floor together", ballAt(62, 642, -50, 300), 0,
         ballAt(63, 641, 130, -(405.0f + 0.12f * 130.0f)), true},
        {"gravity up to exactly 680", ballAt(200, 300, 0, 658), 0.05f,
         ballAt(200, 300.0f + 680.0f * 0.05f, 0, 680), false},
        {"gravity past 680", ballAt(200, 300, 0, 659), 0.05f,
         ballAt(200, 300.0f + 680.0f * 0.05f, 0, 680), false},
        {"already at 680", ballAt(200, 300, 0, 680), 0, ballAt(200, 300, 0, 680), false},
        {"just past 680", ballAt(200, 300, 0, above(680)), 0, ballAt(200, 300, 0, 680), false},
        // Motion uses the speed after this frame's gravity.
        {"plain motion", ballAt(200, 300, 100, 0), 0.05f,
         ballAt(205, 300.0f + 22.0f * 0.05f, 100, 22), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh state the cool-down left by one bounce would silence the cue of the next
        // case.
        fresh();
        state.balls = {c.before};
        step(c.dt);
        ASSERT_EQ(state.balls.size(), 1u);
        expectBall(state.balls[0], c.after);
        // Guards the setup: a ball that touched the player would be knocked and spoil the expected
        // values.
        EXPECT_EQ(state.lives, kStartLives);
        if (c.bounced) {
            EXPECT_EQ(recordedSounds(), std::vector{played(kBounceFile)});
            EXPECT_EQ(state.bounceCooldown, kBounceCooldown);
        } else {
            EXPECT_EQ(recordedSounds(), kNoSound);
            EXPECT_EQ(state.bounceCooldown, 0.0f);
        }
    }
}

TEST_F(World, PlayerMovesAndStopsAtTheWalls) {
    struct Case {
        const char* name;
        float x;
        // The list only points at its keys. They live as long as the table because it is
        // brace-initialised in place; a Case built by copying a list from elsewhere could dangle.
        std::initializer_list<SDL_Scancode> held;
        float dt;
        float after;
    };
    // The player moves at 420 a second, 21 in a step of 0.05, so 433 goes to 412 or 454. The
    // limits are 50 and 850 - 34 = 816, and they apply with no key held too, as the two just-past
    // cases show.
    const Case cases[] = {
        {"left arrow", 433, {SDL_SCANCODE_LEFT}, 0.05f, 412},
        {"A", 433, {SDL_SCANCODE_A}, 0.05f, 412},
        {"right arrow", 433, {SDL_SCANCODE_RIGHT}, 0.05f, 454},
        {"D", 433, {SDL_SCANCODE_D}, 0.05f, 454},
        {"both ways", 433, {SDL_SCANCODE_LEFT, SDL_SCANCODE_D}, 1.0f / 60.0f, 433},
        // Both moves are made, in order, so the last bit can differ from the start.
        {"both ways, rounded",
         0x1.5b7f72p+9f,
         {SDL_SCANCODE_A, SDL_SCANCODE_RIGHT},
         0x1.c7ff64p-7f,
         0x1.5b7f74p+9f},
        {"on the left limit", 50, {}, 0.05f, 50},
        {"on the right limit", 816, {}, 0.05f, 816},
        {"just past the left limit", below(50), {}, 0.05f, 50},
        {"just past the right limit", above(816), {}, 0.05f, 816},
        {"into the left wall", 60, {SDL_SCANCODE_LEFT}, 0.05f, 50},
        {"into the right wall", 806, {SDL_SCANCODE_RIGHT}, 0.05f, 816},
        {"no time", 433, {SDL_SCANCODE_LEFT}, 0.0f, 433},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No fresh state is needed here: x is set and the keys are replaced for each case, and
        // there are no balls.
        state.player.x = c.x;
        hold(c.held);
        step(c.dt);
        EXPECT_EQ(state.player.x, c.after);
        EXPECT_EQ(state.player.y, kPlayerY);
        EXPECT_EQ(state.player.w, kPlayerW);
        EXPECT_EQ(state.player.h, kPlayerH);
    }
}

TEST_F(World, ScoreGrowsTenPerSecond) {
    // Each frame adds 10 * 0.05 = 0.5, which sums without rounding, so the total can be compared
    // exactly.
    for (int frame = 0; frame < 20; ++frame) {
        step(0.05f);
    }
    EXPECT_EQ(state.score, 10.0f);
    step(0.0f);
    EXPECT_EQ(state.score, 10.0f);
}

// Touching counts; a hair further is a miss.
TEST_F(World, HitTestAtTheEdgeOfTheBox) {
    struct Case {
        const char* name;
        Ball ball;
        bool hit;
    };
    // The hit test measures from the ball's centre to the nearest point of the box and counts a
    // distance equal to the radius. On the left, 420 + 13 = 433 touches. At the corner (433, 608)
    // the offsets 9 and 12 give 15; just beyond it the ball misses although its bounding square
    // still overlaps the box, so a test of two rectangles would fail here.
    const Case cases[] = {
        {"touching the left side", ballAt(420, 630, 0, 0), true},
        {"clear of the left side", ballAt(below(420), 630, 0, 0), false},
        {"touching the right side", ballAt(480, 630, 0, 0), true},
        {"clear of the right side", ballAt(above(480), 630, 0, 0), false},
        {"touching the top", ballAt(450, 595, 0, 0), true},
        {"clear of the top", ballAt(450, below(595), 0, 0), false},
        {"touching the top left corner", ballAt(424, 596, 0, 0, 15), true},  // 9-12-15
        {"clear of the top left corner", ballAt(below(424), 596, 0, 0, 15), false},
        {"centre inside the box", ballAt(440, 620, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        state.balls = {c.ball};
        step(0.0f);
        if (c.hit) {
            EXPECT_EQ(state.lives, kStartLives - 1);
            EXPECT_EQ(state.invulnTimer, kInvulnTime);
            EXPECT_EQ(recordedSounds(), std::vector{played(kHitFile)});
        } else {
            EXPECT_EQ(state.lives, kStartLives);
            EXPECT_EQ(state.invulnTimer, 0.0f);
            EXPECT_EQ(recordedSounds(), kNoSound);
            // A miss must leave the ball as it was; with dt 0 nothing else could have changed it.
            expectBall(state.balls[0], c.ball);
        }
    }
}

// The float that gives exactly -220 when multiplied by float(-0.6), the
// vertical direction of a ball 20 right and 15 above the box centre.
constexpr float kSpeedForRise220 = 0x1.6eaaaap+8f;  // about 366.67

TEST_F(World, KnockedBallLeavesUpwardAndBrisk) {
    struct Case {
        const char* name;
        Ball before;
        Ball after;
    };
    const float s = kSpeedForRise220;
    // A hit pushes the ball 14 along the line from the box centre to its own centre and sends it
    // that way at its old speed, but at least 310. After that vy is made -220 if it would rise
    // more slowly. The offset (20, -15) has length 25 and so the direction (0.8, -0.6); (30, 40)
    // at the centre is a speed of 50, raised to 310.
    const Case cases[] = {
        // Straight up instead of dividing by a zero distance.
        {"at the box centre", ballAt(450, 631, 30, 40), ballAt(450, 617, 0, -310)},
        {"left of the box, slow", ballAt(425, 631, 10, 0), ballAt(411, 631, -310, -220)},
        {"above the box, fast", ballAt(450, 600, 0, 500), ballAt(450, 586, 0, -500)},
        {"rising exactly 220", ballAt(470, 616, 0, s),
         ballAt(470.0f + 14.0f * 0.8f, 616.0f + 14.0f * -0.6f, s * 0.8f, -220)},
        {"rising just over 220", ballAt(470, 616, 0, above(s)),
         ballAt(470.0f + 14.0f * 0.8f, 616.0f + 14.0f * -0.6f, above(s) * 0.8f, above(s) * -0.6f)},
        {"rising just under 220", ballAt(470, 616, 0, below(s)),
         ballAt(470.0f + 14.0f * 0.8f, 616.0f + 14.0f * -0.6f, below(s) * 0.8f, -220)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        state.balls = {c.before};
        step(0.0f);
        EXPECT_EQ(state.lives, kStartLives - 1);
        expectBall(state.balls[0], c.after);
    }
}

TEST_F(World, BallBelowTheCentreLineStillLeavesUpward) {
    // The ball is 25 left of and 9 below the box centre, so the direction points slightly down and
    // the knock alone would give a vy of about +105; the rule for the least rise turns it into
    // -220.
    state.balls = {ballAt(425, 640, 0, 0)};
    step(0.0f);
    ASSERT_EQ(state.lives, kStartLives - 1);
    const Ball& ball = state.balls[0];
    EXPECT_EQ(ball.vy, -220.0f);
    EXPECT_LT(ball.vx, -290.0f);  // 310 along a direction just below horizontal
    EXPECT_GT(ball.y, 640.0f);    // the push still goes along that direction
}

TEST_F(World, TheKnockUsesTheBoxAfterThisFramesMove) {
    // Against the box at its old place the ball would be 20 short, so the hit shows that the
    // player moves before the hit test.
    state.balls = {ballAt(400, 630, 0, 0)};  // reaches x 413; the box moves from 433 to 412
    hold({SDL_SCANCODE_LEFT});
    step(0.05f);
    EXPECT_EQ(state.player.x, 412.0f);
    EXPECT_EQ(state.lives, kStartLives - 1);
}

TEST_F(World, TwoBallsTouchingInOneFrameCostOneLife) {
    const Ball second = ballAt(475, 631, 5, 0);
    // Both balls overlap the box. The first in the list hits and starts the immunity, and that
    // already shields the player from the second within the same frame.
    state.balls = {ballAt(425, 631, 10, 0), second};
    step(0.0f);
    EXPECT_EQ(state.lives, kStartLives - 1);
    EXPECT_EQ(recordedSounds(), std::vector{played(kHitFile)});
    EXPECT_EQ(state.balls[0].vx, -310.0f);
    expectBall(state.balls[1], second);
}

TEST_F(World, ImmunityEndingThisFrameLetsAnOverlappingBallHit) {
    struct Case {
        const char* name;
        float invuln;
        bool hit;
    };
    // The immunity is counted down before the balls are tested and protects only while above zero.
    // 0.02 - 0.02 leaves 0, so the ball hits and the timer is set to its full length again; the
    // smallest remainder still protects.
    const Case cases[] = {
        {"reaches exactly 0", 0.02f, true},
        {"a hair left", above(0.02f), false},
        {"plenty left", 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        state.invulnTimer = c.invuln;
        state.balls = {ballAt(450, 620, 0, 0)};
        step(0.02f);
        EXPECT_EQ(state.lives, c.hit ? kStartLives - 1 : kStartLives);
        EXPECT_EQ(state.invulnTimer, c.hit ? kInvulnTime : c.invuln - 0.02f);
    }
}

TEST_F(World, TheLastLifeEndsTheGameButTheFrameFinishes) {
    state.lives = 1;
    state.score = 42.0f;
    // The order matters: balls are handled from first to last, so the first one takes the last
    // life while the other three still have to be moved and checked.
    state.balls = {
        ballAt(450, 620, 0, 0),      // hits
        ballAt(200, 640, 100, 300),  // falls through the floor line this frame
        ballAt(455, 625, 0, 0),      // also on the player, but shielded by the first hit
        ballAt(700, 300, 100, 0),    // just flies
    };
    step(0.05f);
    EXPECT_TRUE(state.gameOver);
    EXPECT_EQ(state.lives, 0);
    // The frame that ends the game still scores its full 10 * 0.05 = 0.5.
    EXPECT_EQ(state.score, 42.5f);
    // The ball would reach about 656 and is put on the floor line at 641. Its rise uses vx 100,
    // before the floor lifts it to 120.
    expectBall(state.balls[1], ballAt(205, 641, 120, -(405.0f + 0.12f * 100.0f)));
    EXPECT_EQ(state.balls[2].vy, 22.0f);  // moved, not knocked
    expectBall(state.balls[3], ballAt(705, 300.0f + 22.0f * 0.05f, 100, 22));
    // The cues come in ball order, the hit of the first ball before the bounce of the second. The
    // extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(recordedSounds(), (std::vector{played(kHitFile), played(kBounceFile)}));
}

TEST_F(World, KnockedPastTheFloorIsPutBackOnlyNextFrame) {
    // The ball stands exactly on the floor line, which is no bounce. The push goes along (-30, 10)
    // and takes it about 4.4 lower, to about 645.4.
    state.balls = {ballAt(420, 641, 0, 0)};  // touching the box's left side, below its centre
    step(0.0f);
    ASSERT_EQ(state.lives, kStartLives - 1);
    // The limits are checked before the hit test, so a push past the floor stays for the rest of
    // the frame; the long run allows one ball outside the arena for this reason.
    EXPECT_GT(state.balls[0].y + state.balls[0].radius, kFloorY);
    EXPECT_EQ(recordedSounds(), std::vector{played(kHitFile)});

    clearSoundRecording();
    step(0.0f);
    EXPECT_EQ(state.balls[0].y, 641.0f);
    EXPECT_EQ(recordedSounds(), std::vector{played(kBounceFile)});
    // No time has passed, so the immunity from the hit is still running.
    EXPECT_EQ(state.lives, kStartLives - 1);
}

TEST_F(World, BallKnockedStraightUpGetsVx120AtTheFloor) {
    state.balls = {ballAt(450, 631, 0, 0)};
    step(0.0f);
    ASSERT_EQ(state.balls[0].vx, 0.0f);
    // Set by hand instead of waiting for the fall. The ball still overlaps the player, but the
    // immunity from the first step keeps it from being knocked again before vx is checked.
    state.balls[0].y = 642.0f;  // next time it meets the floor
    step(0.0f);
    EXPECT_EQ(state.balls[0].vx, 120.0f);
}

TEST_F(World, OneBounceCuePerFrameHoweverManyBallsBounce) {
    // One ball past each wall and the ceiling and two past the floor, all clear of the player, so
    // five bounces ask for a cue in the same step.
    state.balls = {ballAt(62, 300, -200, 0), ballAt(838, 300, 200, 0), ballAt(200, 122, 0, -300),
                   ballAt(300, 642, 150, 300), ballAt(600, 642, -150, 300)};
    step(0.0f);
    EXPECT_EQ(recordedSounds(), std::vector{played(kBounceFile)});
    EXPECT_EQ(state.bounceCooldown, kBounceCooldown);
    // Every one of them did bounce.
    EXPECT_EQ(state.balls[0].vx, 200.0f);
    EXPECT_EQ(state.balls[1].vx, -200.0f);
    EXPECT_EQ(state.balls[2].vy, 0.65f * 300.0f);
    EXPECT_EQ(state.balls[3].vy, -(405.0f + 0.12f * 150.0f));
    EXPECT_EQ(state.balls[4].vy, -(405.0f + 0.12f * 150.0f));
}

TEST_F(World, BounceDuringTheCoolDownIsSilentAndDoesNotExtendIt) {
    state.bounceCooldown = 0.03f;
    state.balls = {ballAt(62, 300, -200, 0)};
    step(0.0f);
    EXPECT_EQ(recordedSounds(), kNoSound);
    // The world step leaves a running cool-down alone: it neither counts it down nor starts it
    // over.
    EXPECT_EQ(state.bounceCooldown, 0.03f);
    EXPECT_EQ(state.balls[0].vx, 200.0f);
}

TEST_F(World, MutedBounceStillStartsTheCoolDown) {
    state.muted = true;
    state.balls = {ballAt(62, 300, -200, 0)};
    step(0.0f);
    EXPECT_EQ(recordedSounds(), kNoSound);
    EXPECT_EQ(state.bounceCooldown, kBounceCooldown);

    // Unmuted 0.05 s later: the next bounce is still inside the cool-down.
    state.muted = false;
    tickBounceCooldown(state.bounceCooldown, 0.05f);
    // A new ball past a wall is needed for each bounce, since the last one was put back on its
    // line and moves inward.
    state.balls[0] = ballAt(838, 300, 200, 0);
    step(0.0f);
    EXPECT_EQ(recordedSounds(), kNoSound);

    tickBounceCooldown(state.bounceCooldown, 0.05f);
    state.balls[0] = ballAt(62, 300, -200, 0);
    step(0.0f);
    // 0.1 s after the first bounce the cool-down has run out. Had the silent second bounce started
    // it over, this one would be silent as well.
    EXPECT_EQ(recordedSounds(), std::vector{played(kBounceFile)});
}

TEST_F(World, HitCueIgnoresTheCoolDown) {
    // The hit neither waits for a running bounce cool-down nor changes it, so the value must come
    // out untouched.
    state.bounceCooldown = 0.05f;
    state.balls = {ballAt(450, 620, 0, 0)};
    step(0.0f);
    EXPECT_EQ(recordedSounds(), std::vector{played(kHitFile)});
    EXPECT_EQ(state.bounceCooldown, 0.05f);
}

TEST_F(World, MutedHitStillCostsALife) {
    state.muted = true;
    state.balls = {ballAt(450, 620, 0, 0)};
    step(0.0f);
    EXPECT_EQ(recordedSounds(), kNoSound);
    EXPECT_EQ(state.lives, kStartLives - 1);
}

TEST_F(World, BallThatBouncesOntoThePlayerAsksForTheBounceFirst) {
    // One past the floor line and right below the player: the floor first puts the ball at 641 and
    // turns it upward, then the hit test finds it on the box. Both cues come from one ball in one
    // frame, in that order.
    state.balls = {ballAt(450, 642, 0, 300)};
    step(0.0f);
    EXPECT_EQ(recordedSounds(), (std::vector{played(kBounceFile), played(kHitFile)}));
    EXPECT_EQ(state.lives, kStartLives - 1);
}

}  // namespace
