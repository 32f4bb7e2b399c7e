// SPDX-License-Identifier: MIT
// The real game with gamepads, through SDL's own Linux joystick driver: the
// pads are FIFOs that fake_evdev.so, preloaded, shows SDL as /dev/input
// nodes of an Xbox 360 pad (or a pad SDL knows no mapping for), and what the
// test writes into them are the kernel's input_event records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "running_game.h"

namespace {

constexpr auto kMoveTimeout = 10s;
constexpr auto kStillGap = 250ms;
constexpr float kBodyRowY = 637.5f;
constexpr int kBodyWidth = 18;
constexpr float kWalk = 40.0f;  // units that tell a walk from standing
constexpr int kPlayedScore = 15;

// One pad: a FIFO in the fake /dev/input, held open for writing.
struct FakePad {
    std::string path;
    int fd = -1;
};

class GamepadE2ETest : public RunningGameTest {
   protected:
    void SetUp() override {
        RunningGameTest::SetUp();
        inputDir_ = makeGameDir("fake-input");
        mkdir((inputDir_ + "/ids").c_str(), 0755);
    }
    void TearDown() override {
        for (FakePad& pad : pads_) {
            if (pad.fd >= 0) {
                close(pad.fd);
            }
        }
        RunningGameTest::TearDown();
    }

    // The game with the fake input folder; extra is more of its environment.
    std::string launchWithPads(const std::string& name, std::vector<std::string> extra = {}) {
        dir_ = makeGameDir(name);
        std::vector<std::string> env = soundToNowhere();
        env.push_back("SDL_JOYSTICK_DISABLE_UDEV=1");
        env.push_back("QUARMEL_FAKE_INPUT=" + inputDir_);
        env.push_back(std::string("LD_PRELOAD=") + kFakeEvdev);
        env.insert(env.end(), extra.begin(), extra.end());
        startWithWindow({gamePath()}, dir_, env);
        if (window_.empty()) {
            return "";
        }
        return waitForStatusLine();
    }

    // Plugged in as /dev/input/eventN; ids: "vendor product name" for a pad
    // SDL does not know.
    FakePad& plugIn(int number, const std::string& ids = "") {
        if (!ids.empty()) {
            std::ofstream(inputDir_ + "/ids/event" + std::to_string(number)) << ids << "\n";
        }
        FakePad pad;
        pad.path = inputDir_ + "/event" + std::to_string(number);
        EXPECT_EQ(mkfifo(pad.path.c_str(), 0644), 0) << pad.path;
        // Read and write: a FIFO's writer never waits for its reader.
        pad.fd = open(pad.path.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(pad.fd, 0) << pad.path;
        pads_.push_back(pad);
        return pads_.back();
    }
    static void pullOut(FakePad& pad) {
        unlink(pad.path.c_str());
        close(pad.fd);
        pad.fd = -1;
    }
    // One input_event and the report that ends it, as the kernel sends them.
    static void send(const FakePad& pad, int type, int code, int value) {
        input_event events[2] = {};
        events[0].type = static_cast<__u16>(type);
        events[0].code = static_cast<__u16>(code);
        events[0].value = value;
        events[1].type = EV_SYN;
        events[1].code = SYN_REPORT;
        ASSERT_EQ(write(pad.fd, events, sizeof events), static_cast<ssize_t>(sizeof events));
    }
    static void click(const FakePad& pad, int button) {
        send(pad, EV_KEY, button, 1);
        send(pad, EV_KEY, button, 0);
    }

    // The body's centre when the figure is drawn in this frame (it blinks
    // after a hit); the window keeps its own size, so pixels are view units.
    std::optional<float> bodyCentre() {
        std::optional<float> centre;
        waitUntil(
            [&] {
                const std::optional<PixelSpan> span =
                    spanOfColor(screenshot("pad"), kBodyRowY, kBodyBlue);
                if (span && span->last + 1 - span->first == kBodyWidth) {
                    centre = static_cast<float>(span->first + span->last + 1) * 0.5f;
                }
                return centre.has_value();
            },
            kMoveTimeout);
        return centre;
    }
    // Until the figure has walked kWalk from `from` the given way.
    bool walks(float from, int direction) {
        return waitUntil(
            [&] {
                const std::optional<float> now = bodyCentre();
                return now && (*now - from) * static_cast<float>(direction) >= kWalk;
            },
            kMoveTimeout);
    }
    // Where the figure comes to rest; nullopt if it does not.
    std::optional<float> resting() {
        return settledValue([&] { return bodyCentre(); }, kStillGap, kMoveTimeout);
    }
    bool scoreReaches(int score) {
        return waitUntil(
            [&] {
                const std::optional<Status> now = status();
                return now && now->score >= score;
            },
            kMoveTimeout);
    }
    // A restart: a status line of a fresh game after one well into play.
    bool restarted() {
        return waitUntil(
            [&] {
                const std::optional<Status> now = status();
                return now && now->score < kPlayedScore / 2 && now->balls == 1;
            },
            kMoveTimeout);
    }

    std::string inputDir_;
    std::vector<FakePad> pads_;
};

TEST_F(GamepadE2ETest, DPadAndStickWalkStartRestartsBackMutesAndAPullOutStops) {
    FakePad& pad = plugIn(0);
    ASSERT_FALSE(launchWithPads("pad").empty());
    const std::optional<float> start = resting();
    ASSERT_TRUE(start) << "the figure is not seen";

    send(pad, EV_ABS, ABS_HAT0X, 1);
    EXPECT_TRUE(walks(*start, 1)) << "the D-pad did not walk the figure right";
    send(pad, EV_ABS, ABS_HAT0X, 0);
    const std::optional<float> stopped = resting();
    ASSERT_TRUE(stopped) << "the figure walked on after the D-pad";
    send(pad, EV_ABS, ABS_X, -32768);
    EXPECT_TRUE(walks(*stopped, -1)) << "the stick did not walk the figure left";
    send(pad, EV_ABS, ABS_X, 0);
    ASSERT_TRUE(resting()) << "the figure walked on after the stick";

    ASSERT_TRUE(scoreReaches(kPlayedScore)) << title();
    click(pad, BTN_START);
    EXPECT_TRUE(restarted()) << "Start: " << title();
    click(pad, BTN_SELECT);
    EXPECT_TRUE(waitUntil([&] { return status() && status()->rest == kKeyHelp + kMutedFlag; },
                          kMoveTimeout))
        << "Back: " << title();
    // The guide button is the system's.
    click(pad, BTN_MODE);
    std::this_thread::sleep_for(kStillGap);
    EXPECT_EQ(status()->rest, kKeyHelp + kMutedFlag) << title();

    const std::optional<float> before = resting();
    ASSERT_TRUE(before);
    send(pad, EV_ABS, ABS_HAT0X, -1);
    ASSERT_TRUE(walks(*before, -1)) << "the D-pad did not walk the figure left";
    pullOut(pad);
    EXPECT_TRUE(resting()) << "the figure walked on after its pad was pulled out";

    // Plugged in mid-game, another works at once.
    FakePad& second = plugIn(1);
    const std::optional<float> from = resting();
    ASSERT_TRUE(from);
    EXPECT_TRUE(waitUntil(
        [&] {
            send(second, EV_ABS, ABS_HAT0X, 1);
            return walks(*from, 1);
        },
        kMoveTimeout))
        << "a pad plugged in mid-game did not walk the figure";
    send(second, EV_ABS, ABS_HAT0X, 0);
}

// A pad SDL has no mapping of its own for takes the player's, as SDL
// documents: here one whose A button is Start.
TEST_F(GamepadE2ETest, APlayersOwnMappingFromTheEnvironmentIsUsed) {
    const std::string mapping =
        "SDL_GAMECONTROLLERCONFIG=0300e1ed09120000bbbb000001000000,Quarmel Test Pad,"
        "start:b0,back:b1,leftx:a0,dpleft:h0.8,dpright:h0.2,platform:Linux,";
    FakePad& pad = plugIn(0, "1209 bbbb Quarmel Test Pad");
    ASSERT_FALSE(launchWithPads("mapping", {mapping}).empty());
    ASSERT_TRUE(scoreReaches(kPlayedScore)) << title();
    click(pad, BTN_A);
    EXPECT_TRUE(restarted()) << "A, mapped as Start: " << title();
}

// With a pad plugged in and left alone, the keyboard game is the one without.
TEST_F(GamepadE2ETest, AnIdlePadLeavesTheKeyboardGameAsItIs) {
    plugIn(0);
    const std::string first = launchWithPads("idle");
    const std::optional<Status> start = parseStatus(first);
    ASSERT_TRUE(start) << first;
    EXPECT_EQ(first, statusLine(start->score, 3, 1, kKeyHelp));
    const std::optional<float> centre = resting();
    ASSERT_TRUE(centre);
    expectPicture(screenshot("idle"), joined({arenaPoints(), figurePoints(433.0f)}),
                  savedAs("idle"));

    holdKey(xServer_, window_, "Left", true);
    EXPECT_TRUE(walks(*centre, -1)) << "Left did not walk the figure";
    holdKey(xServer_, window_, "Left", false);
    ASSERT_TRUE(resting()) << "the figure walked on after Left";
    pressKeys(xServer_, window_, "m");
    EXPECT_TRUE(waitUntil([&] { return status() && status()->rest == kKeyHelp + kMutedFlag; },
                          kMoveTimeout))
        << title();
}

}  // namespace
