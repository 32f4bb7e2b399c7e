// SPDX-License-Identifier: MIT
// The real binary as a native Wayland client of a headless weston: its
// window and picture at two sizes, the score going up, the system's quit
// signals, the compositor lost mid-game, standard streams closed at the
// start, and the start-up failure without a compositor. Nothing outside
// weston can type into one of its clients: the keys are played under sway
// (sway_keys_test.cpp).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "harness.h"
#include "weston.h"

namespace {

// Of the game's and weston's own time: a busy machine that keeps either from
// running does not count.
constexpr auto kPictureTimeout = 15s;
constexpr auto kExitTimeout = 10s;
// The first ball comes near the figure only after some five seconds of play.
constexpr int kLatestScoreForAClearFigure = 40;
constexpr float kStartBoxX = 433.0f;
// The second size: narrower and lower than the game's own, and by different
// factors, so that a view which only keeps its aspect or only follows one
// axis shows. Smaller, so that it stays on weston's screen wherever weston
// placed the window.
constexpr int kSecondWidth = 810;
constexpr int kSecondHeight = 560;
// Above weston's headless repaint rate, with room to spare.
constexpr double kMostFramesPerSecond = 70.0;
constexpr auto kPacingSpan = 3s;

class WaylandGameTest : public testing::Test {
   protected:
    void SetUp() override {
        std::optional<Weston> started = startWeston(testName());
        ASSERT_TRUE(started);
        weston_ = *started;
    }
    void TearDown() override {
        killChild(game_);
        stopWeston(weston_);
    }

    // A folder name: a parameterised case's name has a slash in it.
    static std::string testName() {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        return name;
    }

    // The game in a fresh folder with its sounds, forced onto Wayland, with
    // the resize and pump-stop shims preloaded; with countSwaps, the swap
    // probe too, whose count framesSwapped() reads.
    void launch(bool countSwaps = false) {
        dir_ = makeGameDir(testName());
        std::vector<std::string> env;
        std::string preload = std::string(kResizeShim) + ":" + kPumpStop;
        if (countSwaps) {
            preload += std::string(":") + kFrameGaps;
            env.push_back("QUARMEL_GAPS_OUT=" + dir_ + "/gaps");
        }
        env.insert(env.end(),
                   {"LD_PRELOAD=" + preload, "QUARMEL_RESIZE_TO=" + std::to_string(kSecondWidth) +
                                                 "x" + std::to_string(kSecondHeight)});
        startInGameDir({gamePath()}, env);
    }

    // argv in dir_, forced onto Wayland; sound to nowhere unless env says
    // otherwise.
    void startInGameDir(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        std::vector<std::string> all = westonClientEnv(weston_);
        const std::vector<std::string> sound = soundToNowhere();
        all.insert(all.end(), sound.begin(), sound.end());
        all.push_back("SDL_VIDEO_DRIVER=wayland");
        all.insert(all.end(), env.begin(), env.end());
        game_ = startProgram(argv, dir_, all);
    }

    // The probe's count, brought up to date after every swap; -1 before the
    // first.
    long long framesSwapped() const {
        long long frames = -1;
        std::sscanf(readFile(dir_ + "/gaps").c_str(), "%lld", &frames);
        return frames;
    }

    std::string shotDir(const std::string& name) const { return dir_ + "/" + name; }

    // Screenshots until one shows the game's contents at this size with a
    // score of at least minScore, which it gives; its contents are saved as
    // name/game.ppm. An empty picture when none came in time. A shot that
    // failed is taken again; the last one's reason is told if none came.
    Screenshot gameAt(const std::string& name, int width, int height, int minScore, int& score) {
        Screenshot game;
        int failedShots = 0;
        std::string lastFailure;
        const bool seen = waitUntilInOwnTime(
            [&] {
                const std::optional<Screenshot> screen =
                    tryWestonScreenshot(weston_, shotDir(name));
                if (!screen) {
                    ++failedShots;
                    lastFailure = readFile(shotDir(name) + "/screenshot.log");
                    return false;
                }
                const std::optional<PixelRect> arena = findArena(*screen);
                if (!arena || arena->width != width || arena->height != height) {
                    return false;
                }
                game = cropped(*screen, *arena);
                const std::optional<int> read = readScore(game);
                if (!read || *read < minScore) {
                    return false;
                }
                score = *read;
                return true;
            },
            kPictureTimeout, game_.pid, {weston_.process.pid});
        if (!seen) {
            ADD_FAILURE() << "no " << width << "x" << height << " game with a score of " << minScore
                          << " or more in " << shotDir(name) << " within "
                          << kPictureTimeout.count() << " s of its own time"
                          << (failedShots == 0
                                  ? std::string()
                                  : "; " + std::to_string(failedShots) +
                                        " screenshots failed, the last saying: " + lastFailure)
                          << "; game's stderr: " << readFile(game_.stderrPath);
            return {};
        }
        writePpm(game, shotDir(name) + "/game.ppm");
        return game;
    }

    Weston weston_;
    ChildProcess game_;
    std::string dir_;
};

TEST_F(WaylandGameTest, TheWindowShowsTheArenaTheScoreGrowsAndAResizeStretchesThePicture) {
    launch();
    // A score of 1 means a tenth of a second of play: frames have been drawn.
    int score = 0;
    const Screenshot start = gameAt("start", 900, 700, 1, score);
    ASSERT_GT(start.width, 0);
    EXPECT_LE(score, kLatestScoreForAClearFigure)
        << "the picture came too late to be sure of the figure";
    expectPicture(start,
                  joined({arenaPoints(), heartPoints(3), scoreLinePoints(score),
                          figurePoints(kStartBoxX), mutePoints(false)}),
                  shotDir("start") + "/game.ppm");

    int later = 0;
    const Screenshot next = gameAt("later", 900, 700, score + 1, later);
    ASSERT_GT(next.width, 0) << "the score did not grow past " << score;
    expectPicture(next, scoreLinePoints(later), shotDir("later") + "/game.ppm");

    // As a player's drag would: the game asks for the size itself (the shim).
    ASSERT_EQ(kill(game_.pid, SIGUSR1), 0);
    int resizedScore = 0;
    const Screenshot resized = gameAt("resized", kSecondWidth, kSecondHeight, later, resizedScore);
    ASSERT_GT(resized.width, 0);
    expectPicture(resized, joined({arenaPoints(), heartPoints(3), scoreLinePoints(resizedScore)}),
                  shotDir("resized") + "/game.ppm");
    // The body's edges follow the horizontal stretch: 441..459 in view units.
    const float stretch = static_cast<float>(kSecondWidth) / 900.0f;
    const std::optional<PixelSpan> body = spanOfColor(resized, 637.5f, kBodyBlue);
    ASSERT_TRUE(body) << "no body in " << shotDir("resized");
    EXPECT_NEAR(body->last + 1 - body->first, 18.0f * stretch, 1.0f);

    kill(game_.pid, SIGTERM);
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 0);
    EXPECT_EQ(readFile(game_.stderrPath), "") << "the game logs nothing when all is well";
}

// weston's headless output repaints at most every 16 ms and answers a frame
// callback only with a repaint, so a swap that waits for the display draws at
// most some 62 frames a second here; one that does not wait draws hundreds.
TEST_F(WaylandGameTest, TheSwapWaitsForTheDisplay) {
    launch(true);
    // Past the first frames, which may be drawn before weston's first repaint.
    ASSERT_TRUE(waitUntil([&] { return framesSwapped() > 16; }, kPictureTimeout))
        << "no frames; game's stderr: " << readFile(game_.stderrPath);
    const auto start = std::chrono::steady_clock::now();
    const long long first = framesSwapped();
    std::this_thread::sleep_for(kPacingSpan);
    const long long drawn = framesSwapped() - first;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld frames in %.2f s\n", drawn, seconds);
    EXPECT_GT(drawn, 0) << "the game stopped drawing";
    EXPECT_LE(static_cast<double>(drawn) / seconds, kMostFramesPerSecond)
        << drawn << " frames in " << seconds << " s";
    kill(game_.pid, SIGTERM);
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 0);
}

// The system's quit requests: SDL turns each into a quit event, and the game
// shuts down as after Escape.
struct QuitSignal {
    const char* name;
    int number;
};

void PrintTo(const QuitSignal& signal, std::ostream* out) {
    *out << signal.name;
}

std::string signalName(const testing::TestParamInfo<QuitSignal>& info) {
    return info.param.name;
}

class WaylandQuitTest : public WaylandGameTest, public testing::WithParamInterface<QuitSignal> {};

TEST_P(WaylandQuitTest, EndsTheGameWithStatusZeroAndNothingLogged) {
    launch();
    int score = 0;
    ASSERT_GT(gameAt("running", 900, 700, 1, score).width, 0);
    ASSERT_EQ(kill(game_.pid, GetParam().number), 0);
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 0);
    EXPECT_EQ(readFile(game_.stderrPath), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, WaylandQuitTest,
                         testing::Values(QuitSignal{"SIGTERM", SIGTERM},
                                         QuitSignal{"SIGINT", SIGINT}),
                         signalName);

// The compositor gone mid-game, killed or told to end: the game cannot go
// on, and that is a failure, said in one line, not a quit. Also while the
// game is held (as a busy machine holds it) between its event pump and its
// swap, so that the pump, not the swap, reads the compositor's last frame
// callback and its hang-up.
struct DisplayLoss {
    const char* name;
    int signal;
    bool gameHeld;
};

void PrintTo(const DisplayLoss& loss, std::ostream* out) {
    *out << loss.name;
}

class WaylandDisplayLossTest : public WaylandGameTest,
                               public testing::WithParamInterface<DisplayLoss> {};

// The state letter of /proc/<pid>/stat: 'T' for a stopped process.
char processState(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t name = stat.rfind(')');
    return name == std::string::npos || name + 2 >= stat.size() ? '?' : stat[name + 2];
}

TEST_P(WaylandDisplayLossTest, EndsTheGameWithStatusOneAndOneLineSayingSo) {
    // weston repaints every 16 ms: by then it has answered the game's last
    // frame.
    constexpr auto kRepaintWait = 200ms;
    launch();
    int score = 0;
    ASSERT_GT(gameAt("running", 900, 700, 1, score).width, 0);
    if (GetParam().gameHeld) {
        ASSERT_EQ(kill(game_.pid, SIGUSR2), 0);
        ASSERT_TRUE(waitUntil([&] { return processState(game_.pid) == 'T'; }, kExitTimeout))
            << "the game did not stop itself at its pump";
        std::this_thread::sleep_for(kRepaintWait);
    }
    ASSERT_EQ(kill(weston_.process.pid, GetParam().signal), 0);
    // Told to end, weston now and then hangs in its own shutdown with its
    // clients still connected, and nothing is lost yet; then it is killed.
    waitForExit(weston_.process, kExitTimeout);
    if (GetParam().gameHeld) {
        ASSERT_EQ(kill(game_.pid, SIGCONT), 0);
    }
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 1);
    expectOneLogLine(readFile(game_.stderrPath), "Display connection lost: ");
}

INSTANTIATE_TEST_SUITE_P(
    Compositor, WaylandDisplayLossTest,
    testing::Values(DisplayLoss{"killed", SIGKILL, false}, DisplayLoss{"ended", SIGTERM, false},
                    DisplayLoss{"killedWhileHeld", SIGKILL, true},
                    DisplayLoss{"endedWhileHeld", SIGTERM, true}),
    [](const testing::TestParamInfo<DisplayLoss>& info) { return info.param.name; });

// Started with standard streams closed, the game must not write the sound
// library's complaints into the compositor's socket: it plays on past the
// opening of its device, and a quit request (nothing can type into a weston
// client) still ends it with status 0.
struct ClosedStreams {
    const char* name;
    const char* redirections;
};

void PrintTo(const ClosedStreams& streams, std::ostream* out) {
    *out << streams.redirections;
}

class WaylandClosedStreamsTest : public WaylandGameTest,
                                 public testing::WithParamInterface<ClosedStreams> {};

TEST_P(WaylandClosedStreamsTest, TheGamePlaysAndAQuitRequestEndsItWithStatusZero) {
    dir_ = makeGameDir(testName());
    startInGameDir(gameWithRedirections(GetParam().redirections), noSoundServer(dir_));
    int score = 0;
    ASSERT_GT(gameAt("running", 900, 700, 1, score).width, 0);
    int later = 0;
    ASSERT_GT(gameAt("later", 900, 700, score + 10, later).width, 0)
        << "the score stopped at " << score;
    ASSERT_EQ(kill(game_.pid, SIGTERM), 0);
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Redirections, WaylandClosedStreamsTest,
    testing::Values(ClosedStreams{"stdin", "<&-"}, ClosedStreams{"stdout", ">&-"},
                    ClosedStreams{"stderr", "2>&-"}, ClosedStreams{"stdoutAndStderr", ">&- 2>&-"},
                    ClosedStreams{"all", "<&- >&- 2>&-"}),
    [](const testing::TestParamInfo<ClosedStreams>& info) { return info.param.name; });

// Wayland forced where there is none: one line, status 1.
struct NoCompositor {
    const char* name;
    std::vector<std::string> env;
};

void PrintTo(const NoCompositor& failure, std::ostream* out) {
    *out << failure.name;
}

class WaylandStartupFailureTest : public testing::TestWithParam<NoCompositor> {};

TEST_P(WaylandStartupFailureTest, LogsOneLineAndExitsWithStatusOne) {
    const std::string dir = makeTempDir(GetParam().name);
    std::vector<std::string> env = GetParam().env;
    for (std::string& variable : env) {
        if (variable == "XDG_RUNTIME_DIR=@") {
            variable = "XDG_RUNTIME_DIR=" + dir;  // a real folder, with no socket in it
        }
    }
    env.insert(env.end(), {"SDL_VIDEO_DRIVER=wayland", "DISPLAY=", "WAYLAND_SOCKET="});
    ChildProcess game = startGame(dir, env);
    EXPECT_EQ(waitForExit(game, kExitTimeout), 1);
    expectOneLogLine(readFile(game.stderrPath), "SDL_Init failed: ");
}

INSTANTIATE_TEST_SUITE_P(
    Forced, WaylandStartupFailureTest,
    testing::Values(
        // A session's runtime folder, but the display named is nobody's.
        NoCompositor{"DisplayNamesNoCompositor",
                     {"XDG_RUNTIME_DIR=@", "WAYLAND_DISPLAY=quarmel-nobody"}},
        // No session at all (a service, a bare console): without a runtime
        // folder libwayland would add a complaint of its own.
        NoCompositor{"NoSession", {"XDG_RUNTIME_DIR=", "WAYLAND_DISPLAY=", "XDG_SESSION_TYPE="}}),
    [](const testing::TestParamInfo<NoCompositor>& info) { return info.param.name; });

}  // namespace
