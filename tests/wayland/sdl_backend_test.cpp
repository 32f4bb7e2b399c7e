// SPDX-License-Identifier: MIT
// The SDL3 the game is built with carries every back-end of today's Linux
// desktops, so that it runs natively under Wayland and PipeWire as well as
// under X11 and PulseAudio, and on bare ALSA. Which one runs is SDL's choice
// at start-up; this only asks what is compiled in.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> videoDrivers() {
    std::vector<std::string> names;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        names.emplace_back(SDL_GetVideoDriver(i));
    }
    return names;
}

std::vector<std::string> audioDrivers() {
    std::vector<std::string> names;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        names.emplace_back(SDL_GetAudioDriver(i));
    }
    return names;
}

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += " " + name;
    }
    return text;
}

TEST(SdlBackendTest, VideoHasWaylandAndX11) {
    const std::vector<std::string> names = videoDrivers();
    for (const char* wanted : {"wayland", "x11"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end())
            << wanted << " is missing; compiled in:" << listed(names);
    }
}

TEST(SdlBackendTest, AudioHasPipeWirePulseAudioAndAlsa) {
    const std::vector<std::string> names = audioDrivers();
    for (const char* wanted : {"pipewire", "pulseaudio", "alsa"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end())
            << wanted << " is missing; compiled in:" << listed(names);
    }
}

}  // namespace
