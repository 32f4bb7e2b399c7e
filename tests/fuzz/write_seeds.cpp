// SPDX-License-Identifier: MIT
// Writes the fuzzer's seed corpus, made by our WAV generator, into a folder.
#include <cstdio>
#include <fstream>
#include <string>

#include "wav_maker.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (const NamedWav& seed : seedWavs()) {
        std::ofstream out(std::string(argv[1]) + "/" + seed.name + ".wav", std::ios::binary);
        out << seed.bytes;
    }
    return 0;
}
