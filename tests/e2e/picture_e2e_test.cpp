// SPDX-License-Identifier: MIT
// The real game's picture, pixel by pixel: arena, hearts, score line, figure
// and mute tag, in a window of its own size and in one stretched to twice the
// width. (The game-over panel and the empty hearts come at the end of a whole
// game; the play tests check them on their way there.)
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "running_game.h"

namespace {

constexpr auto kPictureTimeout = 10s;
// The first ball comes near the figure only after some five seconds of play;
// until then nothing but the figure stands in the lower arena.
constexpr int kLatestScoreForAClearFigure = 40;
constexpr float kStartBoxX = 433.0f;

struct WindowSize {
    const char* name;
    int width;
    int height;
};

// Names the case in test output instead of its bytes.
void PrintTo(const WindowSize& size, std::ostream* out) {
    *out << size.name;
}

class PictureTest : public RunningGameTest, public testing::WithParamInterface<WindowSize> {};

TEST_P(PictureTest, TheFirstSecondsShowEverythingInItsPlaceAndMShowsTheTag) {
    const WindowSize size = GetParam();
    ASSERT_FALSE(launch(std::string("picture-") + size.name).empty());
    if (size.width != 900 || size.height != 700) {
        resize(size.width, size.height);
    }

    Status shown;
    const std::optional<Screenshot> start = pictureWithStatus("start", shown);
    ASSERT_TRUE(start) << "no picture with a steady status";
    const int score = shown.score;
    ASSERT_EQ(start->width, size.width);
    ASSERT_EQ(start->height, size.height);
    ASSERT_LE(score, kLatestScoreForAClearFigure)
        << "the picture came too late to be sure of the figure";
    expectPicture(*start,
                  joined({arenaPoints(), heartPoints(3), scoreLinePoints(score),
                          figurePoints(kStartBoxX), mutePoints(false)}),
                  savedAs("start"));

    // The body's edges, not just its inside, follow the stretch: 441..459
    // in view units.
    const float stretch = static_cast<float>(size.width) / 900.0f;
    const std::optional<PixelSpan> body = spanOfColor(*start, 637.5f, kBodyBlue);
    ASSERT_TRUE(body) << "no body in " << savedAs("start");
    EXPECT_NEAR(body->first, 441.0f * stretch, 1.0f);
    EXPECT_NEAR(body->last + 1, 459.0f * stretch, 1.0f);

    pressKeys(xServer_, window_, "m");
    ASSERT_TRUE(waitUntil([&] { return title().ends_with(kMutedFlag); }, kPictureTimeout))
        << title();
    // The title of a frame is set before its picture is drawn: wait for the
    // picture to catch up.
    const Screenshot muted = pictureWhen("muted", [](const Screenshot& shot) {
        return nearColor(colorAt(shot, 19.0f, 19.0f), kMutePink);
    });
    expectPicture(muted, joined({mutePoints(true), heartPoints(3), arenaPoints()}),
                  savedAs("muted"));
}

INSTANTIATE_TEST_SUITE_P(Windows, PictureTest,
                         testing::Values(WindowSize{"AtItsOwnSize", 900, 700},
                                         WindowSize{"TwiceAsWide", 1800, 700}),
                         [](const testing::TestParamInfo<WindowSize>& info) {
                             return info.param.name;
                         });

}  // namespace
