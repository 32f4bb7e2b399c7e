// SPDX-License-Identifier: MIT
#include "wait_until.h"

#include <thread>

// Polls on the calling thread against the steady clock, which changes of the system time cannot
// shift. settledValue runs on waitUntil, its predicate being a pair of timed looks.
bool waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        // Checked only after a failed look, so the predicate runs at least once, even with a zero
        // timeout.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::optional<float> settledValue(const std::function<std::optional<float>()>& look,
                                  std::chrono::milliseconds gap, std::chrono::milliseconds timeout) {
    std::optional<float> settled;
    waitUntil(
        [&] {
            const std::optional<float> first = look();
            std::this_thread::sleep_for(gap);
            const std::optional<float> second = look();
            // An empty look never counts as settled, and equality is exact.
            if (first && second && *first == *second) {
                settled = first;
            }
            return settled.has_value();
        },
        timeout);
    return settled;
}
