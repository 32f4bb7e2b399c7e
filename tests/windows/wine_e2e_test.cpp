// SPDX-License-Identifier: MIT
// The Windows build of the game, as unpacked by a player, run under Wine in
// its own X server. There is no window manager, so keys go to the window
// itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "wine.h"

namespace {

std::string gameExe() {
    return std::string(kWindowsDist) + "/quarmel-dodge.exe";
}

// The game looks for its sounds beside itself too: a copy of the game and its
// DLL alone, without the sounds/ that the player's folder has.
std::string copyGameWithoutSounds(const std::string& dir) {
    for (const char* file : {"quarmel-dodge.exe", "SDL3.dll"}) {
        std::filesystem::copy(std::string(kWindowsDist) + "/" + file, dir + "/" + file);
    }
    return dir + "/quarmel-dodge.exe";
}

class WineGameTest : public WineTest {
   protected:
    // Starts the game in dir and waits for its first status line.
    std::string start(const std::string& dir, const std::string& exe = gameExe(),
                      const std::string& wineDebug = "-all") {
        startWine(exe, dir, {"WINEDEBUG=" + wineDebug});
        if (findWineWindow().empty()) {
            ADD_FAILURE() << "no window; stderr: " << readFile(game_.stderrPath);
            return "";
        }
        return waitForStatusLine(timeLeft(kWineStart));
    }
    // The title's score goes on changing: frames keep coming.
    bool stillRunning() {
        const std::string before = title();
        return waitUntil([&] { return title() != before; }, 10s);
    }
    int quit() {
        sendKeysToWindow(xServer_, window_, "Escape");
        return waitForGameExit();
    }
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
    const std::string dir = makeGameDir("wine-plain");
    const std::string line = start(dir);
    ASSERT_TRUE(isStatusLine(line)) << line;
    EXPECT_NE(line.find("  Lives: 3  Balls: "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(kKeyHelp)) << line;

    const Screenshot shot = takeScreenshot(xServer_, window_, dir + "/arena.ppm");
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
    const std::string line = start(dir, copyGameWithoutSounds(dir));
    EXPECT_TRUE(line.ends_with(kKeyHelp + c.flags)) << line;

    // Every cue asked for, muted and not: the loop must not stall on any.
    sendKeysToWindow(xServer_, window_, "b h b h m h");
    EXPECT_TRUE(stillRunning());
    EXPECT_TRUE(waitUntil([&] { return title().ends_with(kMutedFlag); }, 10s)) << title();
    EXPECT_EQ(quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WineMissingSoundTest,
    testing::Values(MissingCase{"noSoundsFolder", false,
                                "  |  BOUNCE FILE MISSING  |  HIT FILE MISSING"},
                    MissingCase{"bounceIsAFolder", true, "  |  BOUNCE FILE MISSING"}),
    [](const testing::TestParamInfo<MissingCase>& info) { return info.param.name; });

TEST_F(WineGameTest, SoundKeysWithTheFilesPresentDoNotStallTheLoop) {
    const std::string dir = makeGameDir("wine-sounds");
    start(dir);
    sendKeysToWindow(xServer_, window_, "b h b m b m h");
    EXPECT_TRUE(stillRunning());
    EXPECT_EQ(quit(), 0);
}

// What may stand where the game looks for a cue, and passes for no cue.
struct BrokenCueCase {
    const char* name;
    const char* make;  // shell command that makes the file $1 from the good cue $2
};

void PrintTo(const BrokenCueCase& c, std::ostream* os) {
    *os << c.name;
}

class WineBrokenCueTest : public WineGameTest, public testing::WithParamInterface<BrokenCueCase> {
   protected:
    void placeBroken(const std::string& at, const std::string& good) {
        runCommand(std::string("set -- '") + at + "' '" + good + "'; rm -f \"$1\"; " +
                   GetParam().make);
    }
};

// The bounce cue broken in the working folder only gives way to the game's
// own; the hit cue broken in both places is flagged.
TEST_P(WineBrokenCueTest, GivesWayToTheFileBesideTheGameOrIsFlagged) {
    const std::string work = makeTempDir(std::string("wine-broken-") + GetParam().name);
    const std::string gameDir = makeGameDir(std::string("wine-broken-game-") + GetParam().name);
    const std::string exe = copyGameWithoutSounds(gameDir);
    std::filesystem::create_directories(work + "/sounds");
    placeBroken(work + "/sounds/bounce.wav", soundsDir() + "/bounce.wav");
    placeBroken(work + "/sounds/Hit_01.wav", soundsDir() + "/Hit_01.wav");
    placeBroken(gameDir + "/sounds/Hit_01.wav", soundsDir() + "/Hit_01.wav");
    const std::string line = start(work, exe);
    EXPECT_TRUE(line.ends_with(kKeyHelp + "  |  HIT FILE MISSING")) << line;
    sendKeysToWindow(xServer_, window_, "b h");
    EXPECT_TRUE(stillRunning());
    EXPECT_EQ(quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, WineBrokenCueTest,
    // No FIFO: under Wine the attribute call fails on one, so it counts as
    // missing whatever the game makes of it.
    testing::Values(BrokenCueCase{"empty", ": > \"$1\""},
                    BrokenCueCase{"notAWav", "printf 'no sound at all' > \"$1\""},
                    BrokenCueCase{"overLarge", "cp \"$2\" \"$1\" && truncate -s 8388609 \"$1\""},
                    BrokenCueCase{"linkToRandom", "ln -s /dev/urandom \"$1\""}),
    [](const testing::TestParamInfo<BrokenCueCase>& info) { return info.param.name; });

// Wine's trace of a path: in quotes, each backslash doubled.
std::string tracedPath(const std::string& windowsPath) {
    std::string traced = "L\"";
    for (char c : windowsPath) {
        traced += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return traced + "\"";
}

// Past MAX_PATH, Windows itself opens a file only by its \\?\ form (Wine
// opens either), so that is the form the cue reader must hand over. The
// paths are a few characters longer than that, so that Wine's trace, which
// cuts its strings off at some 280 characters, shows them whole.
TEST_F(WineGameTest, CuePathsPastMaxPathAreOpenedInTheirLongForm) {
    const std::string dir = makeTempDir("wine-long");
    const std::string tail = "/sounds/bounce.wav";
    const std::string padding(265 - ("Z:" + dir + "/" + tail).size(), 'p');
    const std::string gameDir = dir + "/" + padding;
    ASSERT_EQ(("Z:" + gameDir + tail).size(), 265u);
    std::filesystem::create_directories(gameDir);
    std::filesystem::copy(kWindowsDist, gameDir, std::filesystem::copy_options::recursive);
    const std::string line =
        start(makeTempDir("wine-long-work"), gameDir + "/quarmel-dodge.exe", "-all,trace+file");
    EXPECT_TRUE(line.ends_with(kKeyHelp)) << "found, so no flag: " << line;
    EXPECT_EQ(quit(), 0);

    const std::string trace = readFile(game_.stderrPath);
    std::string windowsDir = "Z:" + gameDir;
    std::replace(windowsDir.begin(), windowsDir.end(), '/', '\\');
    for (const char* cue : {"bounce.wav", "Hit_01.wav"}) {
        const std::string path = windowsDir + "\\sounds\\" + cue;
        EXPECT_NE(trace.find("CreateFileW " + tracedPath("\\\\?\\" + path) + " "),
                  std::string::npos)
            << cue << " not opened in its long form";
        EXPECT_EQ(trace.find("CreateFileW " + tracedPath(path) + " "), std::string::npos)
            << cue << " opened by its plain path";
    }
}

// A display at 200% (192 dots per inch): the window opens twice as big, or as
// big as fits the screen with its frame, in the view's shape.
struct ScaledCase {
    const char* name;
    const char* screen;
    int width;
    int height;
};

void PrintTo(const ScaledCase& c, std::ostream* os) {
    *os << c.name;
}

class WineScaledTest : public WineGameTest, public testing::WithParamInterface<ScaledCase> {
   protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WineGameTest::SetUp());
        stopXServer(xServer_);
        xServer_ = startXServer({"-screen", "0", GetParam().screen});
        ASSERT_GE(xServer_.display, 0);
        ASSERT_TRUE(
            setLogPixels("add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d 192 /f",
                         timeLeft(90s)));
    }
    void TearDown() override {
        WineGameTest::TearDown();
        // Every later test of the prefix wants it back as it was.
        setLogPixels("delete 'HKCU\\Control Panel\\Desktop' /v LogPixels /f", timeLeft(90s, 20s));
    }
    // The server saves the registry as it is stopped; the game then starts
    // its own, on the test's display.
    bool setLogPixels(const std::string& arguments, std::chrono::milliseconds bound) {
        const std::string seconds = shellSeconds(bound);
        const std::string status = runCommand("WINEDEBUG=-all timeout " + seconds + " wine reg " +
                                              arguments + " >/dev/null 2>&1; echo $?");
        EXPECT_EQ(status, "0\n") << "wine reg " << arguments << ": "
                                 << (status == "124\n" ? "took over " + seconds + " s"
                                                       : "status " + status);
        stopWineServer(timeLeft(60s, kWineCleanUp));
        return status == "0\n";
    }
};

TEST_P(WineScaledTest, OpensAtTheDisplaysScaleOrAsBigAsFits) {
    const ScaledCase& c = GetParam();
    const std::string dir = makeGameDir(std::string("wine-scaled-") + c.name);
    const std::string line = start(dir);
    ASSERT_TRUE(isStatusLine(line)) << line;
    const Screenshot shot = takeScreenshot(xServer_, window_, dir + "/arena.ppm");
    ASSERT_EQ(shot.width, c.width);
    ASSERT_EQ(shot.height, c.height);
    // The whole picture is stretched over it.
    const float scale = static_cast<float>(shot.width) / 900.0f;
    for (const ArenaPoint& point : kArenaPoints) {
        const Rgb8 seen =
            shot.at(static_cast<int>(point.x * scale), static_cast<int>(point.y * scale));
        EXPECT_NEAR(seen.r, point.color.r, 3) << point.what;
        EXPECT_NEAR(seen.g, point.color.g, 3) << point.what;
        EXPECT_NEAR(seen.b, point.color.b, 3) << point.what;
    }
    EXPECT_EQ(quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WineScaledTest,
    testing::Values(ScaledCase{"roomForTwice", "2560x1600x24", 1800, 1400},
                    // 1200 rows less the frame's 80 at this scale leave 1120.
                    ScaledCase{"tooSmallForTwice", "1920x1200x24", 1440, 1120}),
    [](const testing::TestParamInfo<ScaledCase>& info) { return info.param.name; });

}  // namespace
