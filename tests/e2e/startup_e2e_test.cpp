// SPDX-License-Identifier: MIT
// The real binary: start-up, its failures, quitting, keys and sound, as a
// player (or a broken machine) meets them.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

constexpr auto kStartTimeout = 15s;
constexpr auto kExitTimeout = 10s;
const std::string kStatusStart = "Quarmel Dodge  |  Score: ";

std::string workDirWithSounds(const std::string& name) {
    const std::string dir = makeTempDir(name);
    std::filesystem::copy(soundsDir(), dir + "/sounds");
    return dir;
}

class GameTest : public testing::Test {
   protected:
    void SetUp() override {
        server_ = startXServer();
        ASSERT_GE(server_.display, 0);
    }
    void TearDown() override {
        killGame(run_);
        stopXServer(server_);
    }
    void start(const std::string& workDir, std::vector<std::string> env = {}) {
        env.push_back("DISPLAY=:" + std::to_string(server_.display));
        env.push_back("SDL_VIDEO_DRIVER=x11");
        run_ = startGame(workDir, env);
        window_ = findGameWindow(server_, run_);
        ASSERT_FALSE(window_.empty()) << "no window; stderr: " << readFile(run_.stderrPath);
    }
    std::string waitForStatusLine() {
        std::string title;
        waitUntil(
            [&] {
                title = windowTitle(server_, window_);
                return title.rfind(kStatusStart, 0) == 0;
            },
            kStartTimeout);
        return title;
    }

    XServer server_;
    GameRun run_;
    std::string window_;
};

TEST_F(GameTest, OpensItsWindowAndEscapeQuitsWithStatusZero) {
    const std::string dir = workDirWithSounds("escape");
    // Sound to a file: the system's own sound library chats on stderr when a
    // machine has no sound card, and that is none of the game's output.
    start(dir, {"SDL_AUDIO_DRIVER=disk", "SDL_AUDIO_DISK_OUTPUT_FILE=/dev/null"});
    const std::string geometry =
        runCommand("xdotool getwindowgeometry " + window_, server_.display);
    EXPECT_NE(geometry.find("Geometry: 900x700"), std::string::npos) << geometry;
    const std::string title = waitForStatusLine();
    EXPECT_EQ(title.rfind(kStatusStart, 0), 0u) << title;
    EXPECT_EQ(title.find("MISSING"), std::string::npos) << title;
    pressKeys(server_, window_, "Escape");
    EXPECT_EQ(waitForExit(run_, kExitTimeout), 0);
    EXPECT_EQ(readFile(run_.stderrPath), "") << "the game logs nothing when all is well";
}

TEST_F(GameTest, ClosingTheWindowEndsWithStatusZero) {
    const std::string dir = workDirWithSounds("close");
    start(dir);
    waitForStatusLine();
    runCommand(std::string(QUARMEL_CLOSE_WINDOW) + " " + window_, server_.display);
    EXPECT_EQ(waitForExit(run_, kExitTimeout), 0);
}

// The system's quit request (SDL turns SIGTERM into a quit event) ends the
// game normally too.
TEST_F(GameTest, AQuitRequestEndsWithStatusZero) {
    const std::string dir = workDirWithSounds("quit");
    start(dir);
    waitForStatusLine();
    kill(run_.pid, SIGTERM);
    EXPECT_EQ(waitForExit(run_, kExitTimeout), 0);
}

TEST_F(GameTest, WithoutSoundFilesItRunsSilentlyAndSaysSo) {
    const std::string dir = makeTempDir("nosounds");
    start(dir);
    std::string title = waitForStatusLine();
    EXPECT_NE(title.find("  |  BOUNCE FILE MISSING  |  HIT FILE MISSING"), std::string::npos)
        << title;
    pressKeys(server_, window_, "b h b h");
    // Still alive and still drawing frames: the score keeps going up.
    const std::string before = windowTitle(server_, window_);
    EXPECT_TRUE(waitUntil([&] { return windowTitle(server_, window_) != before; }, 5s));
    pressKeys(server_, window_, "Escape");
    EXPECT_EQ(waitForExit(run_, kExitTimeout), 0);
}

TEST_F(GameTest, ADirectoryInPlaceOfACueCountsAsMissing) {
    const std::string dir = makeTempDir("dircue");
    std::filesystem::create_directories(dir + "/sounds/bounce.wav");
    std::filesystem::copy(soundsDir() + "/Hit_01.wav", dir + "/sounds/Hit_01.wav");
    start(dir);
    const std::string title = waitForStatusLine();
    EXPECT_NE(title.find("  |  BOUNCE FILE MISSING"), std::string::npos) << title;
    EXPECT_EQ(title.find("HIT FILE MISSING"), std::string::npos) << title;
    pressKeys(server_, window_, "b Escape");
    EXPECT_EQ(waitForExit(run_, kExitTimeout), 0);
}

TEST_F(GameTest, MuteShowsInTheTitleAndGoesAgain) {
    const std::string dir = workDirWithSounds("mute");
    start(dir);
    waitForStatusLine();
    pressKeys(server_, window_, "m");
    EXPECT_TRUE(
        waitUntil([&] { return windowTitle(server_, window_).ends_with("  |  MUTED"); }, 5s))
        << windowTitle(server_, window_);
    pressKeys(server_, window_, "m");
    EXPECT_TRUE(waitUntil(
        [&] { return windowTitle(server_, window_).find("MUTED") == std::string::npos; }, 5s))
        << windowTitle(server_, window_);
    pressKeys(server_, window_, "Escape");
    EXPECT_EQ(waitForExit(run_, kExitTimeout), 0);
}

// Each failing start-up step: exactly one log line, status 1.
struct StartupFailure {
    const char* name;
    std::vector<std::string> env;
    std::string line;
};

void PrintTo(const StartupFailure& failure, std::ostream* os) {
    *os << failure.name;
}

class StartupFailureTest : public testing::TestWithParam<StartupFailure> {};

TEST_P(StartupFailureTest, LogsOneLineAndExitsWithStatusOne) {
    const StartupFailure& failure = GetParam();
    const std::string dir = workDirWithSounds(failure.name);
    GameRun run = startGame(dir, failure.env);
    EXPECT_EQ(waitForExit(run, kExitTimeout), 1);
    const std::string log = readFile(run.stderrPath);
    EXPECT_EQ(log.rfind(failure.line, 0), 0u) << log;
    EXPECT_GT(log.size(), failure.line.size() + 1) << "no error text: " << log;
    EXPECT_EQ(log.find('\n'), log.size() - 1) << "not exactly one line: " << log;
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, StartupFailureTest,
    testing::Values(
        // No display of any kind: no video driver can start.
        StartupFailure{"noDisplay",
                       {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEO_DRIVER="},
                       "SDL_Init failed: "},
        // SDL's dummy video has no OpenGL, so the window cannot be made.
        StartupFailure{"noOpenGl", {"SDL_VIDEO_DRIVER=dummy"}, "SDL_CreateWindow failed: "},
        // A real window, but Mesa is told it supports no OpenGL version at all.
        StartupFailure{"noContext",
                       {"SDL_VIDEO_DRIVER=offscreen", "MESA_GL_VERSION_OVERRIDE=0.1"},
                       "SDL_GL_CreateContext failed: "}),
    [](const testing::TestParamInfo<StartupFailure>& info) { return info.param.name; });

// Sound through SDL's disk driver, which writes what it would play to a file.
class SoundTest : public GameTest {
   protected:
    // The first ball meets the floor only after more than a second, so a short
    // run hears nothing but the keys' cues.
    // Each group of keys is typed a tenth of a second after the one before, so
    // that a cue has surely reached the device before the next group acts.
    std::vector<std::int16_t> playedSamples(const std::string& dir,
                                            const std::vector<std::string>& keyGroups,
                                            std::chrono::milliseconds listen = 400ms) {
        const std::string output = dir + "/played.raw";
        start(dir, {"SDL_AUDIO_DRIVER=disk", "SDL_AUDIO_DISK_OUTPUT_FILE=" + output,
                    "SDL_AUDIO_FORMAT=S16LE", "SDL_AUDIO_CHANNELS=2", "SDL_AUDIO_FREQUENCY=44100"});
        if (window_.empty()) {
            return {};
        }
        waitForStatusLine();
        for (size_t i = 0; i < keyGroups.size(); ++i) {
            if (i > 0) {
                std::this_thread::sleep_for(100ms);
            }
            pressKeys(server_, window_, keyGroups[i]);
        }
        std::this_thread::sleep_for(listen);  // longer than either cue
        pressKeys(server_, window_, "Escape");
        EXPECT_EQ(waitForExit(run_, kExitTimeout), 0);
        const std::vector<std::int16_t> left = samplesOf(readFile(output), 2);
        EXPECT_EQ(left, samplesOf(readFile(output).substr(2), 2)) << "left and right differ";
        return left;
    }
    // The device plays our mono cues on both channels; keep the left one.
    static std::vector<std::int16_t> samplesOf(const std::string& bytes, int channels) {
        std::vector<std::int16_t> samples;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2 * channels) {
            samples.push_back(
                static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                          static_cast<std::uint8_t>(bytes[i + 1]) << 8));
        }
        return samples;
    }
    static std::vector<std::int16_t> cueSamples(const std::string& file) {
        const std::string wav = readFile(soundsDir() + "/" + file);
        return samplesOf(wav.substr(44), 1);  // our cues carry a plain 44-byte header
    }
    // Where cue would have started in played, judged by cue[from, to); npos if
    // that stretch is not there. The first few hundred samples after a start
    // pass the mixer's filter history, so stretches start past them.
    static size_t findCue(const std::vector<std::int16_t>& played,
                          const std::vector<std::int16_t>& cue, size_t from, size_t to) {
        const auto it =
            std::search(played.begin(), played.end(), cue.begin() + from, cue.begin() + to);
        return it == played.end() ? std::string::npos
                                  : static_cast<size_t>(it - played.begin()) - from;
    }
    static bool silent(const std::vector<std::int16_t>& played, size_t from, size_t to) {
        return std::all_of(played.begin() + from, played.begin() + to,
                           [](std::int16_t s) { return s == 0; });
    }
};

constexpr size_t kSettle = 400;

TEST_F(SoundTest, BPlaysTheWholeBounceCue) {
    const std::vector<std::int16_t> cue = cueSamples("bounce.wav");
    const std::vector<std::int16_t> played = playedSamples(workDirWithSounds("b"), {"b"}, 300ms);
    ASSERT_GT(played.size(), 44100u / 5);
    const size_t at = findCue(played, cue, kSettle, cue.size());
    ASSERT_NE(at, std::string::npos) << "the bounce cue was not played in full";
    EXPECT_TRUE(silent(played, 0, at)) << "something played before the cue";
}

TEST_F(SoundTest, MutingCutsOffAPlayingCue) {
    const std::vector<std::int16_t> cue = cueSamples("Hit_01.wav");
    const std::vector<std::int16_t> played = playedSamples(workDirWithSounds("hm"), {"h", "m"});
    ASSERT_GT(played.size(), 44100u / 5);
    const size_t at = findCue(played, cue, kSettle, 2 * kSettle);
    ASSERT_NE(at, std::string::npos) << "the hit cue never started";
    EXPECT_EQ(findCue(played, cue, cue.size() - 2000, cue.size()), std::string::npos)
        << "the hit cue was not cut off";
    size_t end = at + kSettle;
    while (end < played.size() && end - at < cue.size() && played[end] == cue[end - at]) {
        ++end;
    }
    EXPECT_TRUE(silent(played, end, played.size())) << "sound after the cut at sample " << end;
}

TEST_F(SoundTest, CueKeysWhileMutedAreSilent) {
    const std::vector<std::int16_t> played = playedSamples(workDirWithSounds("mh"), {"m h b"});
    ASSERT_GT(played.size(), 44100u / 5);
    EXPECT_TRUE(silent(played, 0, played.size()));
}

}  // namespace
