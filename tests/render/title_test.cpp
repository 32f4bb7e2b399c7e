// SPDX-License-Identifier: MIT
// The window-title status line.
#include "render/title.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace {

// A std::string rather than a literal, so that the cases can join it to literals with +. It begins
// with its own separator and ends without one, which is why each flag text brings its own.
const std::string kHelp =
    "  |  A/D Move  |  M Mute  |  B TestBounce  |  H TestHit  |  R Restart  |  F11  |  ESC";

// One state and the whole title it must give. The name becomes part of the test's name, so it must
// be unique and hold only letters and digits.
struct TitleCase {
    const char* name;
    float score;
    std::int32_t lives;
    int balls;
    bool bounceFilePresent;
    bool hitFilePresent;
    bool muted;
    bool gameOver;
    std::string expected;
};

// Makes a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << c.name;
}

class Title : public testing::TestWithParam<TitleCase> {};

TEST_P(Title, LineForTheState) {
    const TitleCase& c = GetParam();
    GameState state;
    state.score = c.score;
    state.lives = c.lives;
    // The balls are identical because a case varies only their number. The count must not be
    // negative, as the cast would turn it into a huge size.
    state.balls.assign(static_cast<std::size_t>(c.balls), Ball{100, 200, 0, 0, 20, {1, 1, 1}});
    state.bounceFilePresent = c.bounceFilePresent;
    state.hitFilePresent = c.hitFilePresent;
    state.muted = c.muted;
    state.gameOver = c.gameOver;

    // Compares the whole line, so spacing, separators and the order of the parts all count.
    EXPECT_EQ(buildTitle(state), c.expected);
}

// 9.99 must show as 9, where rounding would give 10. The flags appear singly first, then all
// together to fix their order: bounce file, hit file, muted, game over.
INSTANTIATE_TEST_SUITE_P(
    States, Title,
    testing::Values(
        TitleCase{"FirstFrame", 0.0f, 3, 1, true, true, false, false,
                  "Quarmel Dodge  |  Score: 0  Lives: 3  Balls: 1" + kHelp},
        TitleCase{"ScoreIsCutTowardZero", 9.99f, 3, 2, true, true, false, false,
                  "Quarmel Dodge  |  Score: 9  Lives: 3  Balls: 2" + kHelp},
        TitleCase{"NoBallsYet", 129.5f, 2, 0, true, true, false, false,
                  "Quarmel Dodge  |  Score: 129  Lives: 2  Balls: 0" + kHelp},
        TitleCase{
            "BounceFileMissing", 0.0f, 3, 1, false, true, false, false,
            "Quarmel Dodge  |  Score: 0  Lives: 3  Balls: 1" + kHelp + "  |  BOUNCE FILE MISSING"},
        TitleCase{
            "HitFileMissing", 0.0f, 3, 1, true, false, false, false,
            "Quarmel Dodge  |  Score: 0  Lives: 3  Balls: 1" + kHelp + "  |  HIT FILE MISSING"},
        TitleCase{"Muted", 10.0f, 3, 1, true, true, true, false,
                  "Quarmel Dodge  |  Score: 10  Lives: 3  Balls: 1" + kHelp + "  |  MUTED"},
        TitleCase{"GameOver", 1234.9f, 0, 30, true, true, false, true,
                  "Quarmel Dodge  |  Score: 1234  Lives: 0  Balls: 30" + kHelp + "  |  GAME OVER"},
        TitleCase{"AllFlagsInOrder", 5010.2f, 0, 17, false, false, true, true,
                  "Quarmel Dodge  |  Score: 5010  Lives: 0  Balls: 17" + kHelp +
                      "  |  BOUNCE FILE MISSING  |  HIT FILE MISSING  |  MUTED  |  GAME OVER"}),
    [](const testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

}  // namespace
