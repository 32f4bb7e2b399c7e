// SPDX-License-Identifier: MIT
#include "audio/sound_files.h"

#include <SDL3/SDL.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
constexpr const wchar_t* kInstalledDataDir = L"..\\share\\quarmel-dodge\\";

CuePath fromUtf8(const char* text) {
    CuePath wide;
    // SDL's base path is UTF-8; the sound player takes UTF-16.
    char* converted = SDL_iconv_string("UTF-16LE", "UTF-8", text, SDL_strlen(text) + 1);
    if (converted != nullptr) {
        wide = reinterpret_cast<const wchar_t*>(converted);
        SDL_free(converted);
    }
    return wide;
}

bool presentAt(const CuePath& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
#else
constexpr const char* kInstalledDataDir = "../share/quarmel-dodge/";

CuePath fromUtf8(const char* text) {
    return text;
}

bool presentAt(const CuePath& path) {
    SDL_PathInfo info;
    return SDL_GetPathInfo(path.c_str(), &info) && info.type != SDL_PATHTYPE_DIRECTORY;
}
#endif

}  // namespace

std::vector<CuePath> cuePathCandidates(CueName name) {
    std::vector<CuePath> candidates{name};
    // SDL keeps the base path for the whole run; it ends with a separator.
    const char* base = SDL_GetBasePath();
    if (base != nullptr) {
        const CuePath dir = fromUtf8(base);
        if (!dir.empty()) {
            candidates.push_back(dir + name);
            candidates.push_back(dir + kInstalledDataDir + name);
        }
    }
    return candidates;
}

CuePath findCuePath(CueName name) {
    for (const CuePath& candidate : cuePathCandidates(name)) {
        if (presentAt(candidate)) {
            return candidate;
        }
    }
    return {};
}

bool soundFilePresent(CueName name) {
    return !findCuePath(name).empty();
}
