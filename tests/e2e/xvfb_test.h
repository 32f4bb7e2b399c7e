// SPDX-License-Identifier: MIT
// The fixture of a test that runs a program on an X server of its own: the
// server is up before the test, and after it, whatever happened, the program
// is killed and the server stopped.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"
#include "status_line.h"
#include "x_server.h"

class XvfbTest : public testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;

    // env, and what puts an SDL program of this machine on the server: the
    // display, SDL's X11 driver, and withDisplayPace.
    std::vector<std::string> onThisDisplay(std::vector<std::string> env) const;
    // env with the game's swaps paced as a 60 Hz display's (display_pace.c).
    static std::vector<std::string> withDisplayPace(std::vector<std::string> env);
    // Starts argv in dir with onThisDisplay(env) and waits for the game's
    // window, which window_ then holds; a fatal failure, with the program's
    // stderr, when none comes.
    void startWithWindow(const std::vector<std::string>& argv, const std::string& dir,
                         const std::vector<std::string>& env);
    std::string title() const;
    // The window's first status line, or its last title when none came.
    std::string waitForStatusLine(std::chrono::milliseconds timeout = kStatusLineTimeout) const;

    XServer xServer_;
    ChildProcess game_;
    std::string window_;
};
