// SPDX-License-Identifier: MIT
// The pause before each try at a new sound device once the old one is lost.
#pragma once

#include <algorithm>
#include <cstdint>

// A restarting sound server is back within a second or two, and one that
// stays away is asked ever less often, as a try starts SDL's audio anew.
constexpr std::uint32_t kFirstReopenPauseMs = 1000;
constexpr std::uint32_t kLongestReopenPauseMs = 30000;

// The pause after one more try that failed.
constexpr std::uint32_t nextReopenPauseMs(std::uint32_t pauseMs) {
    return std::min(pauseMs * 2, kLongestReopenPauseMs);
}
