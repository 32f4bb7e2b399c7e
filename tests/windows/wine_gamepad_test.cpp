// SPDX-License-Identifier: MIT
// The Windows build's pad under Wine. Wine's own input bus finds no pad
// here; its SDL bus does, with Debian 12's SDL2 unpacked beside the build
// (wine_sdl2.sh, run by the test) and fake_evdev.so (tests/e2e) preloaded into Wine, which
// shows that SDL2 a FIFO as an Xbox 360 pad. The pad is there before Wine
// starts, so that no plug-in races the bus's own start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "build_paths.h"
#include "wine.h"

namespace {

constexpr auto kMoveTimeout = 20s;
constexpr float kBodyRowY = 637.5f;
constexpr int kBodyWidth = 18;
constexpr int kPlayedScore = 30;

class WineGamepadTest : public WineTest {
   protected:
    void TearDown() override {
        if (padFd_ >= 0) {
            close(padFd_);
        }
        WineTest::TearDown();
    }
    void send(int type, int code, int value) const {
        input_event events[2] = {};
        events[0].type = static_cast<__u16>(type);
        events[0].code = static_cast<__u16>(code);
        events[0].value = value;
        events[1].type = EV_SYN;
        events[1].code = SYN_REPORT;
        ASSERT_EQ(write(padFd_, events, sizeof events), static_cast<ssize_t>(sizeof events));
    }
    // The body's middle, in pixels of the window's 900 by 700, when drawn.
    std::optional<float> bodyCentre() const {
        const std::optional<PixelSpan> span =
            spanOfColor(takeScreenshot(xServer_, window_), kBodyRowY, kBodyBlue);
        if (!span || span->last + 1 - span->first != kBodyWidth) {
            return std::nullopt;
        }
        return static_cast<float>(span->first + span->last + 1) * 0.5f;
    }

    int padFd_ = -1;
};

TEST_F(WineGamepadTest, StartRestartsAndTheDPadWalksTheFigure) {
    const std::string sdl2 = makeTempDir("wine-sdl2") + "/sdl2";
    runCommand("sh '" + std::string(kWineSdl2) + "' '" + sdl2 + "' >/dev/null 2>&1");
    ASSERT_TRUE(std::filesystem::exists(sdl2 + "/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0"))
        << "no SDL2 for Wine's SDL bus from " << kWineSdl2;
    const std::string dir = makeGameDir("wine-pad");
    const std::string input = makeTempDir("wine-pad-input");
    const std::string pad = input + "/event0";
    ASSERT_EQ(mkfifo(pad.c_str(), 0644), 0);
    padFd_ = open(pad.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(padFd_, 0);
    for (const char* file : {"quarmel-dodge.exe", "SDL3.dll"}) {
        std::filesystem::copy(std::string(kWindowsDist) + "/" + file, dir + "/" + file);
    }
    startWine(dir + "/quarmel-dodge.exe", dir,
              {"WINEDEBUG=-all", "SDL_AUDIO_DRIVER=dummy",
               "LD_LIBRARY_PATH=" + sdl2 + "/usr/lib/x86_64-linux-gnu",
               "SDL_JOYSTICK_DISABLE_UDEV=1", "QUARMEL_FAKE_INPUT=" + input,
               std::string("LD_PRELOAD=") + kFakeEvdev});
    ASSERT_FALSE(findWineWindow().empty()) << "no window; stderr: " << readFile(game_.stderrPath);
    ASSERT_TRUE(isStatusLine(waitForStatusLine(kWineStart))) << title();

    ASSERT_TRUE(waitUntil([&] { return parseStatus(title()) &&
                                       parseStatus(title())->score >= kPlayedScore; },
                          kMoveTimeout))
        << title();
    send(EV_KEY, BTN_START, 1);
    send(EV_KEY, BTN_START, 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<Status> now = parseStatus(title());
            return now && now->score < kPlayedScore / 2 && now->balls == 1;
        },
        kMoveTimeout))
        << "Start: " << title();

    std::optional<float> from;
    ASSERT_TRUE(waitUntil([&] { return (from = bodyCentre()).has_value(); }, kMoveTimeout));
    send(EV_ABS, ABS_HAT0X, 1);
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<float> now = bodyCentre();
            return now && *now - *from >= 40.0f;
        },
        kMoveTimeout))
        << "the D-pad did not walk the figure right from " << *from;
    send(EV_ABS, ABS_HAT0X, 0);
}

}  // namespace
