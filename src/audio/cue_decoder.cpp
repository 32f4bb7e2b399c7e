// SPDX-License-Identifier: MIT
#include "audio/cue_decoder.h"

#include <SDL3/SDL.h>

#include <cstring>

namespace {

// Turns WAV bytes into playback samples in three steps: a walk over the chunks, SDL's decoding,
// then conversion to kPlaybackSpec. The walk must pass before SDL is given the bytes, and the
// decoded length is then held to kMaxCueSeconds. Failure at any step gives an empty vector.
constexpr std::uint64_t kChunkHeaderBytes = 8;
constexpr std::uint64_t kFormatChunkMinBytes = 16;

std::uint64_t le16(const std::uint8_t* p) {
    return std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8;
}

// Low byte first: 44 AC 00 00 in hex gives 0xAC44, or 44100.
std::uint64_t le32(const std::uint8_t* p) {
    return le16(p) | le16(p + 2) << 16;
}

bool tagIs(const std::uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

// Reads up to byte 13 of the body, so the caller first makes sure that the chunk holds
// kFormatChunkMinBytes.
bool formatValid(const std::uint8_t* body) {
    const std::uint64_t channels = le16(body + 2);
    const std::uint64_t rate = le32(body + 4);
    const std::uint64_t blockAlign = le16(body + 12);
    return channels >= 1 && channels <= kMaxCueChannels && rate >= kMinCueRate &&
           rate <= kMaxCueRate && blockAlign != 0;
}

}  // namespace

bool wavLayoutValid(const std::uint8_t* bytes, std::size_t size) {
    // Every size is 64-bit: a 32-bit field plus an offset cannot wrap.
    const std::uint64_t fileBytes = size;
    if (fileBytes < 12 || fileBytes > kMaxCueFileBytes || !tagIs(bytes, "RIFF") ||
        !tagIs(bytes + 8, "WAVE")) {
        return false;
    }
    // The RIFF size leaves out the first 8 bytes: a 144-byte file stores 136. Bytes after this end
    // are ignored.
    const std::uint64_t riffEnd = le32(bytes + 4) + kChunkHeaderBytes;
    if (riffEnd > fileBytes || riffEnd < 12) {
        return false;
    }
    bool formatSeen = false;
    bool dataSeen = false;
    std::uint64_t at = 12;
    while (at + kChunkHeaderBytes <= riffEnd) {
        const std::uint8_t* header = bytes + at;
        const std::uint64_t body = at + kChunkHeaderBytes;
        const std::uint64_t length = le32(header + 4);
        if (body + length > riffEnd) {
            return false;
        }
        if (tagIs(header, "fmt ")) {
            if (formatSeen || length < kFormatChunkMinBytes || !formatValid(bytes + body)) {
                return false;
            }
            formatSeen = true;
        } else if (tagIs(header, "data")) {
            // The format must come before the data; an empty data chunk still counts.
            if (!formatSeen || dataSeen) {
                return false;
            }
            dataSeen = true;
        }
        // Chunks are padded to an even length; the last one may lack its pad.
        at = body + length + (length & 1);
    }
    return formatSeen && dataSeen;
}

std::vector<std::uint8_t> decodeCueBytes(const std::uint8_t* bytes, std::size_t size) {
    if (!wavLayoutValid(bytes, size)) {
        return {};
    }
    SDL_IOStream* io = SDL_IOFromConstMem(bytes, size);
    if (io == nullptr) {
        return {};
    }
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 length = 0;
    // The true makes SDL close the stream, on failure too.
    if (!SDL_LoadWAV_IO(io, true, &spec, &data, &length)) {
        return {};
    }
    // What SDL decoded, checked again: an extensible header can say more
    // than the plain fields the walk looked at.
    const std::uint64_t frameBytes = SDL_AUDIO_FRAMESIZE(spec);
    const std::uint64_t rate = spec.freq > 0 ? static_cast<std::uint64_t>(spec.freq) : 0;
    const std::uint64_t channels =
        spec.channels > 0 ? static_cast<std::uint64_t>(spec.channels) : 0;
    // The zero test comes first because the division needs it. At 44100 Hz up to 441000 whole
    // frames pass.
    if (frameBytes == 0 || rate < kMinCueRate || rate > kMaxCueRate || channels > kMaxCueChannels ||
        length / frameBytes > kMaxCueSeconds * rate) {
        SDL_free(data);
        return {};
    }
    Uint8* converted = nullptr;
    int convertedLength = 0;
    std::vector<std::uint8_t> samples;
    // Under the limits above, length stays near 246 million bytes at most (10 s, 768000 Hz, 8
    // channels, 4 bytes a sample), so it fits an int.
    if (SDL_ConvertAudioSamples(&spec, data, static_cast<int>(length), &kPlaybackSpec, &converted,
                                &convertedLength)) {
        samples.assign(converted, converted + convertedLength);
    }
    SDL_free(converted);
    SDL_free(data);
    return samples;
}
