// SPDX-License-Identifier: MIT
#include "game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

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
    return {"sh", "-c", "exec \"$0\" " + redirections, gamePath()};
}

void expectOneLogLine(const std::string& log, const std::string& start) {
    EXPECT_EQ(log.rfind(start, 0), 0u) << log;
    EXPECT_GT(log.size(), start.size() + 1) << "no error text: " << log;
    EXPECT_EQ(log.find('\n'), log.size() - 1) << "not exactly one line: " << log;
}
