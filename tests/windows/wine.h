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
// A test under Wine ends by itself this long after its start, whatever Wine
// stalls on (a Wine session waits minutes for its own boot), well inside
// CTest's TIMEOUT: each wait below takes at most what is left of it, and a
// clean-up step still kWineCleanUp, and says which step it was on.
constexpr auto kWineTestLimit = 100s;
constexpr auto kWineCleanUp = 10s;
// The title of the game's window, whether or not it shows the status line.
inline const std::string kGameWindowName = "^Quarmel Dodge";

// Wine's server lingers after its last program and serves the next one on the
// display it started with: each game gets a server of its own display. Its
// end is waited for up to `bound`.
void stopWineServer(std::chrono::milliseconds bound);
// Whole seconds for timeout(1), at least one: "timeout 0" waits for ever.
std::string shellSeconds(std::chrono::milliseconds wait);

class WineTest : public XvfbTest {
   protected:
    void SetUp() override;
    void TearDown() override;

    // What is left of kWineTestLimit, at most bound and at least floor.
    std::chrono::milliseconds timeLeft(std::chrono::milliseconds bound,
                                       std::chrono::milliseconds floor = 0ms) const;

    // Starts exe under Wine in dir with env and this server's display.
    void startWine(const std::string& exe, const std::string& dir, std::vector<std::string> env);
    // The game's own exit code, as Windows gives it to a program that waits
    // for it, once Wine's process has ended; else as waitForExit (-1 when it
    // had not exited in time). Wine's server kills a process whose Unix side
    // lingers after its Windows side has ended, as on a busy machine, so
    // Wine's exit status can say SIGKILL for a game that ended with 0.
    int waitForGameExit(std::chrono::milliseconds timeout = kWineExit);
    // The first window whose title matches the pattern, also kept in window_;
    // "" when none came in time. The program Wine starts is not the one that
    // owns the window, so it is found by its title. From then on the game's
    // exit code is watched for.
    std::string findWineWindow(const std::string& pattern = kGameWindowName);

   private:
    std::chrono::steady_clock::time_point start_;
    std::string exe_;
    std::vector<std::string> env_;
    ChildProcess exitWatch_;
    std::string exitCodePath_;
};
