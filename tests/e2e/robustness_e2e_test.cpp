// SPDX-License-Identifier: MIT
// The real game against a hostile machine: sound that never opens, a held
// and hammered F11 with no window manager to answer, a client that grows the
// window past what the software renderer can draw. A preloaded probe
// (frame_gaps.c) times every buffer swap, so a stalled frame shows as a gap.
// Gaps and quits are held against the game's own time: the wall time less
// what the kernel counts as the game and its X server kept waiting to run,
// so a busy machine is not taken for a stall while a blocking wait still is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "harness.h"

namespace {

using Clock = std::chrono::steady_clock;

// No frame may wait longer than this for anything outside the game.
constexpr long long kLongestGapUs = 100'000;
// Every case plays for longer than this.
constexpr long long kLeastSpanUs = 500'000;
// Escape to the process's end, in the game's own time.
constexpr auto kQuitTimeout = 1s;
// Long enough for any frame: the title's advance is then surely seen.
constexpr auto kTitleTimeout = 5s;

// A sound server that takes every connection and never says a word.
class SilentServer {
   public:
    explicit SilentServer(const std::string& path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd_, 16) != 0) {
            ADD_FAILURE() << "no socket at " << path;
            return;
        }
        acceptor_ = std::thread([this] {
            for (;;) {
                const int client = accept(fd_, nullptr, nullptr);
                if (client < 0) {
                    return;  // shut down
                }
                held_.push_back(client);
            }
        });
    }
    ~SilentServer() {
        shutdown(fd_, SHUT_RDWR);
        if (acceptor_.joinable()) {
            acceptor_.join();
        }
        for (int client : held_) {
            close(client);
        }
        close(fd_);
    }

   private:
    int fd_ = -1;
    std::thread acceptor_;
    std::vector<int> held_;
};

// The probe's figures: the longest gap in the game's own time, with the wall
// time and the run-queue wait of that frame, and the longest in wall time.
struct Gaps {
    long long frames = 0;
    long long longestUs = -1;
    long long itsWallUs = -1;
    long long itsWaitUs = -1;
    long long longestWallUs = -1;
    long long spanUs = -1;  // first swap to last
    long long itsCpuUs = -1;  // the main thread's time on a CPU in the longest own gap
};

class RobustnessTest : public XvfbTest {
   protected:
    // QUARMEL_GAME_UNDER_TEST runs another build of the game through the same
    // cases, to measure what a change did.
    static std::string gameBinary() {
        const char* other = std::getenv("QUARMEL_GAME_UNDER_TEST");
        return other != nullptr ? other : gamePath();
    }

    void start(const std::string& dir, std::vector<std::string> env) {
        dir_ = dir;
        copySoundsInto(dir);
        env.push_back(std::string("LD_PRELOAD=") + kFrameGaps);
        env.push_back("QUARMEL_GAPS_OUT=" + dir + "/gaps");
        env.push_back("QUARMEL_GAPS_SERVER=" + std::to_string(xServer_.pid));
        ASSERT_NO_FATAL_FAILURE(startWithWindow({gameBinary()}, dir, env));
        ASSERT_TRUE(parseStatus(waitForStatusLine())) << "no status line";
        started_ = Clock::now();
    }

    int score() {
        const std::optional<Status> status = parseStatus(title());
        return status ? status->score : -1;
    }

    // The title counts on through the first second and beyond: the loop
    // runs. How soon is for the frame gaps to tell; a busy machine may hold
    // the whole game up for a moment.
    void expectTitleAdvancing() {
        std::this_thread::sleep_until(started_ + 1s);
        int first = -1;
        EXPECT_TRUE(waitForGame([&] {
            first = score();
            return first > 0;
        })) << "the title stood still through the first second";
        EXPECT_TRUE(waitForGame([&] { return score() > first; }))
            << "the title stopped: " << title();
    }

    // R, and the new game's title: its score starts again below the last.
    void newGame() {
        const int before = score();
        ASSERT_GT(before, 0) << title();
        pressKeys(xServer_, window_, "r");
        ASSERT_TRUE(waitForGame([&] {
            const int now = score();
            return now >= 0 && now < before;
        })) << "R started no new game: "
            << title();
        started_ = Clock::now();
    }

    // Up to a few seconds of the game's own time.
    bool waitForGame(const std::function<bool()>& predicate) {
        return waitUntilInOwnTime(predicate, kTitleTimeout, game_.pid, {xServer_.pid});
    }

    // Escape, and the game must be gone with status 0 within a second of
    // its own time.
    void expectQuickQuit() {
        pressKeys(xServer_, window_, "Escape");
        const TimedExit quit = waitForExitInOwnTime(game_, kQuitTimeout, {xServer_.pid});
        EXPECT_EQ(quit.status, 0) << "after " << quit.own.count() << " us of its own, "
                                  << quit.wall.count() << " us in all\n"
                                  << readFile(game_.stderrPath);
        std::printf("quit: %.1f ms of its own, %.1f ms in all\n", quit.own.count() / 1000.0,
                    quit.wall.count() / 1000.0);
    }

    Gaps gaps() const {
        Gaps gaps;
        const std::string line = readFile(dir_ + "/gaps");
        std::sscanf(line.c_str(), "%lld %lld %lld %lld %lld %lld %lld", &gaps.frames,
                    &gaps.longestUs, &gaps.itsWallUs, &gaps.itsWaitUs, &gaps.longestWallUs,
                    &gaps.spanUs, &gaps.itsCpuUs);
        return gaps;
    }

    void expectNoStall(const char* what, long long boundUs = kLongestGapUs) {
        const Gaps seen = gaps();
        // The frames timed span the case, however few a busy machine let
        // the game draw.
        EXPECT_GT(seen.frames, 2) << what;
        EXPECT_GE(seen.spanUs, kLeastSpanUs) << what;
        EXPECT_GE(seen.longestUs, 0) << what;
        EXPECT_LT(seen.longestUs, boundUs)
            << what << ": a frame waited " << seen.longestUs << " us of its own (" << seen.itsWallUs
            << " us, of which " << seen.itsWaitUs << " us on a run queue; its main thread "
            << seen.itsCpuUs << " us on a CPU); the main thread in it:\n"
            << readFile(dir_ + "/gaps.stacks");
        std::printf(
            "%s: %lld frames in %.1f s, longest gap %.1f ms of its own (%.1f ms, %.1f ms of it on "
            "a run "
            "queue, %.1f ms on a CPU), longest in wall time %.1f ms\n",
            what, seen.frames, static_cast<double>(seen.spanUs) / 1e6,
            static_cast<double>(seen.longestUs) / 1000.0,
            static_cast<double>(seen.itsWallUs) / 1000.0,
            static_cast<double>(seen.itsWaitUs) / 1000.0,
            static_cast<double>(seen.itsCpuUs) / 1000.0,
            static_cast<double>(seen.longestWallUs) / 1000.0);
    }

    std::string dir_;
    Clock::time_point started_;
};

TEST_F(RobustnessTest, SoundThatNeverOpensNeverStopsAFrame) {
    struct Case {
        const char* name;
        std::vector<std::string> env;
    };
    const std::string place = makeTempDir("hung-sound");
    const std::string socketPath = place + "/native";
    const std::string fifo = place + "/unread.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    SilentServer silent(socketPath);
    const Case cases[] = {
        {"a PulseAudio server that never answers",
         {"SDL_AUDIO_DRIVER=pulseaudio", "PULSE_SERVER=unix:" + socketPath}},
        {"the same server, reached through SDL's own driver order",
         {"SDL_AUDIO_DRIVER=", "PULSE_SERVER=unix:" + socketPath}},
        {"the disk device writing to a FIFO nobody reads",
         {"SDL_AUDIO_DRIVER=disk", "SDL_AUDIO_DISK_OUTPUT_FILE=" + fifo}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start(makeTempDir("sound-fault-" + std::to_string(n++)), c.env));
        pressKeys(xServer_, window_, "b h");  // silence, and no wait
        expectTitleAdvancing();
        expectQuickQuit();
        expectNoStall(c.name);
    }
}

TEST_F(RobustnessTest, BIsHeardOnceTheDeviceIsReady) {
    const std::string dir = makeTempDir("disk-ready");
    const std::string output = dir + "/played.raw";
    ASSERT_NO_FATAL_FAILURE(start(dir, soundToFile(output)));
    // The device is ready once it writes.
    ASSERT_TRUE(waitUntil([&] { return !readFile(output).empty(); }, 5s));
    // The frames timed span the case before it goes on: a busy machine may
    // keep the game from drawing for a while.
    ASSERT_TRUE(waitForGame([&] {
        const Gaps seen = gaps();
        return seen.frames > 2 && seen.spanUs >= kLeastSpanUs;
    })) << "the game drew too few frames";
    pressKeys(xServer_, window_, "b");
    std::this_thread::sleep_for(500ms);  // longer than the cue
    expectQuickQuit();
    // The device plays our mono cue on both channels: keep the left one.
    const std::string both = readFile(output);
    std::string left;
    for (size_t i = 0; i + 3 < both.size(); i += 4) {
        left += both.substr(i, 2);
    }
    // Our cue carries a plain 44-byte header; a stretch past the mixer's
    // first few hundred samples must be in what was played.
    const std::string cue = readFile(soundsDir() + "/bounce.wav").substr(44);
    ASSERT_GT(cue.size(), 4000u);
    EXPECT_NE(left.find(cue.substr(1000, 2000)), std::string::npos) << "the bounce was not heard";
    expectNoStall("a working disk device");
}

TEST_F(RobustnessTest, F11HeldAndHammeredWithoutAWindowManagerNeverStalls) {
    ASSERT_NO_FATAL_FAILURE(start(makeTempDir("f11"), soundToNowhere()));
    holdKey(xServer_, window_, "F11", true);  // the server repeats it
    std::this_thread::sleep_for(4s);
    holdKey(xServer_, window_, "F11", false);
    runCommand("xdotool windowfocus " + window_ + " key --delay 10 --repeat 300 F11 2>/dev/null",
               xServer_.display);
    // On a busy machine the taps take long enough for the figure, standing
    // still, to lose its last life; a new game shows the loop runs on.
    ASSERT_NO_FATAL_FAILURE(newGame());
    expectTitleAdvancing();
    expectQuickQuit();
    expectNoStall("F11 held for 4 s, then 300 taps");
}

TEST_F(RobustnessTest, AWindowGrownPastTheRenderersLimitIsTakenBack) {
    ASSERT_NO_FATAL_FAILURE(start(makeTempDir("huge"), soundToNowhere()));
    // What a window manager would hold the window to.
    const std::string hints =
        runCommand("xprop -id " + window_ + " WM_NORMAL_HINTS 2>/dev/null", xServer_.display);
    EXPECT_NE(hints.find("program specified maximum size: 16384 by 16384"), std::string::npos)
        << hints;
    const auto geometry = [&] {
        return runCommand("xdotool getwindowgeometry " + window_ + " 2>/dev/null",
                          xServer_.display);
    };
    // Only a side past the limit comes back, each on its own. One side first:
    // a frame of 16384 by 16384 pixels is slow to draw in software.
    struct Growth {
        const char* asked;
        const char* back;
    };
    for (const Growth& growth : {Growth{"32767 800", "16384x800"}, Growth{"800 32767", "800x16384"},
                                 Growth{"32767 32767", "16384x16384"}}) {
        SCOPED_TRACE(growth.asked);
        runCommand("xdotool windowsize " + window_ + " " + growth.asked + " 2>/dev/null",
                   xServer_.display);
        const std::string wanted = std::string("Geometry: ") + growth.back + "\n";
        EXPECT_TRUE(waitUntil([&] { return geometry().find(wanted) != std::string::npos; }, 10s))
            << geometry();
    }
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(childRunning(game_)) << "the game died: " << readFile(game_.stderrPath);
    runCommand("xdotool windowsize " + window_ + " 900 700 2>/dev/null", xServer_.display);
    ASSERT_NO_FATAL_FAILURE(newGame());  // the slow frames may have outlasted its lives
    const int before = score();
    EXPECT_TRUE(waitForGame([&] { return score() > before; })) << "the game stopped";
    // A frame of the huge window is a third of a second of software drawing:
    // the quit is timed once the frames are of the small one again, seen by
    // the right wall at the picture's right edge.
    EXPECT_TRUE(waitUntil(
        [&] {
            const Screenshot shot = takeScreenshot(xServer_, window_);
            return shot.width == 900 && shot.height == 700 &&
                   nearColor(shot.at(898, 350), kWallGrey);
        },
        10s))
        << "never drawn at 900x700 again";
    expectQuickQuit();
}

TEST_F(RobustnessTest, AfterAnEvenNumberOfPressesTheWindowIsWindowed) {
    // Here a window manager answers, so the window really changes; the
    // answers come as fast as the taps, and the window must end as the last
    // press left the game, without a stalled frame on the way.
    const std::string wmDir = makeTempDir("wm");
    ChildProcess wm = startProgram({kAnsweringWm}, wmDir, {displayVariable(xServer_)});
    std::this_thread::sleep_for(300ms);
    ASSERT_NO_FATAL_FAILURE(start(makeTempDir("f11-wm"), soundToNowhere()));
    const auto fullscreen = [&] {
        return runCommand("xprop -id " + window_ + " _NET_WM_STATE 2>/dev/null", xServer_.display)
                   .find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
    };
    // Settled: the same answer for half a second.
    const auto settlesAs = [&](bool wanted) {
        return waitUntil(
            [&] {
                if (fullscreen() != wanted) {
                    return false;
                }
                std::this_thread::sleep_for(500ms);
                return fullscreen() == wanted;
            },
            10s);
    };
    pressKeys(xServer_, window_, "F11");
    EXPECT_TRUE(settlesAs(true)) << "one press: full screen";
    runCommand("xdotool windowfocus " + window_ + " key --delay 10 --repeat 299 F11 2>/dev/null",
               xServer_.display);
    EXPECT_TRUE(settlesAs(false)) << "300 presses: windowed";
    expectQuickQuit();
    // Full screen here is 1920 by 1200 pixels drawn in software, a slower
    // frame than any wait for the window manager would leave.
    expectNoStall("300 taps answered by a window manager", 3 * kLongestGapUs);
    killChild(wm);
}

TEST_F(RobustnessTest, F11UnderAWindowManagerThatTakesFullScreenBackNeverStalls) {
    // It answers each request for full screen by setting _NET_WM_STATE alone,
    // the window left where and as large as it was, and takes the answer back
    // 50 ms later; the presses come 100 ms apart, each after the last answer
    // was taken back.
    const std::string wmDir = makeTempDir("lying-wm");
    ChildProcess wm = startProgram({kAnsweringWm, "--takes-back", "50", "--state-only"}, wmDir,
                                   {displayVariable(xServer_)});
    std::this_thread::sleep_for(300ms);
    ASSERT_NO_FATAL_FAILURE(start(makeTempDir("f11-lying-wm"), soundToNowhere()));
    const auto takenBack = [&] {
        const std::string said = readFile(wm.stderrPath);
        int times = 0;
        for (size_t at = said.find("taken back"); at != std::string::npos;
             at = said.find("taken back", at + 1)) {
            ++times;
        }
        return times;
    };
    // A busy machine may run presses together into one frame, which then
    // asks nothing, or keep the window manager from answering one before the
    // next press: then 20 presses more, as a player would press on.
    constexpr int kTakenBackAtLeast = 3;
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds && takenBack() < kTakenBackAtLeast; ++round) {
        runCommand("xdotool windowfocus " + window_ + " key --delay 100 --repeat 20 F11 2>/dev/null",
                   xServer_.display);
        waitUntil([&] { return takenBack() >= kTakenBackAtLeast; }, 1s);
    }
    expectQuickQuit();
    expectNoStall("20 presses at a time, each answer taken back 50 ms later");
    killChild(wm);
    EXPECT_GE(takenBack(), kTakenBackAtLeast) << "the window manager was hardly asked:\n"
                                              << readFile(wm.stderrPath);
    std::printf("answers taken back: %d\n", takenBack());
}

}  // namespace
