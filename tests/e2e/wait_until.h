// SPDX-License-Identifier: MIT
// Waiting for the game, which runs at its own pace on a machine that may be
// busy: each wait polls until what it waits for holds, up to a deadline.
#pragma once

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

// Polls until the predicate holds (true) or the time is up (false).
bool waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);
