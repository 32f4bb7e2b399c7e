// SPDX-License-Identifier: MIT
// The Windows build under Wine, on an X server of the test's own. The tests
// share one Wine prefix, made by CTest and named in WINEPREFIX.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "harness.h"

constexpr auto kWineStart = 60s;  // Wine takes a few seconds to bring a program up
constexpr auto kWineExit = 30s;
// The title of the game's window, whether or not it shows the status line.
inline const std::string kGameWindowName = "^Quarmel Dodge";

// Wine's server lingers after its last program and serves the next one on the
// display it started with: each game gets a server of its own display.
void stopWineServer();

class WineTest : public XvfbTest {
   protected:
    void SetUp() override;
    void TearDown() override;

    // Starts exe under Wine in dir with env and this server's display.
    void startWine(const std::string& exe, const std::string& dir, std::vector<std::string> env);
    // The first window whose title matches the pattern, also kept in window_;
    // "" when none came in time. The program Wine starts is not the one that
    // owns the window, so it is found by its title.
    std::string findWineWindow(const std::string& pattern = kGameWindowName);
};
