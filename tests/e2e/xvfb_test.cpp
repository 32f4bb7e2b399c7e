// SPDX-License-Identifier: MIT
#include "xvfb_test.h"

#include <algorithm>
#include <utility>

#include "build_paths.h"
#include "test_files.h"

// Holds one X server, one child process and one window id for the length of a test. SetUp fills
// the server, startWithWindow then fills the process and the window, and the title and status-line
// calls read that window, so they come after it.
void XvfbTest::SetUp() {
    xServer_ = startXServer();
    ASSERT_GE(xServer_.display, 0);
}

void XvfbTest::TearDown() {
    // The client goes before its server, so it never sees the display vanish under it.
    killChild(game_);
    stopXServer(xServer_);
}

std::vector<std::string> XvfbTest::onThisDisplay(std::vector<std::string> env) const {
    env.push_back(displayVariable(xServer_));
    env.push_back("SDL_VIDEO_DRIVER=x11");
    return withDisplayPace(std::move(env));
}

std::vector<std::string> XvfbTest::withDisplayPace(std::vector<std::string> env) {
    const std::string preload = "LD_PRELOAD=";
    // Only a match at position 0 counts, so a variable that merely contains the text is passed
    // over.
    auto given = std::find_if(env.begin(), env.end(),
                              [&](const std::string& e) { return e.rfind(preload, 0) == 0; });
    if (given == env.end()) {
        env.push_back(preload + kDisplayPace);
    } else {
        // After the test's own, so that a probe of the swaps sees the pace.
        *given += std::string(":") + kDisplayPace;
    }
    return env;
}

void XvfbTest::startWithWindow(const std::vector<std::string>& argv, const std::string& dir,
                               const std::vector<std::string>& env) {
    game_ = startProgram(argv, dir, onThisDisplay(env));
    window_ = findGameWindow(xServer_, game_);
    ASSERT_FALSE(window_.empty()) << "no window; stderr: " << readFile(game_.stderrPath);
}

std::string XvfbTest::title() const {
    return windowTitle(xServer_, window_);
}

std::string XvfbTest::waitForStatusLine(std::chrono::milliseconds timeout) const {
    // The member hides the free function of the same name; without :: this would not compile.
    return ::waitForStatusLine(xServer_, window_, timeout);
}
