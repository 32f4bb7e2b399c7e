// SPDX-License-Identifier: MIT
// Builds WAV files byte by byte, sound or broken, for the cue decoder's tests
// and the fuzzer's seeds: no file of test data is committed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string le16(std::uint32_t value);
std::string le32(std::uint32_t value);

// One chunk: its tag, its body, and the length its header declares (the
// body's own length unless told otherwise). Odd bodies get their pad byte.
std::string chunk(const std::string& tag, const std::string& body);
std::string chunkDeclaring(const std::string& tag, const std::string& body, std::uint32_t declared);

// "RIFF" <length> "WAVE" and the chunks; the declared length likewise.
std::string riff(const std::string& chunks);
std::string riffDeclaring(const std::string& chunks, std::uint32_t declared);
// A RIFF header that claims one byte more than the chunks hold: a walk that
// trusted it would read past the end of the file.
std::string riffClaimingOneByteMore(const std::string& chunks);
// Seven bytes of an empty chunk's header, one short of a whole one.
std::string chunkHeaderFragment();

struct WavFormat {
    std::uint16_t tag = 1;  // 1 PCM, 2 MS ADPCM, 3 float, 6 a-law, 7 mu-law, 0x11 IMA ADPCM
    std::uint16_t channels = 1;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    std::uint16_t blockAlign = 0;  // 0: channels * bits / 8
    std::string extra;             // after the 16 plain bytes (cbSize onwards)
};
WavFormat wavFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                    std::uint16_t bits, std::uint16_t blockAlign = 0,
                    const std::string& extra = "");
std::string formatChunk(const WavFormat& format);

// A plain file: the format chunk, then the data.
std::string wavFile(const WavFormat& format, const std::string& data);

// A loud square wave of `frames` frames in the format's own sample encoding
// (PCM of 8, 16, 24 or 32 bits, float, a-law, mu-law).
std::string squareWave(const WavFormat& format, std::uint32_t frames);

// Encoded files SDL decodes: `blocks` blocks of the given block size, mono.
std::string imaAdpcmWav(std::uint32_t rate, std::uint16_t blockAlign, std::uint32_t blocks);
std::string msAdpcmWav(std::uint32_t rate, std::uint16_t blockAlign, std::uint32_t blocks);
// WAVE_FORMAT_EXTENSIBLE with a sub-format GUID of 16 bytes.
std::string extensibleWav(const std::string& guid, std::uint32_t frames);
extern const std::string kPcmGuid;

// Named files covering every chunk and format the decoder meets, for seeds.
struct NamedWav {
    std::string name;
    std::string bytes;
};
std::vector<NamedWav> seedWavs();
