// SPDX-License-Identifier: MIT
#include "wine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "build_paths.h"

std::string shellSeconds(std::chrono::milliseconds wait) {
    return std::to_string(std::max<long long>(1, (wait.count() + 999) / 1000));
}

void stopWineServer(std::chrono::milliseconds bound) {
    // Bounded, and said when the bound is reached: a wait without one ends
    // only at CTest's timeout, which tells nothing of the step.
    const std::string seconds = shellSeconds(bound);
    const std::string status =
        runCommand("timeout " + seconds + " wineserver -k 2>/dev/null; timeout " + seconds +
                   " wineserver -w 2>/dev/null; echo $?");
    EXPECT_NE(status, "124\n") << "the Wine server did not end within " << seconds
                               << " s of being told to";
}

void WineTest::SetUp() {
    start_ = std::chrono::steady_clock::now();
    ASSERT_NE(std::getenv("WINEPREFIX"), nullptr) << "run through CTest, which makes the prefix";
    stopWineServer(timeLeft(60s));
    XvfbTest::SetUp();
}

void WineTest::TearDown() {
    killChild(game_);
    killChild(exitWatch_);
    stopWineServer(timeLeft(60s, kWineCleanUp));
    XvfbTest::TearDown();
}

std::chrono::milliseconds WineTest::timeLeft(std::chrono::milliseconds bound,
                                             std::chrono::milliseconds floor) const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        start_ + kWineTestLimit - std::chrono::steady_clock::now());
    return std::max(std::min(bound, left), floor);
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
    // Both are kept for the watch, which needs the program's name and the same display; env is
    // copied before it is moved from.
    exe_ = exe;
    env_ = env;
    game_ = startProgram({"wine", exe}, dir, withDisplayPace(std::move(env)));
}

std::string WineTest::findWineWindow(const std::string& pattern) {
    window_ = findWindowByName(xServer_, pattern, timeLeft(kWineStart));
    if (window_.empty()) {
        // Where Wine stood, for a start that stalls now and then on a busy
        // machine before any window of the program is made.
        std::printf("no window named %s in time; Wine's processes:\n%s", pattern.c_str(),
                    runCommand("ps -eo pid,ppid,stat,etimes,wchan:24,args --no-headers | "
                               "grep -E 'wine|[.]exe' | grep -v grep")
                        .c_str());
    }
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
    const int wineStatus = waitForExit(game_, timeLeft(timeout));
    if (wineStatus < 0 || exitWatch_.pid < 0) {
        return wineStatus;
    }
    // The watch ends with the game's Windows side, before Wine's process.
    waitForExit(exitWatch_, timeLeft(10s, 1s));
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
