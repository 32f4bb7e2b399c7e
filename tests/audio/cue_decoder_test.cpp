// SPDX-License-Identifier: MIT
// The in-memory cue decoder against a table of cue files, sound and broken,
// made by our own generator. SDL's allocations are counted through its memory
// hooks, so a file that makes SDL allocate far more than its own size fails
// even on a machine with memory to spare.
#include "audio/cue_decoder.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "own_time.h"
#include "wav_maker.h"

namespace {

// Every SDL block carries its size in front, so a free knows what it gives back.
constexpr std::size_t kHeader = 16;
// Sum of the sizes SDL asked for in blocks not yet freed; the headers are left out.
std::size_t liveBytes = 0;
// Highest value of liveBytes since the test last set it back. It only rises in between, so a
// short-lived block counts even when it is gone before the decoder returns.
std::size_t peakBytes = 0;

// A request for 100 bytes takes 116 from malloc, adds 100 to the count and returns the address 16
// bytes in. The header is 16 bytes, though a size needs fewer, so that malloc's usual 16-byte
// alignment holds for what SDL gets.
void* countedMalloc(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    // A failed request leaves both counts as they were.
    if (block == nullptr) {
        return nullptr;
    }
    *reinterpret_cast<std::size_t*>(block) = size;
    liveBytes += size;
    peakBytes = std::max(peakBytes, liveBytes);
    return block + kHeader;
}
// Steps back over the header to the address malloc gave, which is the one std::free must get. Null
// is ignored, as free does.
void countedFree(void* memory) {
    if (memory != nullptr) {
        auto* block = static_cast<unsigned char*>(memory) - kHeader;
        liveBytes -= *reinterpret_cast<std::size_t*>(block);
        std::free(block);
    }
}
void* countedCalloc(std::size_t count, std::size_t size) {
    // The product could wrap to a small block that the caller believes is large. Testing size for
    // zero first keeps the division valid.
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    void* memory = countedMalloc(count * size);
    if (memory != nullptr) {
        // malloc's bytes are unspecified, while a calloc caller relies on zeros.
        std::memset(memory, 0, count * size);
    }
    return memory;
}
// Moves the block every time, so that old and new are both live during the copy: growing 100 bytes
// to 200 raises the peak by 200 over the start and ends 100 above it. Null memory makes it a plain
// allocation; on failure the old block stays valid and counted, as realloc promises.
void* countedRealloc(void* memory, std::size_t size) {
    void* fresh = countedMalloc(size);
    if (fresh != nullptr && memory != nullptr) {
        const std::size_t old =
            *reinterpret_cast<std::size_t*>(static_cast<unsigned char*>(memory) - kHeader);
        // Growing copies the old bytes only, shrinking only as many as the new block holds.
        std::memcpy(fresh, memory, std::min(old, size));
        countedFree(memory);
    }
    return fresh;
}

// Plays wants at least one sample that is not zero; Silent wants no samples at all, so a buffer of
// zeros meets neither.
enum class Expect { Plays, Silent };

struct Case {
    const char* name;
    // A string with its own length, since the files hold zero bytes; the tests pass size() along
    // with data().
    std::string bytes;
    Expect expect;
};

const WavFormat kPcm16 = WavFormat{};

std::string pcm(std::uint16_t channels, std::uint32_t rate, std::uint32_t frames,
                std::uint16_t bits = 16) {
    const WavFormat format = wavFormat(1, channels, rate, bits);
    return wavFile(format, squareWave(format, frames));
}

// With 64 frames the cue is far shorter than the length limit at the high rates, so the rate alone
// decides. At 1 Hz they would last 64 s, which is why that case makes its own 8 frames.
std::string withRate(std::uint32_t rate) {
    return pcm(1, rate, 64);
}

// A playable cue padded with a chunk of filler to exactly `size` bytes.
std::string paddedTo(std::uint64_t size) {
    const std::string cue = formatChunk(kPcm16) + chunk("data", squareWave(kPcm16, 441));
    // Takes off the 12 bytes of RIFF header and the 8 of the filler's chunk header. The arithmetic
    // is unsigned: size must be at least 20 bytes more than the cue, or the filler's length wraps.
    const std::uint64_t filler = size - 12 - cue.size() - 8;
    return riff(cue + chunk("JUNK", std::string(filler, '\0')));
}

// Limits are tried from both sides where possible: 8 and 9 channels, 768000 and 768001 Hz, 80000
// and 80001 frames at 8 kHz. A change to a decoder limit needs its pair moved as well.
std::vector<Case> cases() {
    // The RIFF header takes 12 bytes and the format chunk 24, so a cut at 20 leaves the chunk's
    // header without its body, and one at 36 ends just before the data chunk.
    const std::string good = pcm(1, 44100, 441);
    // Includes its 8-byte chunk header; the case that declares a false format size drops it with
    // substr(8) and writes another.
    const std::string fmt = formatChunk(kPcm16);
    const std::string samples = squareWave(kPcm16, 441);
    std::string unknownGuid = kPcmGuid;
    // One changed byte leaves the rest of the extensible file valid, so only the GUID can be the
    // reason for silence.
    unknownGuid[0] = '\x5a';
    WavFormat mp3 = wavFormat(0x55, 1, 44100, 0, 1, le16(12) + std::string(12, '\0'));
    WavFormat float32 = wavFormat(3, 1, 44100, 32);
    WavFormat pcm24 = wavFormat(1, 2, 48000, 24);
    WavFormat alaw = wavFormat(6, 1, 8000, 8);
    WavFormat mulaw = wavFormat(7, 1, 8000, 8);
    return {
        {"a plain cue", good, Expect::Plays},
        {"empty", "", Expect::Silent},
        {"RIFF and nothing else", "RIFF", Expect::Silent},
        {"header cut off in the format chunk", good.substr(0, 20), Expect::Silent},
        {"header cut off before the data chunk", good.substr(0, 36), Expect::Silent},
        {"no data chunk", riff(fmt), Expect::Silent},
        {"data before the format", riff(chunk("data", samples) + fmt), Expect::Silent},
        {"the data chunk claims 0xFFFFFFF0 bytes",
         riffDeclaring(fmt + chunkDeclaring("data", samples, 0xFFFFFFF0u), 0xFFFFFFF0u),
         Expect::Silent},
        {"the data chunk claims one byte more than there is",
         riff(fmt +
              chunkDeclaring("data", samples, static_cast<std::uint32_t>(samples.size() + 1))),
         Expect::Silent},
        {"the RIFF chunk claims one byte more than the file",
         riffClaimingOneByteMore(fmt + chunk("data", samples)), Expect::Silent},
        {"the RIFF chunk claims one byte more, and 7 bytes of a chunk header end the file",
         riffClaimingOneByteMore(fmt + chunk("data", samples) + chunkHeaderFragment()),
         Expect::Silent},
        {"the RIFF chunk claims more than the file",
         riffDeclaring(fmt + chunk("data", samples), 0xFFFFFFFFu), Expect::Silent},
        {"the format chunk claims more than the file",
         riff(chunkDeclaring("fmt ", fmt.substr(8), 0x7FFFFFFFu) + chunk("data", samples)),
         Expect::Silent},
        {"an unknown chunk claims more than the file",
         riff(fmt + chunk("data", samples) + chunkDeclaring("LIST", "", 0x10000u)), Expect::Silent},
        {"zero channels", wavFile(wavFormat(1, 0, 44100, 16, 2), samples), Expect::Silent},
        {"255 channels",
         wavFile(wavFormat(1, 255, 44100, 16), squareWave(wavFormat(1, 255, 44100, 16), 4)),
         Expect::Silent},
        {"9 channels", pcm(9, 44100, 64), Expect::Silent},
        {"8 channels", pcm(8, 44100, 64), Expect::Plays},
        {"rate 0", withRate(0), Expect::Silent},
        {"rate 1 Hz", pcm(1, 1, 8), Expect::Plays},
        {"rate 384 kHz", withRate(384000), Expect::Plays},
        {"rate 768 kHz", withRate(768000), Expect::Plays},
        {"rate 768001 Hz", withRate(768001), Expect::Silent},
        {"rate 429496730 Hz", withRate(429496730u), Expect::Silent},
        {"rate 2^31 - 1", withRate(2147483647u), Expect::Silent},
        {"rate 2^31", withRate(2147483648u), Expect::Silent},
        {"rate 2^32 - 1", withRate(4294967295u), Expect::Silent},
        {"32-bit float", wavFile(float32, squareWave(float32, 441)), Expect::Plays},
        {"24-bit stereo", wavFile(pcm24, squareWave(pcm24, 480)), Expect::Plays},
        {"8-bit", pcm(1, 8000, 400, 8), Expect::Plays},
        {"a-law", wavFile(alaw, squareWave(alaw, 400)), Expect::Plays},
        {"mu-law", wavFile(mulaw, squareWave(mulaw, 400)), Expect::Plays},
        {"IMA ADPCM", imaAdpcmWav(22050, 256, 4), Expect::Plays},
        {"MS ADPCM", msAdpcmWav(22050, 256, 4), Expect::Plays},
        {"extensible PCM", extensibleWav(kPcmGuid, 441), Expect::Plays},
        {"extensible with an unknown GUID", extensibleWav(unknownGuid, 441), Expect::Silent},
        {"an MP3 format tag", wavFile(mp3, std::string(417, '\x55')), Expect::Silent},
        {"10 s at 8 kHz: as long as a cue may be", pcm(1, 8000, 80000, 8), Expect::Plays},
        {"10 s and one frame", pcm(1, 8000, 80001, 8), Expect::Silent},
        {"a minute at 1 Hz in 24 bytes", pcm(1, 1, 60, 8), Expect::Silent},
        {"ADPCM that decodes to a minute", imaAdpcmWav(8000, 2048, 120), Expect::Silent},
        {"exactly the size cap", paddedTo(kMaxCueFileBytes), Expect::Plays},
        {"one byte over the size cap", paddedTo(kMaxCueFileBytes + 1), Expect::Silent},
        {"garbage after RIFF/WAVE", riff(std::string(64, '\xee')), Expect::Silent},
        // RIFF pads an odd chunk to an even size, and the next one starts
        // after the pad.
        {"odd-sized metadata before the sound",
         riff(fmt + chunk("LIST", "INFO" + std::string(5, 'q')) + chunk("data", samples)),
         Expect::Plays},
    };
}

// Looks at two bytes at a time, one 16-bit sample; either byte being nonzero is enough, so byte
// order does not matter. Empty input gives false, and an odd last byte is not looked at.
bool sounds(const std::vector<std::uint8_t>& samples) {
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        if (samples[i] != 0 || samples[i + 1] != 0) {
            return true;
        }
    }
    return false;
}

TEST(CueDecoder, EveryFileGivesItsCueOrSilenceWithinBoundedMemory) {
    // The longest cue, converted, and the converter's own buffers.
    constexpr std::size_t kDecodedBound = kMaxCueSeconds * 44100 * 2 * 4;
    const std::vector<Case> table = cases();
    // A first pass lets SDL make its one-time buffers (hints, error text).
    for (const Case& c : table) {
        // The result is dropped. Without this pass, buffers that SDL keeps for good would count as
        // left behind by the first file that needed them.
        decodeCueBytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    }
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        const std::size_t before = liveBytes;
        // Starts the peak from what is live now, so that an earlier file's peak does not carry
        // over and the subtraction below cannot go under zero.
        peakBytes = liveBytes;
        OwnTimeWatch watch = watchOwnTime(getpid(), {});
        const std::vector<std::uint8_t> samples = decodeCueBytes(bytes, c.bytes.size());
        // Decoding happens once, off the frame path, but must still be quick,
        // in its own time: a busy machine may keep it waiting to run.
        EXPECT_LT(lookAgain(watch).own, std::chrono::milliseconds(500));
        // The samples are still held here, but a std::vector allocates outside SDL's hooks, so
        // they do not count.
        EXPECT_EQ(liveBytes, before) << "SDL memory left behind";
        const std::size_t peak = peakBytes - before;
        // The allowance grows with the real file, not with the sizes it declares: a file of under
        // a kilobyte that claims nearly 4 GB gets little more than the fixed part.
        EXPECT_LE(peak, 6 * c.bytes.size() + kDecodedBound)
            << peak << " bytes for a file of " << c.bytes.size();
        if (c.expect == Expect::Plays) {
            EXPECT_TRUE(sounds(samples)) << samples.size() << " bytes decoded";
            // Two bytes for each of 44100 samples a second, for the longest cue allowed.
            EXPECT_LE(samples.size(), kMaxCueSeconds * 44100 * 2);
        } else {
            EXPECT_TRUE(samples.empty()) << samples.size() << " bytes decoded";
        }
    }
}

// Calls the layout check directly, because in the table above a file refused by SDL itself would
// look just like one refused by the check.
TEST(CueDecoder, TheWalkAloneRefusesWhatSdlWouldOverAllocate) {
    const std::string fmt = formatChunk(kPcm16);
    const std::string huge = riffDeclaring(
        fmt + chunkDeclaring("data", std::string(8000, '\x10'), 0xFFFFFFF0u), 0xFFFFFFF0u);
    EXPECT_FALSE(wavLayoutValid(reinterpret_cast<const std::uint8_t*>(huge.data()), huge.size()));
    const std::string good = pcm(1, 44100, 441);
    EXPECT_TRUE(wavLayoutValid(reinterpret_cast<const std::uint8_t*>(good.data()), good.size()));
    // A missing pad byte on the last chunk is still a whole file.
    const std::string odd =
        riffDeclaring(fmt + chunk("data", std::string(441, '\x10')), 4 + 24 + 8 + 441)
            .substr(0, 12 + 24 + 8 + 441);
    // The file is 12 + 24 + 8 + 441 = 485 bytes and its RIFF size 477, the same less the first 8,
    // so the declared sizes agree with the bytes present and only the pad after the odd 441 is
    // absent.
    EXPECT_TRUE(wavLayoutValid(reinterpret_cast<const std::uint8_t*>(odd.data()), odd.size()));
}

}  // namespace

// The test brings its own main because the memory hooks must be in place before any test runs.
int main(int argc, char** argv) {
    // Before SDL allocates anything, or a free would meet a block it never counted.
    SDL_SetMemoryFunctions(countedMalloc, countedCalloc, countedRealloc, countedFree);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
