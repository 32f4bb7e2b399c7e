// SPDX-License-Identifier: MIT
// The game as the package installs it, unpacked into a fresh folder: started
// from folders that hold no sounds, it finds its own. Its options are in
// tests/e2e/options_test.cpp, built into these tests too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "render/icon_image.h"

namespace {

constexpr int kWindowIconSize = 64;

struct StartFolder {
    const char* name;
    bool root;  // the filesystem root, or a fresh home folder
};

void PrintTo(const StartFolder& folder, std::ostream* os) {
    *os << folder.name;
}

class UnpackedGameTest : public XvfbTest, public testing::WithParamInterface<StartFolder> {};

// Found in the installed data folder, the bounce cue plays in full when B is
// pressed; the window carries our icon; Escape ends with status 0.
TEST_P(UnpackedGameTest, FindsItsSoundsAndPlaysTheBounceCue) {
    const std::string scratch = makeTempDir(std::string("unpacked-") + GetParam().name);
    const std::string workDir = GetParam().root ? "/" : scratch + "/home";
    if (!GetParam().root) {
        runCommand("mkdir -p '" + workDir + "'");
    }
    const std::string output = scratch + "/played.raw";
    // Started through a shell that changes into the folder, so that its
    // stderr file stays in the scratch folder; exec keeps the process.
    std::vector<std::string> env = soundToFile(output);
    env.push_back("HOME=" + workDir);
    ASSERT_NO_FATAL_FAILURE(startWithWindow(
        {"sh", "-c", "cd '" + workDir + "' && exec '" + gamePath() + "'"}, scratch, env));
    const std::string line = waitForStatusLine();
    EXPECT_TRUE(isStatusLine(line)) << line;
    EXPECT_EQ(line.find("MISSING"), std::string::npos) << line;

    // The icon the window shows is the picture of the icon files.
    std::istringstream icon(runCommand(
        "xprop -id " + window_ + " -notype -f _NET_WM_ICON 32c _NET_WM_ICON", xServer_.display));
    std::string word;
    std::vector<std::uint32_t> argb;
    while (icon >> word) {
        if (!word.empty() && word.back() == ',') {
            word.pop_back();
        }
        if (!word.empty() && std::all_of(word.begin(), word.end(),
                                         [](unsigned char c) { return std::isdigit(c) != 0; })) {
            argb.push_back(static_cast<std::uint32_t>(std::stoul(word)));
        }
    }
    ASSERT_GE(argb.size(), 2u) << "no window icon";
    const int size = static_cast<int>(argb[0]);
    ASSERT_EQ(argb.size(), 2u + static_cast<size_t>(size) * size);
    // Square, and the size a task switcher shows without scaling it up.
    EXPECT_EQ(size, kWindowIconSize);
    EXPECT_EQ(argb[1], static_cast<std::uint32_t>(kWindowIconSize));
    const std::vector<std::uint8_t> rgba = drawIconImage(size);
    size_t differing = 0;
    for (size_t i = 0; i < static_cast<size_t>(size) * size; ++i) {
        const std::uint32_t expected = static_cast<std::uint32_t>(rgba[4 * i + 3]) << 24 |
                                       static_cast<std::uint32_t>(rgba[4 * i]) << 16 |
                                       static_cast<std::uint32_t>(rgba[4 * i + 1]) << 8 |
                                       rgba[4 * i + 2];
        differing += argb[2 + i] != expected;
    }
    EXPECT_EQ(differing, 0u) << "of " << size << "x" << size << " icon pixels";

    const std::size_t mark = writtenFrames(output);
    pressKeys(xServer_, window_, "b");
    waitForDevice(output, mark, 300ms, true);
    waitForDevice(output, writtenFrames(output), 300ms, false);  // longer than the cue
    pressKeys(xServer_, window_, "Escape");
    EXPECT_EQ(waitForExit(game_, 10s), 0);

    const std::vector<std::int16_t> left = channelSamples(readFile(output), 2);
    const std::vector<std::int16_t> cue = cueFileSamples("bounce.wav");
    ASSERT_GT(cue.size(), 1000u);
    // Past the first few hundred samples, which pass the mixer's filter history.
    EXPECT_NE(std::search(left.begin(), left.end(), cue.begin() + 400, cue.end()), left.end())
        << "the bounce cue was not played in full (" << left.size() << " samples)";
}

INSTANTIATE_TEST_SUITE_P(From, UnpackedGameTest,
                         testing::Values(StartFolder{"filesystemRoot", true},
                                         StartFolder{"homeFolder", false}),
                         [](const testing::TestParamInfo<StartFolder>& info) {
                             return info.param.name;
                         });

}  // namespace
