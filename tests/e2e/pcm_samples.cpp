// SPDX-License-Identifier: MIT
#include "pcm_samples.h"

#include "test_files.h"

std::vector<std::int16_t> channelSamples(const std::string& bytes, int channels, int channel) {
    std::vector<std::int16_t> samples;
    samples.reserve(bytes.size() / (2 * static_cast<size_t>(channels)));
    for (size_t i = 2 * static_cast<size_t>(channel); i + 1 < bytes.size();
         i += 2 * static_cast<size_t>(channels)) {
        samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                    static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    }
    return samples;
}

std::vector<std::int16_t> cueFileSamples(const std::string& file) {
    return channelSamples(readFile(soundsDir() + "/" + file).substr(44), 1);
}
