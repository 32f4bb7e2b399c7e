// SPDX-License-Identifier: MIT
// The real binary: start-up, its failures, quitting, keys and sound, as a
// player (or a broken machine) meets them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "harness.h"
#include "wav_maker.h"

namespace {

constexpr auto kExitTimeout = 10s;

class GameTest : public XvfbTest {
   protected:
    // The game of this build, or another copy of it.
    void start(const std::string& workDir, const std::vector<std::string>& env = {},
               const std::string& game = "") {
        startWithWindow({game.empty() ? gamePath() : game}, workDir, env);
    }
};

TEST_F(GameTest, OpensItsWindowAndEscapeQuitsWithStatusZero) {
    const std::string dir = makeGameDir("escape");
    // The system's sound library's chat without a sound card is none of the
    // game's output.
    start(dir, soundToNowhere());
    const std::string geometry =
        runCommand("xdotool getwindowgeometry " + window_, xServer_.display);
    EXPECT_NE(geometry.find("Geometry: 900x700"), std::string::npos) << geometry;
    // The class, not the instance, is what the desktop matches to its entry.
    const std::string wmClass =
        runCommand("xprop -id " + window_ + " WM_CLASS 2>&1", xServer_.display);
    EXPECT_TRUE(wmClass.ends_with(", \"" + kDesktopId + "\"\n")) << wmClass;
    const std::string line = waitForStatusLine();
    EXPECT_TRUE(isStatusLine(line)) << line;
    EXPECT_EQ(line.find("MISSING"), std::string::npos) << line;
    pressKeys(xServer_, window_, "Escape");
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 0);
    EXPECT_EQ(readFile(game_.stderrPath), "") << "the game logs nothing when all is well";
}

TEST_F(GameTest, ClosingTheWindowEndsWithStatusZero) {
    const std::string dir = makeGameDir("close");
    start(dir);
    waitForStatusLine();
    runCommand(std::string(kCloseWindow) + " " + window_, xServer_.display);
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 0);
}

// The system's quit request (SDL turns SIGTERM into a quit event) ends the
// game normally too.
TEST_F(GameTest, AQuitRequestEndsWithStatusZero) {
    const std::string dir = makeGameDir("quit");
    start(dir);
    waitForStatusLine();
    kill(game_.pid, SIGTERM);
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 0);
}

TEST_F(GameTest, WithoutSoundFilesItRunsSilentlyAndSaysSo) {
    const std::string dir = makeTempDir("nosounds");
    start(dir);
    std::string line = waitForStatusLine();
    EXPECT_NE(line.find("  |  BOUNCE FILE MISSING  |  HIT FILE MISSING"), std::string::npos)
        << line;
    pressKeys(xServer_, window_, "b h b h");
    // Still alive and still drawing frames: the score keeps going up.
    const std::string before = title();
    EXPECT_TRUE(waitUntil([&] { return title() != before; }, 5s));
    pressKeys(xServer_, window_, "Escape");
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 0);
}

TEST_F(GameTest, ADirectoryInPlaceOfACueCountsAsMissing) {
    const std::string dir = makeTempDir("dircue");
    std::filesystem::create_directories(dir + "/sounds/bounce.wav");
    std::filesystem::copy(soundsDir() + "/Hit_01.wav", dir + "/sounds/Hit_01.wav");
    start(dir);
    const std::string line = waitForStatusLine();
    EXPECT_NE(line.find("  |  BOUNCE FILE MISSING"), std::string::npos) << line;
    EXPECT_EQ(line.find("HIT FILE MISSING"), std::string::npos) << line;
    pressKeys(xServer_, window_, "b Escape");
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 0);
}

TEST_F(GameTest, MuteShowsInTheTitleAndGoesAgain) {
    const std::string dir = makeGameDir("mute");
    start(dir);
    waitForStatusLine();
    pressKeys(xServer_, window_, "m");
    EXPECT_TRUE(waitUntil([&] { return title().ends_with(kMutedFlag); }, 5s)) << title();
    pressKeys(xServer_, window_, "m");
    EXPECT_TRUE(waitUntil([&] { return title().find("MUTED") == std::string::npos; }, 5s))
        << title();
    pressKeys(xServer_, window_, "Escape");
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 0);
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
    const std::string dir = makeGameDir(failure.name);
    ChildProcess game = startGame(dir, failure.env);
    EXPECT_EQ(waitForExit(game, kExitTimeout), 1);
    expectOneLogLine(readFile(game.stderrPath), failure.line);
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
    // The keys wait for the device, which opens beside the game and is silent
    // until it writes. Each group of keys is typed once the one before is
    // heard (or, for one that makes no sound, a moment later), so that a cue
    // has surely reached the device before the next group acts. Then the
    // device plays on for listen of its own time, which a loaded machine may
    // stretch.
    std::vector<std::int16_t> playedSamples(const std::string& dir,
                                            const std::vector<std::string>& keyGroups,
                                            std::chrono::milliseconds listen = 400ms,
                                            const std::string& game = "") {
        const std::string output = dir + "/played.raw";
        start(dir, soundToFile(output), game);
        if (window_.empty()) {
            return {};
        }
        lastTitle_ = waitForStatusLine();
        EXPECT_TRUE(waitUntil([&] { return writtenFrames(output) > 0; }, kExitTimeout))
            << "the sound device never wrote";
        for (size_t i = 0; i < keyGroups.size(); ++i) {
            const std::size_t mark = writtenFrames(output);
            pressKeys(xServer_, window_, keyGroups[i]);
            if (i + 1 < keyGroups.size()) {
                waitForDevice(output, mark, 300ms, true);
            }
        }
        // Longer than either cue, from its first sound.
        const std::size_t mark = writtenFrames(output);
        waitForDevice(output, mark, 300ms, true);
        const std::size_t wanted = writtenFrames(output) + 44100 * listen.count() / 1000;
        waitForDevice(output, writtenFrames(output), listen, false);
        EXPECT_GE(writtenFrames(output), wanted) << "the sound device stopped";
        pressKeys(xServer_, window_, "Escape");
        EXPECT_EQ(waitForExit(game_, kExitTimeout), 0);
        // The device plays our mono cues on both channels; keep the left one.
        const std::string played = readFile(output);
        const std::vector<std::int16_t> left = channelSamples(played, 2, 0);
        EXPECT_EQ(left, channelSamples(played, 2, 1)) << "left and right differ";
        return left;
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
    std::string lastTitle_;  // the status line playedSamples waited for
};

constexpr size_t kSettle = 400;

TEST_F(SoundTest, BPlaysTheWholeBounceCue) {
    const std::vector<std::int16_t> cue = cueFileSamples("bounce.wav");
    const std::vector<std::int16_t> played = playedSamples(makeGameDir("b"), {"b"}, 300ms);
    ASSERT_GT(played.size(), 44100u / 5);
    const size_t at = findCue(played, cue, kSettle, cue.size());
    ASSERT_NE(at, std::string::npos) << "the bounce cue was not played in full";
    EXPECT_TRUE(silent(played, 0, at)) << "something played before the cue";
}

TEST_F(SoundTest, MutingCutsOffAPlayingCue) {
    const std::vector<std::int16_t> cue = cueFileSamples("Hit_01.wav");
    const std::vector<std::int16_t> played = playedSamples(makeGameDir("hm"), {"h", "m"});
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
    const std::vector<std::int16_t> played = playedSamples(makeGameDir("mh"), {"m h b"});
    ASSERT_GT(played.size(), 44100u / 5);
    EXPECT_TRUE(silent(played, 0, played.size()));
}

// Two places hold different files under the bounce cue's name, and B plays
// the one of the place tried first. The game is a copy in a tree of the
// test's own, so that the places beside it are the test's too.
struct TwoPlaces {
    const char* name;
    const char* first;  // below the tree: the working folder is work/
    const char* second;
    const char* heard;  // the cue file put in the first place; the other goes in the second
};

void PrintTo(const TwoPlaces& places, std::ostream* os) {
    *os << places.name;
}

class SoundLookupTest : public SoundTest, public testing::WithParamInterface<TwoPlaces> {};

TEST_P(SoundLookupTest, BPlaysTheFileOfThePlaceTriedFirst) {
    const TwoPlaces& places = GetParam();
    const std::string tree = makeTempDir(std::string("lookup-") + places.name);
    for (const char* dir : {"work", "bin", places.first, places.second}) {
        std::filesystem::create_directories(tree + "/" + dir);
    }
    const std::string game = tree + "/bin/quarmel-dodge";
    std::filesystem::copy_file(gamePath(), game);
    const std::string unheard =
        places.heard == std::string("bounce.wav") ? "Hit_01.wav" : "bounce.wav";
    std::filesystem::copy_file(soundsDir() + "/" + places.heard,
                               tree + "/" + places.first + "/bounce.wav");
    std::filesystem::copy_file(soundsDir() + "/" + unheard,
                               tree + "/" + places.second + "/bounce.wav");

    const std::vector<std::int16_t> played = playedSamples(tree + "/work", {"b"}, 400ms, game);
    ASSERT_GT(played.size(), 44100u / 5);
    const std::vector<std::int16_t> heard = cueFileSamples(places.heard);
    const std::vector<std::int16_t> other = cueFileSamples(unheard);
    EXPECT_NE(findCue(played, heard, kSettle, heard.size()), std::string::npos)
        << places.heard << " from " << places.first << " was not played in full";
    EXPECT_EQ(findCue(played, other, kSettle, 2 * kSettle), std::string::npos)
        << unheard << " from " << places.second << " was played";
}

INSTANTIATE_TEST_SUITE_P(Places, SoundLookupTest,
                         testing::Values(TwoPlaces{"workingFolderBeforeBesideTheGame",
                                                   "work/sounds", "bin/sounds", "bounce.wav"},
                                         TwoPlaces{"besideTheGameBeforeInstalledData", "bin/sounds",
                                                   "share/quarmel-dodge/sounds", "Hit_01.wav"}),
                         [](const testing::TestParamInfo<TwoPlaces>& info) {
                             return info.param.name;
                         });

// What may stand where the game looks for a cue, and passes for no cue.
enum class BrokenCue { Empty, Fifo, NotAWav, DataBeforeFormat, OverLarge, LinkToRandom };

struct BrokenCueCase {
    const char* name;
    BrokenCue kind;
};

void PrintTo(const BrokenCueCase& c, std::ostream* os) {
    *os << c.name;
}

void placeBrokenCue(BrokenCue kind, const std::string& at, const std::string& goodCue) {
    std::error_code ec;
    switch (kind) {
        case BrokenCue::Empty:
            std::filesystem::resize_file(at, 0, ec);
            break;
        case BrokenCue::Fifo:
            std::filesystem::remove(at, ec);
            if (mkfifo(at.c_str(), 0600) != 0) {
                ec = std::error_code(errno, std::generic_category());
            }
            break;
        case BrokenCue::NotAWav:
            std::filesystem::remove(at, ec);
            runCommand("printf 'RIFF-less text, no sound at all\\n' > '" + at + "'");
            break;
        case BrokenCue::DataBeforeFormat: {
            // Sound samples and a good format, in the wrong order: SDL refuses it.
            const WavFormat format{};
            std::filesystem::remove(at, ec);
            std::ofstream(at, std::ios::binary)
                << riff(chunk("data", squareWave(format, 4410)) + formatChunk(format));
            break;
        }
        case BrokenCue::OverLarge:
            // A playable cue padded (sparsely) past the 8 MiB bound.
            std::filesystem::copy_file(goodCue, at,
                                       std::filesystem::copy_options::overwrite_existing, ec);
            std::filesystem::resize_file(at, 8 * 1024 * 1024 + 1, ec);
            break;
        case BrokenCue::LinkToRandom:
            std::filesystem::remove(at, ec);
            std::filesystem::create_symlink("/dev/urandom", at, ec);
            break;
    }
    ASSERT_FALSE(ec) << at << ": " << ec.message();
}

// The working folder's sounds/ holds the broken kind for both cues; a copy of
// the game has its own sounds/ beside it, good or broken the same way.
class BrokenCueTest : public SoundTest, public testing::WithParamInterface<BrokenCueCase> {
   protected:
    std::string prepare(const std::string& name, bool brokenBesideTheGame) {
        const std::string dir = makeGameDir(name + "-work");
        const std::string gameDir = makeGameDir(name + "-game");
        gameCopy_ = gameDir + "/quarmel-dodge";
        std::filesystem::copy_file(gamePath(), gameCopy_);
        for (const char* cue : {"bounce.wav", "Hit_01.wav"}) {
            const std::string good = soundsDir() + "/" + cue;
            placeBrokenCue(GetParam().kind, dir + "/sounds/" + cue, good);
            if (brokenBesideTheGame) {
                placeBrokenCue(GetParam().kind, gameDir + "/sounds/" + cue, good);
            }
        }
        return dir;
    }
    std::string gameCopy_;
};

TEST_P(BrokenCueTest, InTheWorkingFolderItGivesWayToTheGoodFileBesideTheGame) {
    const std::string dir = prepare(std::string("broken-") + GetParam().name, false);
    if (HasFatalFailure()) {
        return;
    }
    const std::vector<std::int16_t> cue = cueFileSamples("bounce.wav");
    const std::vector<std::int16_t> played = playedSamples(dir, {"b"}, 300ms, gameCopy_);
    EXPECT_EQ(lastTitle_.find("MISSING"), std::string::npos) << lastTitle_;
    ASSERT_GT(played.size(), 44100u / 5);
    EXPECT_NE(findCue(played, cue, kSettle, cue.size()), std::string::npos)
        << "the bounce cue was not played in full";
}

TEST_P(BrokenCueTest, WhereNoPlaceHasAGoodFileTheTitleSaysItIsMissing) {
    const std::string dir = prepare(std::string("broken-all-") + GetParam().name, true);
    if (HasFatalFailure()) {
        return;
    }
    const std::vector<std::int16_t> played = playedSamples(dir, {"b h"}, 300ms, gameCopy_);
    EXPECT_NE(
        lastTitle_.find(std::string(kKeyHelp) + "  |  BOUNCE FILE MISSING  |  HIT FILE MISSING"),
        std::string::npos)
        << lastTitle_;
    ASSERT_GT(played.size(), 44100u / 5);
    EXPECT_TRUE(silent(played, 0, played.size()));
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, BrokenCueTest,
    testing::Values(BrokenCueCase{"empty", BrokenCue::Empty},
                    BrokenCueCase{"fifo", BrokenCue::Fifo},
                    BrokenCueCase{"notAWav", BrokenCue::NotAWav},
                    BrokenCueCase{"dataBeforeFormat", BrokenCue::DataBeforeFormat},
                    BrokenCueCase{"overLarge", BrokenCue::OverLarge},
                    BrokenCueCase{"linkToRandom", BrokenCue::LinkToRandom}),
    [](const testing::TestParamInfo<BrokenCueCase>& info) { return info.param.name; });

}  // namespace
