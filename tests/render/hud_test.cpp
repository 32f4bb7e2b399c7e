// SPDX-License-Identifier: MIT
// The heads-up display: hearts, score line and mute tag.
#include "render/hud.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "gl_recorder.h"
#include "hud_checks.h"
#include "shape_reader.h"

namespace {

// One input for drawHud and the number of hearts it must show full. The cases pin that number to
// the range 0 to 3: 4 and INT_MAX lives give three full hearts, -1 and INT_MIN give none.
struct HeartCase {
    int lives;
    int fullHearts;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of HeartCase.
void PrintTo(const HeartCase& c, std::ostream* out) {
    *out << c.lives << " lives";
}

// Test names cannot hold a minus sign.
std::string signedName(const char* label, long long value) {
    // The parameter is a long long so that negating INT_MIN cannot overflow; that case is named
    // "LivesMinus2147483648".
    return std::string(label) + (value < 0 ? "Minus" : "") +
           std::to_string(value < 0 ? -value : value);
}

class HudHearts : public testing::TestWithParam<HeartCase> {};

TEST_P(HudHearts, ShowFullHeartsForTheLivesLeft) {
    const HeartCase c = GetParam();
    clearGlRecording();
    drawHud(900.0f, c.lives, 0, false);

    ShapeCursor cursor = recordedCursor();
    // The cursor moves through the recording in drawing order, so the checks have to run as
    // hearts, score, end. "SCORE:0" fills 7 boxes, hence its start at 450 - 9 * 7 = 387.
    expectHearts(cursor, kHeartCentres, c.fullHearts);
    EXPECT_EQ(nextText(cursor, 387.0f, 55.0f, 3.0f, kScoreColor), "SCORE:0");
    EXPECT_TRUE(atEnd(cursor));
}

INSTANTIATE_TEST_SUITE_P(Lives, HudHearts,
                         testing::Values(HeartCase{3, 3}, HeartCase{2, 2}, HeartCase{1, 1},
                                         HeartCase{0, 0}, HeartCase{4, 3}, HeartCase{INT_MAX, 3},
                                         HeartCase{-1, 0}, HeartCase{INT_MIN, 0}),
                         [](const testing::TestParamInfo<HeartCase>& info) {
                             return signedName("Lives", info.param.lives);
                         });

struct ScoreCase {
    int score;
    // Left edge of the first character box. A box is 6 * 3 = 18 units wide at scale 3, so each
    // further character moves the start left by 9.
    float startX;
    std::string shown;  // as the font reads back; a blank box shows as ' '
};

void PrintTo(const ScoreCase& c, std::ostream* out) {
    *out << "score " << c.score;
}

class HudScore : public testing::TestWithParam<ScoreCase> {};

TEST_P(HudScore, LineIsCentredByItsCharacterBoxes) {
    const ScoreCase c = GetParam();
    clearGlRecording();
    drawHud(900.0f, 3, c.score, false);

    ShapeCursor cursor = recordedCursor();
    expectHearts(cursor, kHeartCentres, 3);
    EXPECT_EQ(nextText(cursor, c.startX, 55.0f, 3.0f, kScoreColor), c.shown);
    EXPECT_TRUE(atEnd(cursor));
}

// 450 - 9 * n for a line of n characters; the minus sign of a negative
// number takes a box of its own even though it draws nothing.
INSTANTIATE_TEST_SUITE_P(Scores, HudScore,
                         testing::Values(ScoreCase{0, 387.0f, "SCORE:0"},
                                         ScoreCase{129, 369.0f, "SCORE:129"},
                                         ScoreCase{12345, 351.0f, "SCORE:12345"},
                                         ScoreCase{2147483647, 306.0f, "SCORE:2147483647"},
                                         ScoreCase{-5, 378.0f, "SCORE: 5"}),
                         [](const testing::TestParamInfo<ScoreCase>& info) {
                             return signedName("Score", info.param.score);
                         });

TEST(Hud, MuteTagComesLastOnlyWhileMuted) {
    for (const bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "not muted");
        clearGlRecording();
        drawHud(900.0f, 0, 40, muted);

        ShapeCursor cursor = recordedCursor();
        expectHearts(cursor, kHeartCentres, 0);
        EXPECT_EQ(nextText(cursor, 378.0f, 55.0f, 3.0f, kScoreColor), "SCORE:40");
        // While not muted, the cursor must be at its end right after the score, so a tag drawn
        // anyway fails the atEnd check below.
        if (muted) {
            EXPECT_EQ(nextText(cursor, 18.0f, 18.0f, 2.0f, kMuteColor), "MUTE");
        }
        EXPECT_TRUE(atEnd(cursor));
    }
}

TEST(Hud, FollowsTheCentreOfTheViewWidth) {
    clearGlRecording();
    drawHud(1000.0f, 2, 7, true);

    ShapeCursor cursor = recordedCursor();
    // With the centre at 500 the hearts sit 38 units apart around it and the score starts at 500 -
    // 9 * 7 = 437, while the mute tag keeps its place at (18, 18).
    expectHearts(cursor, {462.0f, 500.0f, 538.0f}, 2);
    EXPECT_EQ(nextText(cursor, 437.0f, 55.0f, 3.0f, kScoreColor), "SCORE:7");
    EXPECT_EQ(nextText(cursor, 18.0f, 18.0f, 2.0f, kMuteColor), "MUTE");
    EXPECT_TRUE(atEnd(cursor));
}

}  // namespace
