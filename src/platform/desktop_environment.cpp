// SPDX-License-Identifier: MIT
// The Linux desktop: settings of the environment, or of the machine, under
// which a library the game loads would crash or waste the machine, mended
// before SDL starts. Each leaves the player's sensible settings as they are.
#include <SDL3/SDL.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>

#include "platform/desktop_environment.h"

namespace {

// Mesa's shader cache keeps an index of some 1.3 MB, made sparse and written
// through a mapping: on a file system without room for it, the first new
// page written kills the process with SIGBUS. With less than this free the
// cache is left off.
constexpr unsigned long long kShaderCacheRoom = 2ull << 20;
// More sample frames than a second of sound at the highest rate a device
// offers is no buffer any device wants; SDL sizes its buffers from it without
// a bound.
constexpr long long kMostSampleFrames = 192000;

const char* nonEmptyEnv(const char* name) {
    const char* value = SDL_getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Where Mesa puts its cache folder, as Mesa looks for it; empty where Mesa
// keeps none (a folder named empty fails its mkdir).
std::string shaderCacheFolder() {
    for (const char* name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "XDG_CACHE_HOME"}) {
        if (const char* value = SDL_getenv(name)) {
            return *value != '\0' ? std::string(value) + "/mesa_shader_cache" : "";
        }
    }
    const char* home = nonEmptyEnv("HOME");
    if (home == nullptr) {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    return home != nullptr ? std::string(home) + "/.cache/mesa_shader_cache" : "";
}

// The room on the file system the folder is, or would be made, on: that of
// its nearest folder that exists. False when none can be examined.
bool freeRoomAt(std::string path, unsigned long long& room) {
    while (!path.empty()) {
        struct statvfs fs {};
        if (statvfs(path.c_str(), &fs) == 0) {
            // Root may write into the blocks kept back for it.
            const unsigned long long blocks = geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
            room = blocks * fs.f_frsize;
            return true;
        }
        const std::string::size_type slash = path.find_last_of('/');
        path = slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
    }
    return false;
}

// A disk full of someone else's files must not crash the game; the cache
// then only goes unwritten. A cache that has the room is left to Mesa.
void keepShaderCacheOffAFullDisk() {
    if (SDL_getenv("MESA_SHADER_CACHE_DISABLE") != nullptr) {
        return;
    }
    const std::string folder = shaderCacheFolder();
    unsigned long long room = 0;
    if (!folder.empty() && freeRoomAt(folder, room) && room < kShaderCacheRoom) {
        SDL_setenv_unsafe("MESA_SHADER_CACHE_DISABLE", "true", 1);
    }
}

// An empty HOME names no folder; libraries that take it (libpulse, for its
// cookie and configuration) complain of each path they make from it, while
// without one they ask the system for the user's home.
void treatEmptyHomeAsUnset() {
    const char* home = SDL_getenv("HOME");
    if (home != nullptr && *home == '\0') {
        SDL_unsetenv_unsafe("HOME");
    }
}

void refuseAbsurdSampleFrames() {
    constexpr const char* kName = SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES;
    const char* value = SDL_getenv(kName);
    if (value == nullptr || SDL_strtoll(value, nullptr, 10) <= kMostSampleFrames) {
        return;
    }
    SDL_Log("%s=%s ignored: more than a second of sound for any device", kName, value);
    SDL_unsetenv_unsafe(kName);
}

}  // namespace

void prepareEnvironmentBeforeSdl() {
    treatEmptyHomeAsUnset();
    keepShaderCacheOffAFullDisk();
    refuseAbsurdSampleFrames();
}
