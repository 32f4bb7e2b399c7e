// SPDX-License-Identifier: MIT
// A sound back-end for tests: remembers every start and stop, plays nothing.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "audio/sound_backend.h"

struct SoundEvent {
    enum Kind { Play, Stop } kind;
    std::string name;  // the cue; empty for a stop
    bool operator==(const SoundEvent&) const = default;
};

std::vector<SoundEvent>& recordedSounds();
void clearSoundRecording();
SoundEvent played(CueName name);
SoundEvent stopped();
void PrintTo(const SoundEvent& event, std::ostream* os);
