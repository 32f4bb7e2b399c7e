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

// Paths are wide on Windows; the recorded names are plain ASCII either way.
std::string narrow(SoundPath path) {
    std::string text;
    for (; *path != 0; ++path) {
        text += static_cast<char>(*path);
    }
    return text;
}

}  // namespace

SoundEvent played(SoundPath path) {
    return {SoundEvent::Play, narrow(path)};
}
SoundEvent stopped() {
    return {SoundEvent::Stop, ""};
}

void playCue(SoundPath path) {
    recordedSounds().push_back(played(path));
}
void stopSounds() {
    recordedSounds().push_back(stopped());
}

// Lets GoogleTest print a mismatch readably.
void PrintTo(const SoundEvent& event, std::ostream* os) {
    *os << (event.kind == SoundEvent::Play ? "play " + event.path : std::string("stop"));
}
