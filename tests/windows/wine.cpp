// SPDX-License-Identifier: MIT
#include "wine.h"

#include <cstdlib>
#include <utility>

void stopWineServer() {
    runCommand("wineserver -k 2>/dev/null; wineserver -w 2>/dev/null");
}

void WineTest::SetUp() {
    ASSERT_NE(std::getenv("WINEPREFIX"), nullptr) << "run through CTest, which makes the prefix";
    stopWineServer();
    XvfbTest::SetUp();
}

void WineTest::TearDown() {
    killChild(game_);
    stopWineServer();
    XvfbTest::TearDown();
}

void WineTest::startWine(const std::string& exe, const std::string& dir,
                         std::vector<std::string> env) {
    env.push_back(displayVariable(xServer_));
    game_ = startProgram({"wine", exe}, dir, withDisplayPace(std::move(env)));
}

std::string WineTest::findWineWindow(const std::string& pattern) {
    window_ = findWindowByName(xServer_, pattern, kWineStart);
    return window_;
}
