// SPDX-License-Identifier: MIT
#include "sound_recorder.h"

#include <ostream>

std::vector<SoundEvent>& recordedSounds() {
    static std::vector<SoundEvent> events;
    return events;
}

void clearSoundRecording() {
    recordedSounds().clear();
}

namespace {

// Cue names are wide on Windows; the recorded names are plain ASCII either way.
std::string narrow(CueName name) {
    std::string text;
    for (; *name != 0; ++name) {
        text += static_cast<char>(*name);
    }
    return text;
}

}  // namespace

SoundEvent played(CueName name) {
    return {SoundEvent::Play, narrow(name)};
}
SoundEvent stopped() {
    return {SoundEvent::Stop, ""};
}

void playCue(CueName name) {
    recordedSounds().push_back(played(name));
}
void stopSounds() {
    recordedSounds().push_back(stopped());
}

// Lets GoogleTest print a mismatch readably.
void PrintTo(const SoundEvent& event, std::ostream* os) {
    *os << (event.kind == SoundEvent::Play ? "play " + event.name : std::string("stop"));
}
