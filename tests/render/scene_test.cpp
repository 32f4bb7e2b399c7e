// SPDX-License-Identifier: MIT
// The whole picture in painter's order, and the player figure's blinking.
#include "render/scene.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gl_recorder.h"
#include "hud_checks.h"
#include "shape_reader.h"

namespace {

constexpr Rgb kBlack{0.0f, 0.0f, 0.0f};
constexpr Rgb kWhite{1.0f, 1.0f, 1.0f};
constexpr Rgb kBallOutline{0.15f, 0.15f, 0.18f};

// Background, both walls, 18 rows of four staggered stripes, floor line and
// ceiling line.
void expectArena(ShapeCursor& cursor) {
    EXPECT_TRUE(nextRect(cursor, 0, 0, 900, 700, kBlack));
    EXPECT_TRUE(nextRect(cursor, 0, 0, 50, 700, {0.1f, 0.1f, 0.1f}));
    EXPECT_TRUE(nextRect(cursor, 850, 0, 50, 700, {0.1f, 0.1f, 0.1f}));
    const Rgb outer{0.22f, 0.22f, 0.22f};
    const Rgb inner{0.17f, 0.17f, 0.17f};
    // Rows every 42 units, the last one (714) wholly below the view.
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE("stripe row " + std::to_string(i));
        const float top = 42.0f * static_cast<float>(i);
        EXPECT_TRUE(nextRect(cursor, 12, top, 6, 32, outer));
        EXPECT_TRUE(nextRect(cursor, 30, top + 12, 5, 28, inner));
        EXPECT_TRUE(nextRect(cursor, 882, top, 6, 32, outer));
        EXPECT_TRUE(nextRect(cursor, 865, top + 12, 5, 28, inner));
    }
    EXPECT_TRUE(nextRect(cursor, 50, 654, 800, 6, {0.22f, 0.22f, 0.22f}));
    EXPECT_TRUE(nextRect(cursor, 50, 106, 800, 4, {0.12f, 0.12f, 0.12f}));
}

// A ball and where its light spot goes: 0.32 r up and left, 0.22 r wide.
struct BallCase {
    Ball ball;
    float spotX;
    float spotY;
    float spotRadius;
};

const BallCase kBigBall{{300, 200, 55, -80, 25, {0.9f, 0.4f, 0.1f}}, 292, 192, 5.5f};
const BallCase kSmallBall{{310, 210, -200, 30, 12.5f, {0.2f, 0.8f, 0.3f}}, 306, 206, 2.75f};

void expectBall(ShapeCursor& cursor, const BallCase& c) {
    EXPECT_TRUE(nextDisc(cursor, c.ball.x, c.ball.y, c.ball.radius, c.ball.color));
    EXPECT_TRUE(nextDisc(cursor, c.spotX, c.spotY, c.spotRadius, kWhite));
    EXPECT_TRUE(nextRing(cursor, c.ball.x, c.ball.y, c.ball.radius, kBallOutline));
}

// Where the figure's pieces land for one player box.
struct Figure {
    PlayerBox box;
    float cx;
    float headY;
    float bodyX, bodyY, bodyW;
    float leftFootX, rightFootX, footY;
    float leftEyeX, rightEyeX, eyeY;
    float shieldY;
};

// The box of the running game: head 606..628, body 628..647, feet on the
// floor line, shield 603..659.
const Figure kStartFigure{kPlayerStart, 450, 617, 441, 628, 18, 440, 453, 646, 446, 454, 615, 631};
const Figure kFigureAtLeftWall{
    {50, 608, 34, 46}, 67, 617, 58, 628, 18, 57, 70, 646, 63, 71, 615, 631};
// Any other box: the figure follows its fields.
const Figure kOddBoxFigure{
    {100, 200, 40, 50}, 120, 209, 108, 220, 24, 110, 123, 242, 116, 124, 207, 223};

void expectFigure(ShapeCursor& cursor, const Figure& f, bool shield) {
    EXPECT_TRUE(nextDisc(cursor, f.cx, f.headY, 11, {1.0f, 0.78f, 0.55f}));
    EXPECT_TRUE(nextRect(cursor, f.bodyX, f.bodyY, f.bodyW, 19, {0.2f, 0.75f, 0.95f}));
    EXPECT_TRUE(nextRect(cursor, f.leftFootX, f.footY, 7, 8, {0.9f, 0.9f, 0.9f}));
    EXPECT_TRUE(nextRect(cursor, f.rightFootX, f.footY, 7, 8, {0.9f, 0.9f, 0.9f}));
    EXPECT_TRUE(nextDisc(cursor, f.leftEyeX, f.eyeY, 1.6f, kBlack));
    EXPECT_TRUE(nextDisc(cursor, f.rightEyeX, f.eyeY, 1.6f, kBlack));
    if (shield) {
        EXPECT_TRUE(nextRing(cursor, f.cx, f.shieldY, 28, {0.25f, 0.75f, 1.0f}));
    }
}

struct BlinkCase {
    float invulnTimer;
    bool drawn;
    bool shield;
};

void PrintTo(const BlinkCase& c, std::ostream* out) {
    *out << "invulnTimer " << c.invulnTimer;
}

class PlayerBlinking : public testing::TestWithParam<BlinkCase> {};

// Drawn when the whole part of invulnTimer * 18 is odd, always once the
// immunity is over.
TEST_P(PlayerBlinking, FollowsTheImmunityTimer) {
    const BlinkCase c = GetParam();
    for (const Figure& figure : {kStartFigure, kOddBoxFigure}) {
        clearGlRecording();
        drawPlayer(figure.box, c.invulnTimer);
        ShapeCursor cursor = recordedCursor();
        if (c.drawn) {
            expectFigure(cursor, figure, c.shield);
        }
        EXPECT_TRUE(atEnd(cursor)) << "shapes left: " << cursor.shapes.size() - cursor.next;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Timers, PlayerBlinking,
    testing::Values(BlinkCase{1.25f, false, false},  // 22.5: the frame of a hit
                    BlinkCase{1.2f, true, true},     // 21.6
                    BlinkCase{1.0f, false, false},   // 18
                    BlinkCase{0.5f, true, true},     // 9
                    BlinkCase{0.06f, true, true},    // 1.08
                    BlinkCase{0.05f, false, false},  // 0.9: the last 1/18 s
                    BlinkCase{0.0f, true, false}, BlinkCase{-0.5f, true, false}),
    [](const testing::TestParamInfo<BlinkCase>& info) {
        const BlinkCase& c = info.param;
        return "Case" + std::to_string(info.index) + (c.drawn ? "Drawn" : "Hidden") +
               (c.shield ? "WithShield" : "");
    });

TEST(Scene, RunningGameInPaintersOrder) {
    GameState state;
    state.balls = {kBigBall.ball, kSmallBall.ball};
    state.lives = 2;
    state.score = 129.9f;  // shown as 129

    clearGlRecording();
    drawScene(state);

    ShapeCursor cursor = recordedCursor();
    expectArena(cursor);
    expectHearts(cursor, kHeartCentres, 2);
    EXPECT_EQ(nextText(cursor, 369, 55, 3, kScoreColor), "SCORE:129");
    // Each ball whole before the next; the figure over all balls.
    expectBall(cursor, kBigBall);
    expectBall(cursor, kSmallBall);
    expectFigure(cursor, kStartFigure, false);
    EXPECT_TRUE(atEnd(cursor)) << "shapes left: " << cursor.shapes.size() - cursor.next;
}

TEST(Scene, NoBallsMutedAndShielded) {
    GameState state;
    state.player.x = 50;
    state.muted = true;
    state.invulnTimer = 1.2f;

    clearGlRecording();
    drawScene(state);

    ShapeCursor cursor = recordedCursor();
    expectArena(cursor);
    expectHearts(cursor, kHeartCentres, 3);
    EXPECT_EQ(nextText(cursor, 387, 55, 3, kScoreColor), "SCORE:0");
    EXPECT_EQ(nextText(cursor, 18, 18, 2, kMuteColor), "MUTE");
    expectFigure(cursor, kFigureAtLeftWall, true);
    EXPECT_TRUE(atEnd(cursor)) << "shapes left: " << cursor.shapes.size() - cursor.next;
}

TEST(Scene, GameOverPanelCoversEverything) {
    // After the last hit the timer stays at 1.25 and the figure stays hidden;
    // a figure still showing lies beneath the panel.
    for (const BlinkCase blink : {BlinkCase{1.25f, false, false}, BlinkCase{1.2f, true, true}}) {
        SCOPED_TRACE("invulnTimer " + std::to_string(blink.invulnTimer));
        GameState state;
        state.balls = {kSmallBall.ball};
        state.lives = 0;
        state.score = 1234.7f;
        state.invulnTimer = blink.invulnTimer;
        state.gameOver = true;

        clearGlRecording();
        drawScene(state);

        ShapeCursor cursor = recordedCursor();
        expectArena(cursor);
        expectHearts(cursor, kHeartCentres, 0);
        EXPECT_EQ(nextText(cursor, 360, 55, 3, kScoreColor), "SCORE:1234");
        expectBall(cursor, kSmallBall);
        if (blink.drawn) {
            expectFigure(cursor, kStartFigure, blink.shield);
        }
        EXPECT_TRUE(nextRect(cursor, 270, 300, 360, 92, {0.3f, 0.0f, 0.0f}));
        EXPECT_TRUE(nextRect(cursor, 282, 312, 336, 68, {0.72f, 0.0f, 0.0f}));
        EXPECT_EQ(nextText(cursor, 342, 324, 4, kWhite), "GAME OVER");
        EXPECT_EQ(nextText(cursor, 408, 362, 2, {1.0f, 0.9f, 0.9f}), "PRESS R");
        EXPECT_TRUE(atEnd(cursor)) << "shapes left: " << cursor.shapes.size() - cursor.next;
    }
}

}  // namespace
