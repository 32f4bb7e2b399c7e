// SPDX-License-Identifier: MIT
// Lines that every build of these tests must print alike, to the bit: the
// Windows build's run under Wine is compared with the native one line by line.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

inline std::uint32_t bitsOf(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

inline void reportBits(const std::string& what, std::initializer_list<float> values) {
    std::string line = "bits " + what + ":";
    char word[12];
    for (const float value : values) {
        std::snprintf(word, sizeof word, " %08x", static_cast<unsigned>(bitsOf(value)));
        line += word;
    }
    std::printf("%s\n", line.c_str());
}

// FNV-1a, enough to fold a whole game state into one line.
struct BitsDigest {
    std::uint64_t hash = 14695981039346656037ull;
    void add(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            hash = (hash ^ ((value >> (8 * i)) & 0xffu)) * 1099511628211ull;
        }
    }
    void add(float value) { add(static_cast<std::uint64_t>(bitsOf(value))); }
};
