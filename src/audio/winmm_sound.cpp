// SPDX-License-Identifier: MIT
// Sound cues through the Windows sound player (WinMM), which already plays
// asynchronously, one cue per process, and keeps quiet about bad files.
// windows.h first: mmsystem.h builds on it.
#include <windows.h>

#include <mmsystem.h>

#include "audio/cues.h"
#include "audio/sound_files.h"

namespace {

bool presentAt(const SoundFileName& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

bool soundFilePresent(SoundPath path) {
    return !findSoundFile(path, presentAt).empty();
}

void startSoundPlayer() {}

void openSoundPlayer() {}

bool closeSoundPlayer() {
    return true;
}

// Looked up at every start, as the player itself opens the file at every
// start; a file found nowhere is handed on as named, and gives silence.
void playCue(SoundPath path) {
    const SoundFileName found = findSoundFile(path, presentAt);
    PlaySoundW(found.empty() ? path : found.c_str(), nullptr,
               SND_FILENAME | SND_NODEFAULT | SND_ASYNC);
}

void stopSounds() {
    PlaySoundW(nullptr, nullptr, 0);
}
