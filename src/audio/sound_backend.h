// SPDX-License-Identifier: MIT
// What a sound back-end provides: one .cpp per platform defines these four.
// The presence test of the cue files is common to all (sound_files.h).
#pragma once

#include "audio/cues.h"

// Starts the cue and returns at once. One cue plays at a time, a new one
// cutting off the old; a missing or unplayable file gives silence.
void playCue(CueName name);
// Cuts off whatever cue is playing.
void stopSounds();

// Starts opening the sound device and returns at once; until it is open
// every cue is silence, and without an audio device it stays so.
void startOpeningSoundDevice();
// Lets the device go; after this every cue is silent. True when SDL may now
// be shut down; false when a device that never finished opening had to be
// left as it is, and SDL_Quit must not run under it.
bool closeSoundDeviceLetsSdlQuit();
