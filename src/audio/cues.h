// SPDX-License-Identifier: MIT
// The two sound cues. The game asks for a cue by its file path; the platform
// back-end (WinMM on Windows, SDL audio elsewhere) plays it asynchronously,
// one cue at a time, a new one cutting off the old.
#pragma once

#ifdef _WIN32
using SoundPath = const wchar_t*;
constexpr SoundPath kBounceFile = L"sounds\\bounce.wav";
constexpr SoundPath kHitFile = L"sounds\\Hit_01.wav";
#else
using SoundPath = const char*;
constexpr SoundPath kBounceFile = "sounds/bounce.wav";
constexpr SoundPath kHitFile = "sounds/Hit_01.wav";
#endif

constexpr float kBounceCooldown = 0.08f;

// Back-end: true for an existing path that is not a directory.
bool soundFilePresent(SoundPath path);
// Back-end: starts the cue and returns at once; a bad file gives silence.
void playCue(SoundPath path);
// Back-end: cuts off whatever cue is playing.
void stopSounds();

// The bounce cue, spaced by a cool-down that runs even while muted.
void requestBounceCue(bool muted, float& bounceCooldown);

// Back-end: starts readying the player and returns at once; until it is
// ready every cue is silence, and without an audio device it stays so.
void startSoundPlayer();
// Back-end: readies the player and returns once it is ready or has failed.
void openSoundPlayer();
// Back-end: lets the player go; after this every cue is silent. False when a
// device that never finished opening had to be left as it is: SDL must then
// not be shut down under it.
bool closeSoundPlayer();
