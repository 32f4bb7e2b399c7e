// SPDX-License-Identifier: MIT
// libFuzzer's entry: any bytes at all through the in-memory cue decoder.
// Built with clang and -fsanitize=fuzzer,address,undefined as
// cue_decoder_fuzzer; linked with replay_main.cpp it replays the seeds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/cue_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> samples = decodeCueBytes(data, size);
    // Whatever comes out is at most the longest cue in the playback format.
    if (samples.size() > kMaxCueSeconds * 44100 * 2) {
        __builtin_trap();
    }
    return 0;
}
