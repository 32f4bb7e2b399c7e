// SPDX-License-Identifier: MIT
// Sound cues through the Windows sound player (WinMM), which already plays
// asynchronously, one cue per process, and keeps quiet about bad files.
// windows.h first: mmsystem.h builds on it.
#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <cwchar>
#include <utility>
#include <vector>

#include "audio/sound_backend.h"
#include "audio/sound_files_windows.h"

namespace {

// The longest full path the player opens: MAX_PATH with its terminator. A
// longer one is silence, wherever the folder was unpacked.
constexpr std::size_t kMaxPlayerPathChars = MAX_PATH - 1;

struct LookedUpCue {
    CueName name;
    CuePath path;  // full; "" when no place holds a cue
    // The file as read at start, played from memory only where the player
    // cannot open its path.
    std::vector<std::uint8_t> image;
    bool fromMemory = false;
};

struct LookedUpCues {
    bool done = false;
    LookedUpCue bounce{kBounceFile, {}, {}};
    LookedUpCue hit{kHitFile, {}, {}};
};

// The player gets the full path: a relative one it would look for beside
// the program first, and the working directory's file would lose its place.
void lookUp(LookedUpCue& cue) {
    FoundCue found = findCue(cue.name);
    const CuePath full = found.path.empty() ? CuePath{} : fullCuePath(found.path);
    cue.path = full.empty() ? found.path : full;
    cue.fromMemory = !found.path.empty() &&
                     (cue.path.size() > kMaxPlayerPathChars || !sayableInAnsiCodePage(cue.path));
    if (cue.fromMemory) {
        cue.image = std::move(found.bytes);
    }
}

// Looked up once, at start. Never torn down: the player reads an image
// asynchronously, up to the process's very end.
LookedUpCues& lookedUpCues() {
    static LookedUpCues& cues = *new LookedUpCues;
    if (!cues.done) {
        lookUp(cues.bounce);
        lookUp(cues.hit);
        cues.done = true;
    }
    return cues;
}

}  // namespace

// The player opens the device itself, at every start; only the files are
// looked up here.
void startOpeningSoundDevice() {
    lookedUpCues();
}

bool closeSoundDeviceLetsSdlQuit() {
    return true;
}

// A file found nowhere is handed on as named, and gives silence.
void playCue(CueName name) {
    LookedUpCues& cues = lookedUpCues();
    const LookedUpCue& cue = std::wcscmp(name, kHitFile) == 0 ? cues.hit : cues.bounce;
    if (cue.fromMemory) {
        PlaySoundW(reinterpret_cast<LPCWSTR>(cue.image.data()), nullptr,
                   SND_MEMORY | SND_NODEFAULT | SND_ASYNC);
        return;
    }
    PlaySoundW(cue.path.empty() ? name : cue.path.c_str(), nullptr,
               SND_FILENAME | SND_NODEFAULT | SND_ASYNC);
}

void stopSounds() {
    PlaySoundW(nullptr, nullptr, 0);
}
