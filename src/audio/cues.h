// SPDX-License-Identifier: MIT
// The two sound cues and the rule that spaces bounce cues. The game asks for
// a cue by its name; the sound back-end (sound_backend.h) plays it.
#pragma once

// A cue's file, relative to the working directory: wide on Windows, whose
// sound player takes UTF-16 paths.
#ifdef _WIN32
using CueName = const wchar_t*;
constexpr CueName kBounceFile = L"sounds\\bounce.wav";
constexpr CueName kHitFile = L"sounds\\Hit_01.wav";
#else
using CueName = const char*;
constexpr CueName kBounceFile = "sounds/bounce.wav";
constexpr CueName kHitFile = "sounds/Hit_01.wav";
#endif

constexpr float kBounceCooldown = 0.08f;

// The bounce cue, spaced by a cool-down that runs even while muted.
void requestBounceCue(bool muted, float& bounceCooldown);
