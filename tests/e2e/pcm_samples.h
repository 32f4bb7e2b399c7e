// SPDX-License-Identifier: MIT
// Sound as the tests read it back: 16-bit little-endian PCM, one channel of
// it at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The samples of one channel of interleaved 16-bit little-endian audio.
std::vector<std::int16_t> channelSamples(const std::string& bytes, int channels, int channel = 0);
// The samples of a cue file of the source tree ("bounce.wav"); our cues are
// mono and carry a plain 44-byte header.
std::vector<std::int16_t> cueFileSamples(const std::string& file);
