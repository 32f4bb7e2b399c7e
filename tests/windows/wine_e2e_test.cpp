// SPDX-License-Identifier: MIT
// The Windows build of the game, as unpacked by a player, run under Wine in
// its own X server. There is no window manager, so keys go to the window
// itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

constexpr auto kWineStart = 60s;  // Wine takes a few seconds to bring a program up
constexpr auto kWineExit = 30s;
const std::string kStatusStart = "Quarmel Dodge  |  Score: ";
const std::string kKeyHelp =
    "  |  A/D Move  |  M Mute  |  B TestBounce  |  H TestHit  |  R Restart  |  F11  |  ESC";

std::string gameExe() {
    return std::string(QUARMEL_WINDOWS_DIST) + "/quarmel-dodge.exe";
}

// The game looks for its sounds beside itself too: a copy of the game and its
// DLL alone, without the sounds/ that the player's folder has.
std::string copyGameWithoutSounds(const std::string& dir) {
    for (const char* file : {"quarmel-dodge.exe", "SDL3.dll"}) {
        std::filesystem::copy(std::string(QUARMEL_WINDOWS_DIST) + "/" + file, dir + "/" + file);
    }
    return dir + "/quarmel-dodge.exe";
}

// Wine's server lingers after its last program and serves the next one on the
// display it started with: each game gets a server of its own display.
void stopWineServer() {
    runCommand("wineserver -k 2>/dev/null; wineserver -w 2>/dev/null");
}

class WineGameTest : public testing::Test {
   protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("WINEPREFIX"), nullptr)
            << "run through CTest, which makes the prefix";
        stopWineServer();
        server_ = startXServer();
        ASSERT_GE(server_.display, 0);
    }
    void TearDown() override {
        killGame(run_);
        stopWineServer();
        stopXServer(server_);
    }
    // Starts the game in dir and waits for its first status line.
    std::string start(const std::string& dir, const std::string& exe = gameExe()) {
        run_ = startProgram({"wine", exe}, dir,
                            {"DISPLAY=:" + std::to_string(server_.display), "WINEDEBUG=-all"});
        window_ = findWindowByName(server_, "^Quarmel Dodge", kWineStart);
        if (window_.empty()) {
            ADD_FAILURE() << "no window; stderr: " << readFile(run_.stderrPath);
            return "";
        }
        std::string title;
        waitUntil(
            [&] {
                title = windowTitle(server_, window_);
                return title.rfind(kStatusStart, 0) == 0;
            },
            kWineStart);
        return title;
    }
    // The title's score goes on changing: frames keep coming.
    bool stillRunning() {
        const std::string before = windowTitle(server_, window_);
        return waitUntil([&] { return windowTitle(server_, window_) != before; }, 10s);
    }
    int quit() {
        sendKeysToWindow(server_, window_, "Escape");
        return waitForExit(run_, kWineExit);
    }

    XServer server_;
    GameRun run_;
    std::string window_;
};

struct ArenaPoint {
    const char* what;
    int x;
    int y;
    Rgb8 color;
};

// Well inside each shape; colours are the game's components times 255.
constexpr ArenaPoint kArenaPoints[] = {
    {"left wall", 5, 350, {26, 26, 26}},      {"right wall", 895, 350, {26, 26, 26}},
    {"outer stripe", 15, 100, {56, 56, 56}},  {"floor line", 450, 657, {56, 56, 56}},
    {"ceiling line", 450, 108, {31, 31, 31}}, {"sky", 450, 90, {0, 0, 0}},
    {"middle heart", 450, 35, {255, 13, 13}},
};

TEST_F(WineGameTest, ShowsItsArenaAndTitleAndEscapeQuitsWithStatusZero) {
    const std::string dir = makeTempDir("wine-plain");
    std::filesystem::copy(soundsDir(), dir + "/sounds");
    const std::string title = start(dir);
    ASSERT_EQ(title.rfind(kStatusStart, 0), 0u) << title;
    EXPECT_NE(title.find("  Lives: 3  Balls: "), std::string::npos) << title;
    EXPECT_TRUE(title.ends_with(kKeyHelp)) << title;

    const Screenshot shot = takeScreenshot(server_, window_, dir + "/arena.ppm");
    ASSERT_EQ(shot.width, 900);
    ASSERT_EQ(shot.height, 700);
    for (const ArenaPoint& point : kArenaPoints) {
        const Rgb8 seen = shot.at(point.x, point.y);
        EXPECT_NEAR(seen.r, point.color.r, 3) << point.what;
        EXPECT_NEAR(seen.g, point.color.g, 3) << point.what;
        EXPECT_NEAR(seen.b, point.color.b, 3) << point.what;
    }
    EXPECT_EQ(quit(), 0);
}

struct MissingCase {
    const char* name;
    bool bounceIsDirectory;  // sounds/bounce.wav is a folder, the hit cue is there
    std::string flags;
};

void PrintTo(const MissingCase& c, std::ostream* os) {
    *os << c.name;
}

class WineMissingSoundTest : public WineGameTest,
                             public testing::WithParamInterface<MissingCase> {};

TEST_P(WineMissingSoundTest, FlagsTheFilesAndKeepsRunningThroughTheSoundKeys) {
    const MissingCase& c = GetParam();
    const std::string dir = makeTempDir(std::string("wine-") + c.name);
    if (c.bounceIsDirectory) {
        std::filesystem::create_directories(dir + "/sounds/bounce.wav");
        std::filesystem::copy(soundsDir() + "/Hit_01.wav", dir + "/sounds/Hit_01.wav");
    }
    const std::string title = start(dir, copyGameWithoutSounds(dir));
    EXPECT_TRUE(title.ends_with(kKeyHelp + c.flags)) << title;

    // Every cue asked for, muted and not: the loop must not stall on any.
    sendKeysToWindow(server_, window_, "b h b h m h");
    EXPECT_TRUE(stillRunning());
    EXPECT_TRUE(
        waitUntil([&] { return windowTitle(server_, window_).ends_with("  |  MUTED"); }, 10s))
        << windowTitle(server_, window_);
    EXPECT_EQ(quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WineMissingSoundTest,
    testing::Values(MissingCase{"noSoundsFolder", false,
                                "  |  BOUNCE FILE MISSING  |  HIT FILE MISSING"},
                    MissingCase{"bounceIsAFolder", true, "  |  BOUNCE FILE MISSING"}),
    [](const testing::TestParamInfo<MissingCase>& info) { return info.param.name; });

TEST_F(WineGameTest, SoundKeysWithTheFilesPresentDoNotStallTheLoop) {
    const std::string dir = makeTempDir("wine-sounds");
    std::filesystem::copy(soundsDir(), dir + "/sounds");
    start(dir);
    sendKeysToWindow(server_, window_, "b h b m b m h");
    EXPECT_TRUE(stillRunning());
    EXPECT_EQ(quit(), 0);
}

}  // namespace
