// Sound cues through the Windows sound player (WinMM), which already plays
// asynchronously, one cue per process, and keeps quiet about bad files.
// windows.h first: mmsystem.h builds on it.
#include <windows.h>

#include <mmsystem.h>

#include "audio/cues.h"

bool soundFilePresent(SoundPath path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void openSoundPlayer() {}

void closeSoundPlayer() {}

void playCue(SoundPath path) {
    PlaySoundW(path, nullptr, SND_FILENAME | SND_NODEFAULT | SND_ASYNC);
}

void stopSounds() {
    PlaySoundW(nullptr, nullptr, 0);
}
