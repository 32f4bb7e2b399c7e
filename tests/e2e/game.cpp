// SPDX-License-Identifier: MIT
#include "game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pcm_samples.h"
#include "test_files.h"
#include "wait_until.h"

// Builds the command lines and environments the tests start the game with, and follows the game
// through the raw sound that SDL's disk driver writes to a file. The sound functions return
// NAME=value entries meant for the env of startGame. Waiting relies on the format soundToFile asks
// for: writtenFrames turns file size into frames, and waitForDevice turns a length of time into
// frames to compare with it.
std::string gamePath() {
    const char* path = std::getenv("QUARMEL_GAME");
    if (path == nullptr || *path == '\0') {
        ADD_FAILURE() << "QUARMEL_GAME names no game: run the tests through CTest";
        return "";
    }
    return path;
}

ChildProcess startGame(const std::string& workDir, const std::vector<std::string>& env) {
    return startProgram({gamePath()}, workDir, env);
}

std::vector<std::string> soundToFile(const std::string& path) {
    return {"SDL_AUDIO_DRIVER=disk", "SDL_AUDIO_DISK_OUTPUT_FILE=" + path, "SDL_AUDIO_FORMAT=S16LE",
            "SDL_AUDIO_CHANNELS=2", "SDL_AUDIO_FREQUENCY=44100"};
}

std::vector<std::string> soundToNowhere() {
    return {"SDL_AUDIO_DRIVER=disk", "SDL_AUDIO_DISK_OUTPUT_FILE=/dev/null"};
}

std::vector<std::string> noSoundServer(const std::string& dir) {
    const std::string alsaConfig = dir + "/asound.conf";
    std::ofstream{alsaConfig};
    return {"SDL_AUDIO_DRIVER=", "ALSA_CONFIG_PATH=" + alsaConfig,
            "PULSE_SERVER=unix:" + dir + "/no-pulse-server",
            "PIPEWIRE_REMOTE=" + dir + "/no-pipewire-server"};
}

std::vector<std::string> gameWithRedirections(const std::string& redirections) {
    // The path after the script becomes the shell's $0, so it needs no quoting of its own. exec
    // puts the game in the shell's place, under the same process id.
    return {"sh", "-c", "exec \"$0\" " + redirections, gamePath()};
}

std::size_t writtenFrames(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A frame is two channels of two bytes, so 4000 bytes are 1000 frames. A file that cannot be
    // measured, such as one not yet created, counts as 0.
    return error ? 0 : static_cast<std::size_t>(size / 4);
}

void waitForDevice(const std::string& path, std::size_t mark, std::chrono::milliseconds length,
                   bool untilSound) {
    constexpr auto kLongestWait = 10s;
    // 500 ms gives 500 * 44100 / 1000 = 22050 frames; multiplying first keeps the fraction of a
    // second.
    const std::size_t frames = static_cast<std::size_t>(length.count()) * 44100 / 1000;
    waitUntil(
        [&] {
            if (writtenFrames(path) >= mark + frames) {
                return true;
            }
            if (!untilSound) {
                return false;
            }
            const std::vector<std::int16_t> left = channelSamples(readFile(path), 2, 0);
            // The file may still be shorter than mark; the min keeps the start of the range inside
            // the samples.
            return std::any_of(
                left.begin() + static_cast<std::ptrdiff_t>(std::min(mark, left.size())), left.end(),
                [](std::int16_t s) { return s != 0; });
        },
        kLongestWait);
}

void expectOneLogLine(const std::string& log, const std::string& start) {
    EXPECT_EQ(log.rfind(start, 0), 0u) << log;
    EXPECT_GT(log.size(), start.size() + 1) << "no error text: " << log;
    // The first newline must be the last character. An empty log passes here, both sides being
    // npos, but fails the checks above.
    EXPECT_EQ(log.find('\n'), log.size() - 1) << "not exactly one line: " << log;
}
