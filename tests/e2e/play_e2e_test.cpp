// SPDX-License-Identifier: MIT
// The real game played through its keys: the first status line, a whole game
// lost by standing still with the frozen world under the game-over panel, the
// restart, and the figure walking.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "running_game.h"

namespace {

using Clock = std::chrono::steady_clock;

// A player who stands still loses all three lives in some 12 to 20 seconds of
// play; a slow machine plays slower than the clock.
constexpr auto kWholeGameTimeout = 60s;
constexpr auto kKeyTimeout = 10s;
// Enough to see a moving world move, and a frozen one not.
constexpr auto kMoment = 400ms;
// A figure that stays put this long, walking at 420 units a second, has stopped.
constexpr auto kStillGap = 250ms;
// Half a second of play, in points.
constexpr int kHeldScore = 5;
constexpr float kScoreRate = 10.0f;
constexpr float kPlayerSpeed = 420.0f;
// The figure's body spans 18 units of the row it is looked for in.
constexpr float kBodyRowY = 637.5f;
constexpr float kBodyWidth = 18.0f;
constexpr float kStartBoxX = 433.0f;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Pixels that differ between two pictures of the same size.
int differingPixels(const Screenshot& a, const Screenshot& b) {
    if (a.width != b.width || a.height != b.height) {
        return -1;
    }
    int count = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3) {
        if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2]) {
            ++count;
        }
    }
    return count;
}

class PlayTest : public RunningGameTest {
   protected:
    // The body's pixels in its row, when the figure is drawn in this frame
    // (it blinks after a hit) and nothing else of its colour is there.
    std::optional<PixelSpan> bodySpan() {
        const Screenshot shot = screenshot("walk");
        const std::optional<PixelSpan> span = spanOfColor(shot, kBodyRowY, kBodyBlue);
        if (!span || span->last + 1 - span->first != static_cast<int>(kBodyWidth)) {
            return std::nullopt;
        }
        return span;
    }
    // The body's centre, once the figure is seen; the window keeps its own
    // size here, so pixels are view units.
    std::optional<float> bodyCentre() {
        std::optional<float> centre;
        waitUntil(
            [&] {
                const std::optional<PixelSpan> span = bodySpan();
                if (span) {
                    centre = static_cast<float>(span->first + span->last + 1) * 0.5f;
                }
                return centre.has_value();
            },
            kKeyTimeout);
        return centre;
    }
    // A status line set by a frame that began after this call: the second
    // title to change from the one now shown (the first may be of a frame
    // whose events were read before the call).
    std::optional<Status> statusAfterTwoFrames() {
        std::string shown = title();
        for (int change = 0; change < 2; ++change) {
            const std::string from = shown;
            if (!waitUntil(
                    [&] {
                        shown = title();
                        return shown != from;
                    },
                    kKeyTimeout)) {
                return std::nullopt;
            }
        }
        return parseStatus(shown);
    }
    // Where the figure comes to rest; nullopt if it does not.
    std::optional<float> restingCentre() {
        return settledValue([&] { return bodyCentre(); }, kStillGap, kKeyTimeout);
    }
};

TEST_F(PlayTest, TheFirstTitleShowsTheNewGameAndTheScoreKeepsTime) {
    const std::string first = launch("title");
    const std::optional<Status> start = parseStatus(first);
    ASSERT_TRUE(start) << first;
    // The first ball comes in the first frame, the second after 5 seconds.
    EXPECT_LE(start->score, 30) << first;
    EXPECT_EQ(first, statusLine(start->score, 3, 1, kKeyHelp));

    // Ten points a second of play, and play never runs ahead of the clock.
    const Clock::time_point from = Clock::now();
    std::optional<Status> later;
    ASSERT_TRUE(waitUntil(
        [&] {
            later = status();
            return later && later->score >= start->score + 20;
        },
        kKeyTimeout))
        << title();
    const double seconds = secondsSince(from);
    EXPECT_LE(later->score - start->score, kScoreRate * (seconds + 0.1) + 1.0)
        << "in " << seconds << " s";
    EXPECT_EQ(title().find("GAME OVER"), std::string::npos);
}

// One long game serves every check of its end.
TEST_F(PlayTest, StandingStillTheThirdHitEndsTheGameAndRStartsANewOne) {
    ASSERT_FALSE(launch("gameover").empty());

    // Watch the title through the game: each hit takes one life.
    std::vector<int> livesSeen{3};
    std::optional<Status> last;
    const auto watchUntil = [&](const std::function<bool(const Status&)>& done) {
        return waitUntil(
            [&] {
                const std::optional<Status> now = status();
                if (!now) {
                    return false;
                }
                if (now->lives != livesSeen.back()) {
                    livesSeen.push_back(now->lives);
                }
                last = now;
                return done(*now);
            },
            kWholeGameTimeout);
    };

    ASSERT_TRUE(watchUntil([](const Status& s) { return s.lives < 3; })) << title();
    // The shield blinks with the figure for a moment after the hit, its
    // outline 2 pixels wide; the ball knocked away may cover some of it in
    // one picture, never in all.
    const std::vector<PicturePoint> shield = shieldPoints(kStartBoxX);
    const Screenshot shielded = pictureWhen("shield", [&](const Screenshot& shot) {
        return showsShield(shot, kStartBoxX) &&
               std::ranges::all_of(shield, [&](const PicturePoint& p) {
                   return nearColor(colorAt(shot, p.x, p.y), p.color);
               });
    });
    expectPicture(shielded, shield, savedAs("shield"));
    Status shown;
    const std::optional<Screenshot> hit = pictureWithStatus("after-a-hit", shown);
    ASSERT_TRUE(hit);
    expectPicture(*hit, joined({heartPoints(shown.lives), scoreLinePoints(shown.score)}),
                  savedAs("after-a-hit"));
    EXPECT_EQ(shown.rest, kKeyHelp);
    // While the game goes on, the world moves: this is what the frozen world
    // is told apart from below.
    std::this_thread::sleep_for(kMoment);
    EXPECT_GT(differingPixels(*hit, screenshot("a-moment-later")), 0);

    ASSERT_TRUE(watchUntil([](const Status& s) { return s.rest.ends_with(kGameOverFlag); }))
        << title();
    EXPECT_EQ(livesSeen, (std::vector<int>{3, 2, 1, 0}));
    const Status end = *last;
    EXPECT_EQ(title(), statusLine(end.score, 0, end.balls, kKeyHelp + kGameOverFlag));
    EXPECT_GT(end.balls, 1) << "more than one ball comes in a game this long";

    // The title is set before the frame is drawn; the panel follows.
    const Screenshot over = pictureWhen("game-over", [](const Screenshot& shot) {
        return nearColor(colorAt(shot, 290.5f, 330.5f), kPanelRed);
    });
    const std::vector<PicturePoint> gameOverPoints =
        joined({arenaPoints(), heartPoints(0), scoreLinePoints(end.score), panelPoints(),
                mutePoints(false)});
    expectPicture(over, gameOverPoints, savedAs("game-over"));

    // The world stands still: nothing moves, the score stays.
    std::this_thread::sleep_for(kMoment);
    const Screenshot stillOver = screenshot("game-over-later");
    EXPECT_EQ(differingPixels(over, stillOver), 0)
        << savedAs("game-over") << " and " << savedAs("game-over-later");
    EXPECT_EQ(title(), statusLine(end.score, 0, end.balls, kKeyHelp + kGameOverFlag));

    // Stretched to twice the width, the frozen picture shows the same.
    resize(1800, 700);
    const Screenshot wide = screenshot("game-over-wide");
    ASSERT_EQ(wide.width, 1800);
    expectPicture(wide, gameOverPoints, savedAs("game-over-wide"));
    EXPECT_EQ(title(), statusLine(end.score, 0, end.balls, kKeyHelp + kGameOverFlag));

    pressKeys(xServer_, window_, "r");
    std::string againLine;
    std::optional<Status> again;
    ASSERT_TRUE(waitUntil(
        [&] {
            againLine = title();
            again = parseStatus(againLine);
            return again && again->lives == 3;
        },
        kKeyTimeout))
        << againLine;
    // A new game: the flag gone, the score from nothing, the first ball.
    EXPECT_EQ(againLine, statusLine(again->score, 3, 1, kKeyHelp));
    EXPECT_LE(again->score, 30);

    const Screenshot restarted = pictureWhen("restarted", [](const Screenshot& shot) {
        return nearColor(colorAt(shot, 488.5f, 36.5f), kFullHeartRed);
    });
    expectPicture(restarted, heartPoints(3), savedAs("restarted"));
    // Balls may fall through where the panel was, but none has its colours.
    for (const PicturePoint& point : panelPoints()) {
        const Rgb8 got = colorAt(restarted, point.x, point.y);
        EXPECT_FALSE(nearColor(got, kPanelRed) || nearColor(got, kPanelFrameRed))
            << point.name << " is still there in " << savedAs("restarted");
    }
    // And the world moves again.
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<Status> now = status();
            return now && now->score > again->score;
        },
        kKeyTimeout));
}

struct Walk {
    const char* key;
    int direction;
};

TEST_F(PlayTest, HeldKeysWalkTheFigureAndTheWallsStopIt) {
    ASSERT_FALSE(launch("walk").empty());
    const std::optional<float> start = bodyCentre();
    ASSERT_TRUE(start) << "no figure in " << savedAs("walk");
    EXPECT_EQ(*start, 450.0f);

    for (const Walk walk : {Walk{"d", 1}, Walk{"a", -1}, Walk{"Right", 1}, Walk{"Left", -1}}) {
        SCOPED_TRACE(walk.key);
        const std::optional<float> before = restingCentre();
        ASSERT_TRUE(before) << "the figure does not stand still";
        // The walk is timed by the game's own clock, its score: on a busy
        // machine the game may see the key let go well after the test did.
        const std::optional<Status> pressed = status();
        ASSERT_TRUE(pressed) << title();
        holdKey(xServer_, window_, walk.key, true);
        // Held for half a second of play, long enough for a figure too fast
        // to show it.
        const bool walked = waitUntil(
            [&] {
                const std::optional<PixelSpan> span = bodySpan();
                const float centre =
                    span ? static_cast<float>(span->first + span->last + 1) * 0.5f : *before;
                const std::optional<Status> now = status();
                return (centre - *before) * static_cast<float>(walk.direction) >= 40.0f && now &&
                       now->score >= pressed->score + kHeldScore;
            },
            kKeyTimeout);
        holdKey(xServer_, window_, walk.key, false);
        const std::optional<Status> released = statusAfterTwoFrames();
        ASSERT_TRUE(released) << title();
        const int heldScore = released->score - pressed->score;
        EXPECT_TRUE(walked) << "the figure did not walk";
        // Let go, it stops; and it went no faster than its speed allows in
        // the play it was held for (the score counts tenths of a second,
        // cut off).
        const std::optional<float> after = restingCentre();
        ASSERT_TRUE(after) << "the figure walks on after the key is let go";
        EXPECT_GT((*after - *before) * static_cast<float>(walk.direction), 0.0f);
        EXPECT_LE(std::abs(*after - *before),
                  kPlayerSpeed * static_cast<float>(heldScore + 1) / kScoreRate + 1.0f)
            << "held for " << heldScore << " points of play";
    }

    // The box stops with its edge on the wall's face: 816 and 50, so the
    // body spans 824..842 at the right and 58..76 at the left.
    struct WallStop {
        const char* key;
        int first;
        int last;
    };
    // In a fresh game: on a busy machine the walks above may have taken long
    // enough in the game's time for a ball to end the game, or hide the figure.
    pressKeys(xServer_, window_, "r");
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<Status> now = status();
            return now && now->lives == 3 && now->score < 10;
        },
        kKeyTimeout))
        << title();
    for (const WallStop stop : {WallStop{"Right", 824, 841}, WallStop{"Left", 58, 75}}) {
        SCOPED_TRACE(stop.key);
        holdKey(xServer_, window_, stop.key, true);
        const auto atWall = [&] {
            const std::optional<PixelSpan> span = bodySpan();
            return span && span->first == stop.first && span->last == stop.last;
        };
        EXPECT_TRUE(waitUntil(atWall, kKeyTimeout)) << "never at the wall; see " << savedAs("walk");
        // Still held, it goes no further.
        std::this_thread::sleep_for(kMoment);
        EXPECT_TRUE(waitUntil(atWall, kKeyTimeout))
            << "not stopped by the wall; see " << savedAs("walk");
        holdKey(xServer_, window_, stop.key, false);
    }
}

// M, B, H and R act by the letter printed on the key, on every layout; the
// figure walks by the key's place, as games do. The X server is given
// AZERTY and then Dvorak (setxkbmap), and xdotool types each key by its
// letter, so that the key it presses is where that layout has it. The
// browser's page is held to the same rule (tests/web/page.test.mjs).
TEST_F(PlayTest, OnAzertyAndDvorakLettersActByTheirLetterAndTheFigureWalksByPlace) {
    const auto layout = [&](const std::string& name) {
        runCommand("setxkbmap " + name + " 2>&1", xServer_.display);
    };
    layout("fr");
    ASSERT_FALSE(launch("layouts").empty());
    const auto muted = [&] {
        return waitUntil([&] { return title().ends_with(kMutedFlag); }, kKeyTimeout);
    };
    pressKeys(xServer_, window_, "m");
    EXPECT_TRUE(muted()) << "AZERTY M did not mute: " << title();
    // ',' sits where US keyboards have M: it leaves the mute as it is.
    pressKeys(xServer_, window_, "comma");
    std::this_thread::sleep_for(kMoment);
    EXPECT_TRUE(title().ends_with(kMutedFlag)) << "AZERTY ',' toggled the mute: " << title();

    // Q sits where US keyboards have A, and walks left.
    const auto walks = [&](const std::string& key, int direction) {
        const std::optional<float> before = restingCentre();
        if (!before) {
            return false;
        }
        holdKey(xServer_, window_, key, true);
        const bool walked = waitUntil(
            [&] {
                const std::optional<PixelSpan> span = bodySpan();
                return span && (static_cast<float>(span->first + span->last + 1) * 0.5f - *before) *
                                       static_cast<float>(direction) >= 40.0f;
            },
            kKeyTimeout);
        holdKey(xServer_, window_, key, false);
        return walked;
    };
    EXPECT_TRUE(walks("q", -1)) << "AZERTY Q did not walk the figure left";

    layout("us dvorak");
    // E sits where US keyboards have D, and walks right.
    EXPECT_TRUE(walks("e", 1)) << "Dvorak E did not walk the figure right";
    // P sits where US keyboards have R: the game goes on; R starts a new one.
    std::optional<Status> before;
    ASSERT_TRUE(waitUntil(
        [&] {
            before = status();
            return before && before->score >= 20;
        },
        kWholeGameTimeout))
        << title();
    pressKeys(xServer_, window_, "p");
    std::this_thread::sleep_for(kMoment);
    const std::optional<Status> afterP = status();
    ASSERT_TRUE(afterP) << title();
    EXPECT_GE(afterP->score, before->score) << "Dvorak P restarted the game";
    pressKeys(xServer_, window_, "r");
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<Status> now = status();
            return now && now->score < before->score;
        },
        kKeyTimeout))
        << "Dvorak R did not restart: " << title();
    layout("us");
}

}  // namespace
