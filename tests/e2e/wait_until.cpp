// SPDX-License-Identifier: MIT
#include "wait_until.h"

#include <thread>

// Tests the predicate before the clock, so it runs at least once even with a zero timeout, then
// every 20 ms.
bool waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}
