// SPDX-License-Identifier: MIT
#include "wine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "build_paths.h"

void stopWineServer() {
    // Bounded, and said when the bound is reached: a wait without one ends
    // only at CTest's timeout, which tells nothing of the step.
    const std::string status = runCommand(
        "wineserver -k 2>/dev/null; timeout 60 wineserver -w 2>/dev/null; echo $?");
    EXPECT_NE(status, "124\n") << "the Wine server did not end within 60 s of being told to";
}

void WineTest::SetUp() {
    ASSERT_NE(std::getenv("WINEPREFIX"), nullptr) << "run through CTest, which makes the prefix";
    stopWineServer();
    XvfbTest::SetUp();
}

void WineTest::TearDown() {
    killChild(game_);
    killChild(exitWatch_);
    stopWineServer();
    XvfbTest::TearDown();
}

namespace {

// Wine's drive Z: is the Unix root.
std::string windowsPath(const std::string& path) {
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

}  // namespace

void WineTest::startWine(const std::string& exe, const std::string& dir,
                         std::vector<std::string> env) {
    env.push_back(displayVariable(xServer_));
    exe_ = exe;
    env_ = env;
    game_ = startProgram({"wine", exe}, dir, withDisplayPace(std::move(env)));
}

std::string WineTest::findWineWindow(const std::string& pattern) {
    window_ = findWindowByName(xServer_, pattern, kWineStart);
    if (!window_.empty() && exitWatch_.pid < 0) {
        const std::string dir = makeTempDir("wine-exit-watch");
        exitCodePath_ = dir + "/exit-code.txt";
        exitWatch_ = startProgram(
            {"wine", kExitWatchExe, windowsPath(exitCodePath_), exe_.substr(exe_.rfind('/') + 1)},
            dir, env_);
    }
    return window_;
}

int WineTest::waitForGameExit(std::chrono::milliseconds timeout) {
    const int wineStatus = waitForExit(game_, timeout);
    if (wineStatus < 0 || exitWatch_.pid < 0) {
        return wineStatus;
    }
    // The watch ends with the game's Windows side, before Wine's process.
    waitForExit(exitWatch_, 10s);
    const std::string code = readFile(exitCodePath_);
    if (code.empty()) {
        return wineStatus;
    }
    // A Windows code (an NTSTATUS for a crash) read as the 32 bits it is.
    const int status = static_cast<int>(std::strtoul(code.c_str(), nullptr, 10));
    if (status != wineStatus) {
        std::printf("Wine's process ended with %d, the game with %d\n", wineStatus, status);
    }
    return status;
}
