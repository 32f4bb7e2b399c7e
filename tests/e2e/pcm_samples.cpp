// SPDX-License-Identifier: MIT
#include "pcm_samples.h"

#include "test_files.h"

// Cuts raw bytes into frames and picks one channel's 16-bit samples from them; cue files go the
// same way once their header is dropped.
std::vector<std::int16_t> channelSamples(const std::string& bytes, int channels, int channel) {
    // Whole frames only: a recorder stopped mid-write leaves part of one.
    const size_t frameBytes = 2 * static_cast<size_t>(channels);
    std::vector<std::int16_t> samples;
    samples.reserve(bytes.size() / frameBytes);
    for (size_t frame = 0; frame + frameBytes <= bytes.size(); frame += frameBytes) {
        const size_t i = frame + 2 * static_cast<size_t>(channel);
        // The unsigned casts keep a set top bit from spreading: bytes FE FF give 0xFFFE, which
        // reads as -2.
        samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                    static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    }
    return samples;
}

std::vector<std::int16_t> cueFileSamples(const std::string& file) {
    // A file shorter than 44 bytes makes substr throw.
    return channelSamples(readFile(soundsDir() + "/" + file).substr(44), 1);
}
