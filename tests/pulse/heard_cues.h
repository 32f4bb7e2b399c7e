// SPDX-License-Identifier: MIT
// What a recording holds, told in cues: each stretch of sound is matched,
// sample for sample, against the cue files, wherever in the recording and
// wherever in the cue it begins, so that the server's latency and a lost
// first period do not matter, while any changed sample does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CueFile {
    std::string name;  // "bounce", "hit"
    std::vector<std::int16_t> samples;
};

// The samples of one of our cue files (16-bit mono PCM at 44.1 kHz); adds a
// failure if the file is anything else.
std::vector<std::int16_t> wavSamples(const std::string& path);

// bounce.wav and Hit_01.wav of the source tree.
std::vector<CueFile> ourCues();

struct HeardCue {
    int cue = -1;          // index into the cue list; -1: sound that is no cue
    std::size_t at = 0;    // first recorded sample of the stretch
    std::size_t end = 0;   // one past its last recorded sample
    std::size_t from = 0;  // first cue sample heard
    std::size_t to = 0;    // one past the last cue sample heard
    // Where the player's stream ran dry (a late writer on a busy machine),
    // the server plays silence and then skips what came late: the cue
    // samples lost so, and how many such dropouts were joined over.
    std::size_t lost = 0;
    int dropouts = 0;
    // The time, in samples, the machine kept the sound waiting to run over
    // those dropouts: what it may have taken.
    std::size_t waited = 0;
    int peak = 0;
};

// The stretches of sound in recorded[begin, end), in order. Silence between
// them is skipped; a stretch ends at the first sample that differs from its
// cue, where the next one (a cut-off, or silence) begins.
std::vector<HeardCue> heardCues(const std::vector<std::int16_t>& recorded,
                                const std::vector<CueFile>& cues, std::size_t begin = 0,
                                std::size_t end = SIZE_MAX);

// The time, in samples, a busy machine kept the sound waiting to run while
// the recording went from one sample to another.
using MachineWaits = std::function<std::size_t(std::size_t from, std::size_t to)>;

// Joins stretches of one cue that a dropout split: a silence of up to half a
// second, then the same cue further on, with at most maxSkip cue samples
// missing; each longer by the time the machine kept the sound waiting over
// the silence.
std::vector<HeardCue> joinDropouts(const std::vector<HeardCue>& heard, std::size_t maxSkip,
                                   const MachineWaits& machineWaits = {});

// The cue samples between the cue's first sound and the stretch's start.
std::size_t lostAtStart(const HeardCue& heard, const std::vector<CueFile>& cues);
// The cue samples between the stretch's end and the cue's last sound.
std::size_t lostAtEnd(const HeardCue& heard, const std::vector<CueFile>& cues);
// True when the stretch goes on to its cue's last sound, i.e. was not cut off.
bool reachesItsEnd(const HeardCue& heard, const std::vector<CueFile>& cues);

// One line per stretch: cue, position, cue samples heard, dropouts, peak.
std::string describe(const std::vector<HeardCue>& heard, const std::vector<CueFile>& cues);
