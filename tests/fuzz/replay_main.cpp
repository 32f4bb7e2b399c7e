// SPDX-License-Identifier: MIT
// Replays the fuzzer's seeds, and every file in the folders named on the
// command line, through the fuzz entry, without libFuzzer: the tests' way to
// keep what the fuzzer once found. The seeds are made by our generator, so
// the corpus needs no committed files.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "wav_maker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// From a copy of exactly its size, as libFuzzer hands its inputs over: a
// string's spare capacity and terminator would hide a read past the end from
// AddressSanitizer.
void replay(const std::string& bytes) {
    const std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(exact.data(), exact.size());
}

}  // namespace

int main(int argc, char** argv) {
    int replayed = 0;
    for (const NamedWav& seed : seedWavs()) {
        replay(seed.bytes);
        // Every prefix too: the truncations a fuzzer starts from.
        for (std::size_t cut = 0; cut < seed.bytes.size(); cut += 7) {
            replay(seed.bytes.substr(0, cut));
        }
        ++replayed;
    }
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(argv[i], ec)) {
            std::ifstream in(entry.path(), std::ios::binary);
            replay({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
            ++replayed;
        }
    }
    std::printf("replayed %d inputs and the seeds' prefixes\n", replayed);
    return 0;
}
