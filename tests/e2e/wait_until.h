// SPDX-License-Identifier: MIT
// Waiting for the game, which runs at its own pace on a machine that may be
// busy: each wait polls until what it waits for holds, up to a deadline.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

using namespace std::chrono_literals;

// Polls until the predicate holds (true) or the time is up (false).
bool waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);
// Polls until two looks `gap` apart give the same value, which it returns;
// nullopt if none settles in time. What the figure's rest is read by.
std::optional<float> settledValue(const std::function<std::optional<float>()>& look,
                                  std::chrono::milliseconds gap, std::chrono::milliseconds timeout);
