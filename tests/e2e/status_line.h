// SPDX-License-Identifier: MIT
// The game's status line, the window title it rebuilds every frame:
// "Quarmel Dodge  |  Score: 12  Lives: 3  Balls: 1" and the key help, then
// any flags.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "x_server.h"

inline const std::string kStatusLinePrefix = "Quarmel Dodge  |  Score: ";
inline const std::string kKeyHelp =
    "  |  A/D Move  |  M Mute  |  B TestBounce  |  H TestHit  |  R Restart  |  F11  |  ESC";
inline const std::string kMutedFlag = "  |  MUTED";
inline const std::string kGameOverFlag = "  |  GAME OVER";

// The first status line comes once the window and the first frame are up.
constexpr auto kStatusLineTimeout = std::chrono::milliseconds(15s);

// The numbers of a status line, and everything after the ball count.
struct Status {
    int score = 0;
    int lives = 0;
    int balls = 0;
    std::string rest;
};

bool isStatusLine(const std::string& title);
// nullopt unless the line has the status line's exact shape.
std::optional<Status> parseStatus(const std::string& title);
// The status line that goes with these numbers and that tail.
std::string statusLine(int score, int lives, int balls, const std::string& rest);
// The window's first status line, or its last title when none came in time.
std::string waitForStatusLine(const XServer& server, const std::string& window,
                              std::chrono::milliseconds timeout = kStatusLineTimeout);
