// SPDX-License-Identifier: MIT
// Sound cues through the Windows sound player (WinMM), which already plays
// asynchronously, one cue per process, and keeps quiet about bad files.
// windows.h first: mmsystem.h builds on it.
#include <windows.h>

#include <mmsystem.h>

#include "audio/sound_backend.h"
#include "audio/sound_files.h"

// The player opens the device itself, at every start.
void startOpeningSoundDevice() {}

bool closeSoundDeviceLetsSdlQuit() {
    return true;
}

// Looked up at every start, as the player itself opens the file at every
// start; a file found nowhere is handed on as named, and gives silence.
void playCue(CueName name) {
    const CuePath found = findCuePath(name);
    PlaySoundW(found.empty() ? name : found.c_str(), nullptr,
               SND_FILENAME | SND_NODEFAULT | SND_ASYNC);
}

void stopSounds() {
    PlaySoundW(nullptr, nullptr, 0);
}
