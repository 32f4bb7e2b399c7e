// SPDX-License-Identifier: MIT
#include "audio/sound_files.h"

#include <SDL3/SDL.h>

namespace {

#ifdef _WIN32
constexpr const wchar_t* kInstalledDataDir = L"..\\share\\quarmel-dodge\\";

SoundFileName fromUtf8(const char* text) {
    SoundFileName wide;
    // SDL's base path is UTF-8; the sound player takes UTF-16.
    char* converted = SDL_iconv_string("UTF-16LE", "UTF-8", text, SDL_strlen(text) + 1);
    if (converted != nullptr) {
        wide = reinterpret_cast<const wchar_t*>(converted);
        SDL_free(converted);
    }
    return wide;
}
#else
constexpr const char* kInstalledDataDir = "../share/quarmel-dodge/";

SoundFileName fromUtf8(const char* text) {
    return text;
}
#endif

}  // namespace

std::vector<SoundFileName> soundFileCandidates(SoundPath name) {
    std::vector<SoundFileName> candidates{name};
    // SDL keeps the base path for the whole run; it ends with a separator.
    const char* base = SDL_GetBasePath();
    if (base != nullptr) {
        const SoundFileName dir = fromUtf8(base);
        if (!dir.empty()) {
            candidates.push_back(dir + name);
            candidates.push_back(dir + kInstalledDataDir + name);
        }
    }
    return candidates;
}

SoundFileName findSoundFile(SoundPath name, bool (*isPresent)(const SoundFileName& file)) {
    for (const SoundFileName& candidate : soundFileCandidates(name)) {
        if (isPresent(candidate)) {
            return candidate;
        }
    }
    return {};
}
