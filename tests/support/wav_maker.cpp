// SPDX-License-Identifier: MIT
#include "wav_maker.h"

// Builds WAV images as byte strings, innermost part first: little-endian numbers go into chunk
// bodies, chunks into a RIFF wrapper, and wavFile joins a format chunk to its sample data. Sizes
// are measured from the finished strings, while the Declaring variants write the length they are
// given, unchecked, and so can make broken files. squareWave picks its encoding from the same
// WavFormat that formatChunk writes, so both must get matching formats. The two ADPCM makers lay
// out their blocks by hand, and seedWavs runs the builders for a named set.
std::string le16(std::uint32_t value) {
    return {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff)};
}

// Low half first: 44100 (0xac44) becomes 44 ac 00 00.
std::string le32(std::uint32_t value) {
    return le16(value & 0xffff) + le16(value >> 16);
}

std::string chunkDeclaring(const std::string& tag, const std::string& body,
                           std::uint32_t declared) {
    std::string out = tag + le32(declared) + body;
    // Padding follows the body's real size, not the declared one, and is never counted: a 3-byte
    // body takes 8 + 3 + 1 = 12 bytes and chunk declares 3.
    if (body.size() % 2 == 1) {
        out += '\0';
    }
    return out;
}

std::string chunk(const std::string& tag, const std::string& body) {
    return chunkDeclaring(tag, body, static_cast<std::uint32_t>(body.size()));
}

std::string riffDeclaring(const std::string& chunks, std::uint32_t declared) {
    return "RIFF" + le32(declared) + "WAVE" + chunks;
}

std::string riff(const std::string& chunks) {
    // The 4 is for "WAVE"; the 8 bytes of "RIFF" and the length itself are not counted.
    return riffDeclaring(chunks, static_cast<std::uint32_t>(4 + chunks.size()));
}

std::string riffClaimingOneByteMore(const std::string& chunks) {
    return riffDeclaring(chunks, static_cast<std::uint32_t>(4 + chunks.size() + 1));
}

std::string chunkHeaderFragment() {
    // An empty chunk is 8 bytes, so the cut takes only the last byte of its length.
    return chunk("LIST", "").substr(0, 7);
}

WavFormat wavFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                    std::uint16_t bits, std::uint16_t blockAlign, const std::string& extra) {
    WavFormat format;
    format.tag = tag;
    format.channels = channels;
    format.rate = rate;
    format.bits = bits;
    format.blockAlign = blockAlign;
    format.extra = extra;
    return format;
}

std::string formatChunk(const WavFormat& format) {
    // 16-bit stereo gives 4. Mono at 4 bits would round down to 0, so the ADPCM makers pass their
    // own block size.
    const std::uint16_t blockAlign =
        format.blockAlign != 0 ? format.blockAlign
                               : static_cast<std::uint16_t>(format.channels * format.bits / 8);
    return chunk("fmt ", le16(format.tag) + le16(format.channels) + le32(format.rate) +
                             le32(format.rate * blockAlign) + le16(blockAlign) + le16(format.bits) +
                             format.extra);
}

std::string wavFile(const WavFormat& format, const std::string& data) {
    return riff(formatChunk(format) + chunk("data", data));
}

std::string squareWave(const WavFormat& format, std::uint32_t frames) {
    std::string data;
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Four frames high, then four low: frames 0 to 3, 8 to 11 and so on are high.
        const bool high = (i / 4) % 2 == 0;
        std::string sample;
        if (format.tag == 3) {
            const float value = high ? 0.5f : -0.5f;
            std::uint32_t bits;
            static_assert(sizeof bits == sizeof value);
            __builtin_memcpy(&bits, &value, sizeof bits);
            sample = le32(bits);
        } else if (format.tag == 6 || format.tag == 7) {
            // The two codes differ only in the sign bit, so the levels mirror each other under
            // either law.
            sample = std::string(1, static_cast<char>(high ? 0x20 : 0xa0));
        } else if (format.bits == 8) {
            // PCM of 8 bits is unsigned around 128: 192 and 64 lie 64 to either side.
            sample = std::string(1, static_cast<char>(high ? 0xc0 : 0x40));
        } else {
            const std::uint32_t value = high ? 0x40000000u : 0xc0000000u;  // top bits first
            // The top bytes come last in little-endian order, so the tail is the sample: 16 bits
            // keep 00 40, which is 16384, and 24 bits keep 00 00 40.
            sample = le32(value).substr(4 - format.bits / 8);
        }
        for (int c = 0; c < format.channels; ++c) {
            data += sample;
        }
    }
    return data;
}

std::string imaAdpcmWav(std::uint32_t rate, std::uint16_t blockAlign, std::uint32_t blocks) {
    WavFormat format = wavFormat(0x11, 1, rate, 4, blockAlign, "");
    // The 4-byte block header carries one sample and each later byte two: 64 bytes give 60 * 2 + 1
    // = 121. A blockAlign below 4 would wrap around.
    const std::uint32_t samplesPerBlock = (blockAlign - 4u) * 2u + 1u;
    format.extra = le16(2) + le16(samplesPerBlock);
    std::string data;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        // Block header: first sample 0, step index 32, a reserved zero.
        data += le16(0) + std::string(1, '\x20') + std::string(1, '\0');
        for (std::uint32_t i = 4; i < blockAlign; ++i) {
            data += static_cast<char>(i % 2 == 0 ? 0x77 : 0xff);
        }
    }
    return riff(formatChunk(format) + chunk("fact", le32(blocks * samplesPerBlock)) +
                chunk("data", data));
}

std::string msAdpcmWav(std::uint32_t rate, std::uint16_t blockAlign, std::uint32_t blocks) {
    WavFormat format = wavFormat(2, 1, rate, 4, blockAlign, "");
    // Here the header takes 7 bytes and carries two samples: 64 bytes give 57 * 2 + 2 = 116.
    const std::uint32_t samplesPerBlock = (blockAlign - 7u) * 2u + 2u;
    const int coefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                    {240, 0}, {460, -208}, {392, -232}};
    // 32 bytes follow the size field: 2 for samples per block, 2 for the pair count, 7 * 4 for the
    // pairs.
    format.extra = le16(32) + le16(samplesPerBlock) + le16(7);
    for (const auto& pair : coefficients) {
        format.extra +=
            le16(static_cast<std::uint16_t>(pair[0])) + le16(static_cast<std::uint16_t>(pair[1]));
    }
    std::string data;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        // Predictor 0 picks the first coefficient pair; then come the step 64 and the two starting
        // samples, 1000 and 0.
        data += std::string(1, '\0') + le16(64) + le16(1000) + le16(0);
        for (std::uint32_t i = 7; i < blockAlign; ++i) {
            data += static_cast<char>(i % 2 == 0 ? 0x71 : 0x1f);
        }
    }
    return riff(formatChunk(format) + chunk("fact", le32(blocks * samplesPerBlock)) +
                chunk("data", data));
}

// The explicit length keeps the zero bytes; without it the string would end at the first one.
const std::string kPcmGuid("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);

std::string extensibleWav(const std::string& guid, std::uint32_t frames) {
    WavFormat format = wavFormat(0xfffe, 1, 44100, 16, 0, "");
    // 22 = 2 for the valid bits, 4 for the channel mask and 16 for the GUID, so guid must be
    // exactly 16 bytes.
    format.extra = le16(22) + le16(16) + le32(4) + guid;
    WavFormat plain = format;
    // Only the copy is retagged: the header keeps 0xfffe, and the samples are 16-bit PCM whatever
    // guid says.
    plain.tag = 1;
    return wavFile(format, squareWave(plain, frames));
}

std::vector<NamedWav> seedWavs() {
    const WavFormat pcm16 = WavFormat{};
    return {
        {"pcm16", wavFile(pcm16, squareWave(pcm16, 64))},
        {"pcm8-stereo",
         wavFile(wavFormat(1, 2, 8000, 8), squareWave(wavFormat(1, 2, 8000, 8), 64))},
        {"pcm24", wavFile(wavFormat(1, 1, 48000, 24), squareWave(wavFormat(1, 1, 48000, 24), 64))},
        {"float", wavFile(wavFormat(3, 1, 22050, 32), squareWave(wavFormat(3, 1, 22050, 32), 64))},
        {"alaw", wavFile(wavFormat(6, 1, 8000, 8), squareWave(wavFormat(6, 1, 8000, 8), 64))},
        {"mulaw", wavFile(wavFormat(7, 1, 8000, 8), squareWave(wavFormat(7, 1, 8000, 8), 64))},
        {"ima-adpcm", imaAdpcmWav(22050, 64, 2)},
        {"ms-adpcm", msAdpcmWav(22050, 64, 2)},
        {"extensible", extensibleWav(kPcmGuid, 64)},
        {"with-list", riff(formatChunk(pcm16) + chunk("LIST", "INFOISFT" + le32(3) + "us") +
                           chunk("data", squareWave(pcm16, 16)))},
        // Read through the claim, the fragment's length ends past the buffer.
        {"riff-one-past-a-fragment",
         riffClaimingOneByteMore(formatChunk(pcm16) + chunk("data", squareWave(pcm16, 16)) +
                                 chunkHeaderFragment())},
    };
}
