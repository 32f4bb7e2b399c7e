// SPDX-License-Identifier: MIT
// A cue file's bytes, already in memory, to samples the player can queue.
// Needs no audio device, so the tests and the fuzzer call it directly.
#pragma once

#include <SDL3/SDL_audio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Anything bigger or longer is not a cue: refusing it keeps a stray file from
// filling memory, and every start a quick copy.
constexpr std::uint64_t kMaxCueFileBytes = std::uint64_t{8} * 1024 * 1024;
constexpr std::uint64_t kMaxCueSeconds = 10;
// Rates outside this range are no sound anyone made for a game; inside it
// SDL's converter stays within its arithmetic.
constexpr std::uint32_t kMinCueRate = 1;
constexpr std::uint32_t kMaxCueRate = 768000;
// SDL's converter handles up to 8 channels (7.1).
constexpr std::uint32_t kMaxCueChannels = 8;

constexpr SDL_AudioSpec kPlaybackSpec{SDL_AUDIO_S16, 1, 44100};

// True when the bytes are a RIFF/WAVE file whose chunks all lie inside it,
// with one format chunk of a sane rate and channel count and a data chunk.
// Nothing but this walk sees a size before SDL does, so every size SDL reads
// later is bounded by the file's own length.
bool wavLayoutValid(const std::uint8_t* bytes, std::size_t size);

// The cue in kPlaybackSpec, or empty when the bytes are no cue we play.
std::vector<std::uint8_t> decodeCueBytes(const std::uint8_t* bytes, std::size_t size);
