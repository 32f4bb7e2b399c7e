// SPDX-License-Identifier: MIT
// The real binary played as a native Wayland client under sway: held keys
// walk the figure, M and R act on the status line, a held M repeats, F11
// takes the window to full screen and back (and leaves it windowed when sway
// ends its full screen), B is heard and Escape quits.
// Keys come from a virtual keyboard, so they travel SDL's Wayland keyboard
// path with xkbcommon and SDL's own key repeat, not the X server's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "sway.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStartTimeout = 20s;
constexpr auto kKeyTimeout = 10s;
constexpr auto kPictureTimeout = 15s;
// A player who stands still loses all three lives in some 12 to 20 seconds of
// play; a busy machine plays slower than the clock.
constexpr auto kWholeGameTimeout = 90s;
constexpr auto kExitTimeout = 10s;
// Enough to see a moving figure move, and a stopped one not.
constexpr auto kStillGap = 250ms;
constexpr auto kMoment = 400ms;

constexpr int kWindowWidth = 900;
constexpr int kWindowHeight = 700;
constexpr int kOutputWidth = 1280;
constexpr int kOutputHeight = 900;

constexpr float kPlayerSpeed = 420.0f;
constexpr float kStartCentre = 450.0f;
// The figure's body spans 18 units of the row it is looked for in.
constexpr float kBodyRowY = 637.5f;
constexpr float kBodyWidth = 18.0f;
// As far as a walk is followed before the key is let go.
constexpr float kWalk = 40.0f;
// This many flips of the mute while M is held are repeats, not the press.
constexpr int kSeveralFlips = 8;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Changes of the mute flag along a run of titles, the first one unmuted.
int muteFlips(const std::vector<std::string>& titles) {
    int flips = 0;
    bool muted = false;
    for (const std::string& title : titles) {
        const std::optional<Status> status = parseStatus(title);
        if (status && status->rest.starts_with(kKeyHelp + kMutedFlag) != muted) {
            muted = !muted;
            ++flips;
        }
    }
    return flips;
}

// The first few hundred samples after a start pass the mixer's filter history.
constexpr size_t kSettle = 400;

// Where the whole cue, past its first kSettle samples, starts in played.
std::optional<size_t> findCue(const std::vector<std::int16_t>& played,
                              const std::vector<std::int16_t>& cue) {
    const auto it = std::search(played.begin(), played.end(), cue.begin() + kSettle, cue.end());
    if (it == played.end()) {
        return std::nullopt;
    }
    return static_cast<size_t>(it - played.begin()) - kSettle;
}

bool shows(const Screenshot& game, const std::vector<PicturePoint>& points) {
    return std::all_of(points.begin(), points.end(), [&](const PicturePoint& point) {
        return nearColor(colorAt(game, point.x, point.y), point.color);
    });
}

class SwayGameTest : public testing::Test {
   protected:
    void SetUp() override {
        std::optional<Sway> started = startSway("sway");
        ASSERT_TRUE(started);
        sway_ = *started;
    }
    void TearDown() override {
        letGo(held_);
        stopRecording(titles_);
        killChild(run_);
        stopSway(sway_);
    }

    static std::string testName() {
        return testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    // The game, until its window has the keyboard and shows the status line.
    // With recordSound, the disk device writes what it plays to played().
    void launch(bool recordSound = false) {
        dir_ = makeTempDir(testName() + "-game");
        run_ =
            startGameUnderSway(sway_, dir_, recordSound ? soundToFile(played()) : soundToNowhere());
        const bool ready = waitUntil(
            [&] {
                const std::optional<SwayWindow> window = swayWindow(sway_, run_.pid);
                return window && window->focused && isStatusLine(window->title);
            },
            kStartTimeout);
        ASSERT_TRUE(ready) << "no focused game window; stderr: " << readFile(run_.stderrPath)
                           << "; sway's: " << readFile(sway_.run.stderrPath);
        // What the desktop matches to the game's entry and icon.
        const std::optional<SwayWindow> shown = window();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->appId, kDesktopId);
    }

    std::string played() const { return dir_ + "/played.raw"; }

    std::optional<SwayWindow> window() const { return swayWindow(sway_, run_.pid); }

    std::string title() const {
        const std::optional<SwayWindow> now = window();
        return now ? now->title : "";
    }

    // The status line, once it satisfies done.
    std::optional<Status> statusWhen(const std::function<bool(const Status&)>& done,
                                     std::chrono::milliseconds timeout = kKeyTimeout) const {
        std::optional<Status> status;
        if (!waitUntil(
                [&] {
                    status = parseStatus(title());
                    return status && done(*status);
                },
                timeout)) {
            return std::nullopt;
        }
        return status;
    }

    std::string savedAs(const std::string& name) const { return dir_ + "/" + name + ".ppm"; }

    // The window's contents as the output shows them now, where sway says
    // the window is; nullopt while it has none or they are off the output.
    std::optional<Screenshot> gameNow() {
        const std::optional<SwayWindow> now = window();
        std::optional<Screenshot> screen = swayScreenshot(sway_);
        if (!now || !screen) {
            return std::nullopt;
        }
        lastScreen_ = *std::move(screen);
        const PixelRect& place = now->place;
        if (place.width <= 0 || place.height <= 0 || place.left < 0 || place.top < 0 ||
            place.left + place.width > lastScreen_.width ||
            place.top + place.height > lastScreen_.height) {
            return std::nullopt;
        }
        return cropped(lastScreen_, place);
    }

    // The last screen looked at, saved for a look.
    std::string lastScreenSaved() {
        writePpm(lastScreen_, savedAs("last-screen"));
        return savedAs("last-screen");
    }

    // Pictures until the window's contents come at this size with the arena
    // drawn over all of them and ready holds; saved as name.ppm.
    std::optional<Screenshot> gamePicture(
        const std::string& name, int width, int height,
        const std::function<bool(const Screenshot&)>& ready = [](const Screenshot&) {
            return true;
        }) {
        std::optional<Screenshot> picture;
        std::optional<Screenshot> last;
        waitUntil(
            [&] {
                std::optional<Screenshot> game = gameNow();
                if (!game || game->width != width || game->height != height) {
                    return false;
                }
                last = game;
                if (!shows(*game, arenaPoints()) || !ready(*game)) {
                    return false;
                }
                picture = std::move(game);
                return true;
            },
            kPictureTimeout);
        if (!picture) {
            ADD_FAILURE() << "no " << width << "x" << height
                          << " game as wanted; the last screen is " << lastScreenSaved();
            if (last) {
                writePpm(*last, savedAs(name));
                expectPicture(*last, arenaPoints(), savedAs(name));
            }
            return std::nullopt;
        }
        writePpm(*picture, savedAs(name));
        return picture;
    }

    // The body's centre in view units when the figure is drawn in this frame
    // (it blinks after a hit) and nothing else of its colour is in its row.
    static std::optional<float> bodyCentre(const Screenshot& game) {
        const std::optional<PixelSpan> span = spanOfColor(game, kBodyRowY, kBodyBlue);
        const float scale = static_cast<float>(game.width) / 900.0f;
        if (!span || std::abs(static_cast<float>(span->last + 1 - span->first) -
                              kBodyWidth * scale) > 1.0f) {
            return std::nullopt;
        }
        return static_cast<float>(span->first + span->last + 1) * 0.5f / scale;
    }

    std::optional<float> bodyCentreNow() {
        const std::optional<Screenshot> game = gameNow();
        return game ? bodyCentre(*game) : std::nullopt;
    }

    // Where the figure comes to rest; nullopt if it does not.
    std::optional<float> restingCentre() {
        std::optional<float> rest;
        waitUntil(
            [&] {
                std::optional<float> first;
                std::optional<float> second;
                if (waitUntil([&] { return (first = bodyCentreNow()).has_value(); }, kKeyTimeout)) {
                    std::this_thread::sleep_for(kStillGap);
                    waitUntil([&] { return (second = bodyCentreNow()).has_value(); }, kKeyTimeout);
                }
                if (first && second && *first == *second) {
                    rest = first;
                }
                return rest.has_value();
            },
            kKeyTimeout);
        return rest;
    }

    Sway sway_;
    Screenshot lastScreen_;
    ChildProcess run_;
    HeldKey held_;
    TitleLog titles_;
    std::string dir_;
};

struct Walk {
    const char* key;  // as xkbcommon names it
    int direction;
};

// Each walk starts a new game first: a busy machine may take long enough over
// the pictures for the balls to end a game, and the figure of a new game
// stands at its start with no ball near it for five seconds.
TEST_F(SwayGameTest, HeldArrowsAndLettersWalkTheFigureAndLettingGoStopsIt) {
    ASSERT_NO_FATAL_FAILURE(launch());
    const std::optional<float> start = restingCentre();
    ASSERT_TRUE(start) << "no figure standing still in " << lastScreenSaved();
    EXPECT_EQ(*start, kStartCentre);

    for (const Walk walk : {Walk{"Right", 1}, Walk{"Left", -1}, Walk{"d", 1}, Walk{"a", -1}}) {
        SCOPED_TRACE(walk.key);
        typeKeys(sway_, {"-k", "r"});
        ASSERT_TRUE(waitUntil([&] { return bodyCentreNow() == kStartCentre; }, kKeyTimeout))
            << "the figure is not back at its start: " << lastScreenSaved();
        const Clock::time_point pressed = Clock::now();
        held_ = pressAndHold(sway_, walk.key);
        const bool walked = waitUntil(
            [&] {
                const float centre = bodyCentreNow().value_or(kStartCentre);
                return (centre - kStartCentre) * static_cast<float>(walk.direction) >= kWalk;
            },
            kKeyTimeout);
        ASSERT_TRUE(letGo(held_));
        const double heldFor = secondsSince(pressed);
        EXPECT_TRUE(walked) << "the figure did not walk: " << lastScreenSaved();
        // Let go, it stops; and it went no faster than its speed allows.
        const std::optional<float> after = restingCentre();
        ASSERT_TRUE(after) << "the figure walks on after the key is let go: " << lastScreenSaved();
        EXPECT_GE((*after - kStartCentre) * static_cast<float>(walk.direction), kWalk)
            << "stopped at " << *after;
        EXPECT_LE(std::abs(*after - kStartCentre), kPlayerSpeed * (heldFor + 0.1) + 1.0)
            << "stopped at " << *after << ", held " << heldFor << " s";
    }
}

TEST_F(SwayGameTest, MMutesASecondMUnmutesAndRRestartsAtOnceKeepingTheMute) {
    ASSERT_NO_FATAL_FAILURE(launch());
    const std::optional<Status> start = parseStatus(title());
    ASSERT_TRUE(start);
    EXPECT_EQ(start->rest, kKeyHelp);

    typeKeys(sway_, {"-k", "m"});
    EXPECT_TRUE(statusWhen([](const Status& s) { return s.rest == kKeyHelp + kMutedFlag; }))
        << title();
    // The tag in the corner says so too.
    const auto tagLit = [](const Screenshot& game) {
        return nearColor(colorAt(game, 19.0f, 19.0f), kMutePink);
    };
    const std::optional<Screenshot> muted =
        gamePicture("muted", kWindowWidth, kWindowHeight, tagLit);
    ASSERT_TRUE(muted);
    expectPicture(*muted, mutePoints(true), savedAs("muted"));

    // The second ball comes five seconds into a game: a game that has it is
    // told apart from a new one.
    const std::optional<Status> before =
        statusWhen([](const Status& s) { return s.balls >= 2; }, kWholeGameTimeout);
    ASSERT_TRUE(before) << title();
    typeKeys(sway_, {"-k", "r"});
    const std::optional<Status> again =
        statusWhen([&](const Status& s) { return s.score < before->score; });
    ASSERT_TRUE(again) << "no new game: " << title();
    EXPECT_EQ(again->lives, 3);
    EXPECT_EQ(again->balls, 1);
    EXPECT_EQ(again->rest, kKeyHelp + kMutedFlag) << "the restart keeps the mute";

    typeKeys(sway_, {"-k", "m"});
    EXPECT_TRUE(statusWhen([](const Status& s) { return s.rest == kKeyHelp; })) << title();
    const std::optional<Screenshot> unmuted =
        gamePicture("unmuted", kWindowWidth, kWindowHeight,
                    [&](const Screenshot& game) { return !tagLit(game); });
    ASSERT_TRUE(unmuted);
    expectPicture(*unmuted, mutePoints(false), savedAs("unmuted"));
}

TEST_F(SwayGameTest, StandingStillEndsTheGameAndRStartsANewOne) {
    ASSERT_NO_FATAL_FAILURE(launch());
    const std::optional<Status> end = statusWhen(
        [](const Status& s) { return s.rest.ends_with(kGameOverFlag); }, kWholeGameTimeout);
    ASSERT_TRUE(end) << title();
    EXPECT_EQ(end->lives, 0);
    EXPECT_EQ(end->rest, kKeyHelp + kGameOverFlag);
    const std::optional<Screenshot> over = gamePicture(
        "game-over", kWindowWidth, kWindowHeight,
        [](const Screenshot& game) { return nearColor(colorAt(game, 290.5f, 330.5f), kPanelRed); });
    ASSERT_TRUE(over);
    expectPicture(*over, joined({panelPoints(), heartPoints(0)}), savedAs("game-over"));

    typeKeys(sway_, {"-k", "r"});
    const std::optional<Status> again = statusWhen([](const Status& s) { return s.lives == 3; });
    ASSERT_TRUE(again) << "no new game: " << title();
    EXPECT_EQ(again->rest, kKeyHelp);
    EXPECT_EQ(again->balls, 1);
    EXPECT_LT(again->score, end->score);
    // And the world moves again.
    EXPECT_TRUE(statusWhen([&](const Status& s) { return s.score > again->score; })) << title();
}

TEST_F(SwayGameTest, MHeldPastTheRepeatDelayFlipsTheMuteOnEveryRepeat) {
    ASSERT_NO_FATAL_FAILURE(launch());
    titles_ = recordTitles(sway_);
    held_ = pressAndHold(sway_, "m");
    const bool repeated = waitUntil(
        [&] { return muteFlips(recordedTitles(titles_, run_.pid)) >= kSeveralFlips; }, kKeyTimeout);
    ASSERT_TRUE(letGo(held_));
    EXPECT_TRUE(repeated) << "flips seen: " << muteFlips(recordedTitles(titles_, run_.pid));

    // Let go, the flips stop, and the title stays as the last one left it.
    std::this_thread::sleep_for(kMoment);
    const int flips = muteFlips(recordedTitles(titles_, run_.pid));
    std::this_thread::sleep_for(kMoment);
    EXPECT_EQ(muteFlips(recordedTitles(titles_, run_.pid)), flips);
    const std::optional<Status> now = parseStatus(title());
    ASSERT_TRUE(now) << title();
    EXPECT_EQ(now->rest, flips % 2 == 1 ? kKeyHelp + kMutedFlag : kKeyHelp);
}

TEST_F(SwayGameTest, F11TakesTheWindowToFullScreenAndBackAndThePictureFollows) {
    ASSERT_NO_FATAL_FAILURE(launch());
    // The view is stretched over the whole window, each axis apart: the
    // walls, their stripes and the lines stand where they should at each size.
    const auto expectWindow = [&](const char* name, bool fullscreen, int width, int height) {
        SCOPED_TRACE(name);
        std::optional<SwayWindow> now;
        EXPECT_TRUE(waitUntil(
            [&] {
                now = window();
                return now && now->fullscreen == fullscreen && now->place.width == width &&
                       now->place.height == height;
            },
            kKeyTimeout))
            << "the window is not " << width << "x" << height;
        if (fullscreen && now) {
            EXPECT_EQ(now->place.left, 0);
            EXPECT_EQ(now->place.top, 0);
        }
        EXPECT_TRUE(gamePicture(name, width, height));
    };

    expectWindow("windowed", false, kWindowWidth, kWindowHeight);
    typeKeys(sway_, {"-k", "F11"});
    expectWindow("full-screen", true, kOutputWidth, kOutputHeight);
    typeKeys(sway_, {"-k", "F11"});
    expectWindow("windowed-again", false, kWindowWidth, kWindowHeight);
}

// sway takes the window out of full screen on its own: the game asks only
// when F11 is pressed, so it leaves it windowed. It still holds itself full
// screen, so the next F11 asks for the windowed window it already has, and
// the one after that for full screen again.
TEST_F(SwayGameTest, FullScreenEndedByTheCompositorIsNotAskedForAgain) {
    ASSERT_NO_FATAL_FAILURE(launch());
    const auto becomes = [&](bool fullscreen) {
        return waitUntil(
            [&] {
                const std::optional<SwayWindow> now = window();
                return now && now->fullscreen == fullscreen;
            },
            kKeyTimeout);
    };
    // Windowed all along, looked at every few frames for a while.
    const auto staysWindowed = [&] {
        const auto end = Clock::now() + kMoment * 2;
        while (Clock::now() < end) {
            const std::optional<SwayWindow> now = window();
            if (!now || now->fullscreen) {
                return false;
            }
            std::this_thread::sleep_for(50ms);
        }
        return true;
    };

    typeKeys(sway_, {"-k", "F11"});
    ASSERT_TRUE(becomes(true)) << "F11 did not take the window to full screen";
    ASSERT_TRUE(swayCommand(sway_, "[pid=" + std::to_string(run_.pid) + "] fullscreen disable"));
    // sway's own state changes with the command: from the first look on the
    // window is windowed, unless the game has asked again.
    EXPECT_TRUE(staysWindowed()) << "the game asked for full screen again by itself";
    typeKeys(sway_, {"-k", "F11"});
    EXPECT_TRUE(staysWindowed()) << "the first F11 after sway's change asked for full screen";
    typeKeys(sway_, {"-k", "F11"});
    EXPECT_TRUE(becomes(true)) << "the second F11 did not take the window to full screen";
    typeKeys(sway_, {"-k", "Escape"});
    EXPECT_EQ(waitForExit(run_, kExitTimeout), 0);
}

TEST_F(SwayGameTest, EscapeEndsTheGameWithStatusZeroAndNothingLogged) {
    ASSERT_NO_FATAL_FAILURE(launch());
    typeKeys(sway_, {"-k", "Escape"});
    EXPECT_EQ(waitForExit(run_, kExitTimeout), 0);
    EXPECT_EQ(readFile(run_.stderrPath), "") << "the game logs nothing when all is well";
}

TEST_F(SwayGameTest, BPlaysTheWholeBounceCue) {
    ASSERT_NO_FATAL_FAILURE(launch(true));
    const std::vector<std::int16_t> cue = cueFileSamples("bounce.wav");
    typeKeys(sway_, {"-k", "b"});
    // The whole cue reaches the device before the game is told to go.
    EXPECT_TRUE(
        waitUntil([&] { return findCue(channelSamples(readFile(played()), 2), cue).has_value(); },
                  kKeyTimeout))
        << "the bounce cue was not played in full";
    typeKeys(sway_, {"-k", "Escape"});
    EXPECT_EQ(waitForExit(run_, kExitTimeout), 0);

    const std::string bytes = readFile(played());
    const std::vector<std::int16_t> left = channelSamples(bytes, 2, 0);
    EXPECT_EQ(left, channelSamples(bytes, 2, 1)) << "left and right differ";
    const std::optional<size_t> at = findCue(left, cue);
    ASSERT_TRUE(at);
    EXPECT_TRUE(std::all_of(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(*at),
                            [](std::int16_t s) { return s == 0; }))
        << "something played before the cue";
}

}  // namespace
