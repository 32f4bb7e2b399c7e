// SPDX-License-Identifier: MIT
// The real binary under settings of the machine that would make a library
// it loads crash or waste the machine: Mesa's shader cache on a full disk,
// and a sample-frame count no device could want.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

constexpr auto kExitTimeout = 10s;
// Long enough for Mesa to compile, and its cache to write, what a frame draws.
constexpr auto kPlayed = 1500ms;
constexpr auto kPlayTimeout = 10s;

long statusFieldKb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

// The log without the two lines SDL's disk driver writes whenever it opens
// a file.
std::string withoutDiskDriverLines(const std::string& log) {
    std::istringstream lines(log);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line != "ERROR: You are using the SDL disk i/o audio driver!" &&
            line.rfind("ERROR:  Writing to file [", 0) != 0) {
            kept += line + "\n";
        }
    }
    return kept;
}

std::size_t linesIn(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The game's cache folder on a tmpfs of its own, in a mount namespace of
// the game's alone, so that nothing of it outlives the game.
struct CacheDisk {
    const char* name;
    const char* size;
    bool filled;        // the rest of the tmpfs taken by another file
    bool cacheWritten;  // Mesa's index file there once the game has drawn
};

void PrintTo(const CacheDisk& disk, std::ostream* os) {
    *os << disk.name;
}

class ShaderCacheDiskTest : public XvfbTest, public testing::WithParamInterface<CacheDisk> {};

TEST_P(ShaderCacheDiskTest, TheGamePlaysAndQuitsWithStatusZero) {
    const CacheDisk& disk = GetParam();
    const std::string dir = makeGameDir(std::string("cache-") + disk.name);
    const std::string mount = dir + "/disk";
    std::filesystem::create_directories(mount);
    // Mounting needs root, or root of a user namespace of its own.
    std::vector<std::string> argv = {"unshare", "--mount", "--propagation", "private"};
    if (geteuid() != 0) {
        argv.insert(argv.begin() + 1, {"--user", "--map-root-user"});
    }
    std::string script = "mount -t tmpfs -o size=" + std::string(disk.size) + " quarmel " + mount +
                         " && mkdir " + mount + "/cache";
    if (disk.filled) {
        script += " && { cat /dev/zero >" + mount + "/fill 2>/dev/null; true; }";
    }
    script += " && exec \"$0\"";
    argv.insert(argv.end(), {"sh", "-c", script, gamePath()});
    std::vector<std::string> env = soundToNowhere();
    env.push_back("XDG_CACHE_HOME=" + mount + "/cache");
    env.push_back("MESA_SHADER_CACHE_DIR=");
    env.push_back("MESA_SHADER_CACHE_DISABLE=");
    ASSERT_NO_FATAL_FAILURE(startWithWindow(argv, dir, env));
    const std::string before = waitForStatusLine();
    ASSERT_TRUE(isStatusLine(before)) << before;
    // The game's own view of its disk.
    const std::string seen = "/proc/" + std::to_string(game_.pid) + "/root" + mount;
    struct statvfs fs {};
    ASSERT_EQ(statvfs(seen.c_str(), &fs), 0) << seen;
    const unsigned long long freeBytes = static_cast<unsigned long long>(fs.f_bfree) * fs.f_frsize;
    std::printf("%s: %llu bytes free on the cache's disk\n", disk.name, freeBytes);
    if (disk.filled) {
        ASSERT_LT(freeBytes, 64u * 1024u) << "the disk is not full";
    }
    pressKeys(xServer_, window_, "b h");
    // Played for that long by its own score: a busy machine may not run it.
    const int playedScore = static_cast<int>(kPlayed / 100ms);
    EXPECT_TRUE(waitUntilInOwnTime(
        [&] {
            const std::optional<Status> now = parseStatus(title());
            return now && now->score >= playedScore;
        },
        kPlayTimeout, game_.pid, {xServer_.pid}))
        << "the game stopped drawing at " << title();
    EXPECT_EQ(std::filesystem::exists(seen + "/cache/mesa_shader_cache/index"), disk.cacheWritten);
    pressKeys(xServer_, window_, "Escape");
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 0) << readFile(game_.stderrPath);
    EXPECT_EQ(readFile(game_.stderrPath), "");
}

INSTANTIATE_TEST_SUITE_P(Disks, ShaderCacheDiskTest,
                         testing::Values(CacheDisk{"full", "1m", true, false},
                                         CacheDisk{"roomy", "16m", false, true}),
                         [](const testing::TestParamInfo<CacheDisk>& info) {
                             return info.param.name;
                         });

// SDL_AUDIO_DEVICE_SAMPLE_FRAMES as a player may set it, through SDL's disk
// driver: a value past a second of sound at any rate is refused with one
// line, a sensible one is SDL's to use (the disk device writes a buffer of
// that many frames at a time); the bounce is heard, and memory stays what
// the game needs.
struct SampleFrames {
    const char* name;
    const char* value;
    bool refused;
};

void PrintTo(const SampleFrames& frames, std::ostream* os) {
    *os << frames.name;
}

class SampleFramesTest : public XvfbTest, public testing::WithParamInterface<SampleFrames> {};

TEST_P(SampleFramesTest, TheBounceIsHeardInTheGamesOwnMemory) {
    // The game's peak on Mesa's software OpenGL is some 100 MB; a buffer of
    // ten million frames alone takes more than that.
    constexpr long kMostPeakKb = 200 * 1024;
    constexpr std::size_t kSensibleFrames = 2048;
    const SampleFrames& frames = GetParam();
    const std::string dir = makeGameDir(std::string("frames-") + frames.name);
    const std::string output = dir + "/played.raw";
    std::vector<std::string> env = soundToFile(output);
    env.push_back(std::string("SDL_AUDIO_DEVICE_SAMPLE_FRAMES=") + frames.value);
    ASSERT_NO_FATAL_FAILURE(startWithWindow({gamePath()}, dir, env));
    ASSERT_TRUE(isStatusLine(waitForStatusLine()));
    EXPECT_TRUE(waitUntil([&] { return writtenFrames(output) > 0; }, kExitTimeout))
        << "the sound device never wrote";
    std::vector<std::size_t> writes;
    const std::size_t mark = writtenFrames(output);
    pressKeys(xServer_, window_, "r b");
    waitForDevice(output, mark, 500ms, false);
    for (int look = 0; look < 10; ++look) {
        writes.push_back(writtenFrames(output));
        std::this_thread::sleep_for(30ms);
    }
    const long peakKb = statusFieldKb(game_.pid, "VmHWM");
    pressKeys(xServer_, window_, "Escape");
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 0);
    const std::string log = withoutDiskDriverLines(readFile(game_.stderrPath));
    std::printf("%s: peak resident %ld kB; stderr: %s\n", frames.name, peakKb, log.c_str());
    EXPECT_GT(peakKb, 0);
    EXPECT_LE(peakKb, kMostPeakKb);
    if (frames.refused) {
        EXPECT_EQ(linesIn(log), 1u) << log;
        EXPECT_TRUE(log.find(std::string("SDL_AUDIO_DEVICE_SAMPLE_FRAMES=") + frames.value +
                             " ignored") != std::string::npos)
            << log;
    } else {
        EXPECT_EQ(log, "");
        for (std::size_t written : writes) {
            EXPECT_EQ(written % kSensibleFrames, 0u) << "a write of other than the buffer's size";
        }
    }
    const std::vector<std::int16_t> cue = cueFileSamples("bounce.wav");
    const std::vector<std::int16_t> played = channelSamples(readFile(output), 2, 0);
    // Past the first few hundred samples, which pass the mixer's filter.
    EXPECT_NE(std::search(played.begin(), played.end(), cue.begin() + 400, cue.end()), played.end())
        << "the bounce was not heard";
}

INSTANTIATE_TEST_SUITE_P(Values, SampleFramesTest,
                         testing::Values(SampleFrames{"hundredMillion", "100000000", true},
                                         SampleFrames{"sensible", "2048", false}),
                         [](const testing::TestParamInfo<SampleFrames>& info) {
                             return info.param.name;
                         });

}  // namespace
