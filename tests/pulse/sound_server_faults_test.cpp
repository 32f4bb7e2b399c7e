// SPDX-License-Identifier: MIT
// The real game against a sound server of its own that freezes (SIGSTOP) or
// dies and comes back under it: PulseAudio, PipeWire's PulseAudio server and
// PipeWire itself. A preloaded probe (frame_gaps.c) times every buffer swap.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "harness.h"
#include "heard_cues.h"
#include "sound_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shutdown waits on the sound side for a quarter of a second at most.
constexpr auto kQuitTimeout = 1s;
// No frame may wait longer than this for anything outside the game.
constexpr long long kLongestGapUs = 100'000;
constexpr int kRestarts = 5;
// A restarted server is tried again within a second or so; a busy machine
// and PipeWire's slower start get the rest.
constexpr auto kReopenTimeout = 10s;
constexpr auto kPressInterval = 1500ms;
// Resident memory may move by what the allocator and the server libraries
// keep between cycles; a device's worth of leaks per cycle is more.
constexpr long kRssToleranceKb = 2048;
constexpr std::size_t kMaxDropout = 1024;
constexpr int kBouncePresses = 3;
constexpr int kBounce = 0;

struct Server {
    const char* name;
    ServerKind kind;
    const char* sdlDriver;
};

constexpr Server kServers[] = {
    {"pulseaudio", ServerKind::pulseaudio, "pulseaudio"},
    {"pipewirePulse", ServerKind::pipewire, "pulseaudio"},
    {"pipewire", ServerKind::pipewire, "pipewire"},
};

void PrintTo(const Server& server, std::ostream* os) {
    *os << server.name;
}

int entriesIn(const std::string& dir) {
    std::error_code error;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator(dir, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++n;
    }
    return n;
}

struct ProcessFigures {
    int fds = -1;
    int threads = -1;
    long rssKb = -1;
};

// Descriptors and threads held for good: the fewest of a few looks, as the
// game (and the frame probe) may have one open for a moment.
ProcessFigures figuresOf(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    ProcessFigures figures{entriesIn(proc + "/fd"), entriesIn(proc + "/task"), -1};
    for (int look = 0; look < 5; ++look) {
        std::this_thread::sleep_for(20ms);
        figures.fds = std::min(figures.fds, entriesIn(proc + "/fd"));
        figures.threads = std::min(figures.threads, entriesIn(proc + "/task"));
    }
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            figures.rssKb = std::stol(line.substr(6));
        }
    }
    return figures;
}

bool hasThreadNamed(pid_t pid, const std::string& name) {
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (auto it = std::filesystem::directory_iterator(tasks, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (readFile(it->path().string() + "/comm") == name + "\n") {
            return true;
        }
    }
    return false;
}

class SoundServerFaultTest : public XvfbTest, public testing::WithParamInterface<Server> {
   protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(XvfbTest::SetUp());
        dir_ = makeTempDir(std::string("server-faults-") + GetParam().name);
        serverDir_ = dir_ + "/server";
        sound_ = startSoundServer(GetParam().kind, serverDir_);
        ASSERT_FALSE(sound_.processes.empty());
    }
    void TearDown() override {
        XvfbTest::TearDown();
        freezeSoundServer(sound_, false);
        stopRecording(recording_);
        stopSoundServer(sound_);
    }

    // The game on the server, its stream open there.
    void startGame(const std::string& name) {
        ASSERT_NO_FATAL_FAILURE(launchGame(name));
        ASSERT_TRUE(waitUntil([&] { return gameStreamOnServer(); }, kReopenTimeout))
            << "the game never opened a stream; stderr: " << readFile(game_.stderrPath);
    }

    // The game, its window up; its sound may still be on the way. Another
    // library may be preloaded after the frame probe.
    void launchGame(const std::string& name, const std::vector<std::string>& more = {},
                    const std::string& preload = "") {
        const std::string gameDir = dir_ + "/" + name;
        std::filesystem::create_directories(gameDir);
        copySoundsInto(gameDir);
        gapsPath_ = gameDir + "/gaps";
        std::vector<std::string> env = sound_.clientEnv;
        env.push_back(std::string("SDL_AUDIO_DRIVER=") + GetParam().sdlDriver);
        env.push_back(std::string("LD_PRELOAD=") + kFrameGaps + (preload.empty() ? "" : ":") +
                      preload);
        env.insert(env.end(), more.begin(), more.end());
        env.push_back("QUARMEL_GAPS_OUT=" + gapsPath_);
        // What a frame waits on besides the game: the probe may count its
        // time kept from running as the machine's.
        env.push_back("QUARMEL_GAPS_SERVER=" + std::to_string(xServer_.pid));
        ASSERT_NO_FATAL_FAILURE(startWithWindow({gamePath()}, gameDir, env));
        ASSERT_TRUE(isStatusLine(waitForStatusLine()));
    }

    // The server's numbers of the game's streams: a new one for each opening.
    std::string gameStreams() const {
        return runClientCommand(sound_, "pactl list short sink-inputs 2>/dev/null | cut -f 1");
    }

    bool gameStreamOnServer() const {
        return !runClientCommand(sound_, "pactl list short sink-inputs 2>/dev/null").empty();
    }

    // The killed server started again in the same place, recorded from its
    // first sample on; the game's waits are watched with it.
    void startServerAgain(const std::string& recordingName) {
        sound_ = startSoundServer(GetParam().kind, serverDir_);
        ASSERT_FALSE(sound_.processes.empty());
        recording_ = startRecording(sound_, dir_ + "/" + recordingName);
        watchPlayer(recording_, game_.pid);
    }

    std::vector<pid_t> serverPids() const {
        std::vector<pid_t> pids;
        for (const ChildProcess& process : sound_.processes) {
            pids.push_back(process.pid);
        }
        return pids;
    }

    // R and B: the restart stills the arena, so B's cue is heard alone, and
    // whole but for what a busy machine drops. A server that drops more of
    // one cue now and then is given another press, as a player would; a
    // game that is not heard again fails every one.
    void expectAWholeBounce(const std::string& label) {
        const std::vector<CueFile> cues = ourCues();
        std::string reports;
        for (int press = 1; press <= kBouncePresses; ++press) {
            std::this_thread::sleep_for(300ms);
            const std::size_t mark = recordedUpToNow(recording_);
            pressKeys(xServer_, window_, "r b");
            std::this_thread::sleep_for(400ms);
            waitForQuiet(recording_, 200ms);
            const std::vector<HeardCue> heard =
                joinDropouts(heardCues(recordedSoFar(recording_), cues, mark), kMaxDropout,
                             [&](std::size_t from, std::size_t to) {
                                 return waitedBetween(recording_, from, to);
                             });
            const std::string report = describe(heard, cues);
            std::printf("%s, %s, press %d:\n%s", GetParam().name, label.c_str(), press,
                        report.c_str());
            reports += report;
            if (std::any_of(heard.begin(), heard.end(), [&](const HeardCue& h) {
                    return h.cue == kBounce && lostAtStart(h, cues) <= kMaxDropout &&
                           lostAtEnd(h, cues) <= kMaxDropout &&
                           h.lost <= cues[kBounce].samples.size() / 4 + h.waited;
                })) {
                return;
            }
        }
        ADD_FAILURE() << "no whole bounce after the restart in " << kBouncePresses
                      << " presses\n"
                      << reports;
    }

    void expectAQuickQuit() {
        pressKeys(xServer_, window_, "Escape");
        // In the game's own time: a busy machine may keep it, or the running
        // servers it says goodbye to, waiting to run.
        std::vector<pid_t> servers = serverPids();
        servers.push_back(xServer_.pid);
        const TimedExit quit = waitForExitInOwnTime(game_, kQuitTimeout, servers);
        EXPECT_EQ(quit.status, 0) << "after " << quit.own.count() << " us of its own, "
                                  << quit.wall.count() << " us in all\n"
                                  << readFile(game_.stderrPath);
    }

    // The probe's figures: frames, and the longest gap it counts as the
    // game's, with its wall time, its run-queue wait, the main thread's
    // time on a CPU in it (little: the frame waited on something) and when
    // it ended, to set beside the case's own steps.
    void expectNoStall() const {
        long long frames = 0;
        long long longestUs = -1;
        long long wallUs = -1;
        long long waitUs = -1;
        long long longestWallUs = -1;
        long long spanUs = -1;
        long long cpuUs = -1;
        long long endUs = -1;
        std::sscanf(readFile(gapsPath_).c_str(), "%lld %lld %lld %lld %lld %lld %lld %lld", &frames,
                    &longestUs, &wallUs, &waitUs, &longestWallUs, &spanUs, &cpuUs, &endUs);
        EXPECT_GT(frames, 30);
        EXPECT_GE(longestUs, 0);
        EXPECT_LT(longestUs, kLongestGapUs)
            << "a frame waited " << longestUs << " us (" << wallUs << " us, of which " << waitUs
            << " us on a run queue; its main thread " << cpuUs << " us on a CPU), "
            << endUs / 1000 << " ms into " << spanUs / 1000
            << " ms of frames; the main thread in it:\n"
            << readFile(gapsPath_ + ".stacks");
        std::printf("%s: %lld frames, longest gap %.1f ms\n", GetParam().name, frames,
                    static_cast<double>(longestUs) / 1000.0);
    }

    std::string dir_;
    std::string serverDir_;
    std::string gapsPath_;
    SoundServer sound_;
    Recording recording_;
};

TEST_P(SoundServerFaultTest, AFrozenServerNeverHoldsUpTheQuit) {
    struct Quit {
        const char* name;
        bool escape;  // else SIGTERM
    };
    const Quit quits[] = {{"Escape", true}, {"SIGTERM", false}};
    for (const Quit& quit : quits) {
        SCOPED_TRACE(quit.name);
        ASSERT_NO_FATAL_FAILURE(startGame(std::string("game-") + quit.name));
        pressKeys(xServer_, window_, "b");
        std::this_thread::sleep_for(200ms);
        freezeSoundServer(sound_, true);
        // The cues fill what the server would take, and the device's thread
        // is left waiting on the frozen server.
        pressKeys(xServer_, window_, "b h");
        std::this_thread::sleep_for(500ms);
        ASSERT_TRUE(childRunning(game_)) << readFile(game_.stderrPath);
        const auto asked = Clock::now();
        if (quit.escape) {
            pressKeys(xServer_, window_, "Escape");
        } else {
            kill(game_.pid, SIGTERM);
        }
        // In the game's own time: a busy machine may keep it waiting to run.
        const TimedExit gone = waitForExitInOwnTime(game_, kQuitTimeout, {xServer_.pid});
        EXPECT_EQ(gone.status, 0) << readFile(game_.stderrPath);
        std::printf("%s, %s: gone after %.0f ms, %.0f ms of its own\n", GetParam().name, quit.name,
                    std::chrono::duration<double, std::milli>(Clock::now() - asked).count(),
                    gone.own.count() / 1000.0);
        freezeSoundServer(sound_, false);
    }
}

TEST_P(SoundServerFaultTest, ARestartedServerIsHeardAgain) {
    ASSERT_NO_FATAL_FAILURE(startGame("game"));
    std::vector<ProcessFigures> figures;
    for (int cycle = 1; cycle <= kRestarts; ++cycle) {
        SCOPED_TRACE("restart " + std::to_string(cycle));
        stopRecording(recording_);
        killSoundServer(sound_);
        pressKeys(xServer_, window_, "b");  // silence, and no wait
        ASSERT_NO_FATAL_FAILURE(startServerAgain("recording-" + std::to_string(cycle) + ".raw"));
        // As a player would: B now and then until it is heard. Under PipeWire
        // a cue is what finds the old device gone.
        auto pressed = Clock::now();
        // In the game's and the server's own time: a busy machine may keep
        // either from running.
        ASSERT_TRUE(waitUntilInOwnTime(
            [&] {
                if (Clock::now() - pressed > kPressInterval) {
                    pressKeys(xServer_, window_, "b");
                    pressed = Clock::now();
                }
                return gameStreamOnServer();
            },
            kReopenTimeout, game_.pid, serverPids()))
            << "the game never opened a stream again; stderr: " << readFile(game_.stderrPath);
        expectAWholeBounce("restart " + std::to_string(cycle));
        figures.push_back(figuresOf(game_.pid));
        std::printf("  fds %d, threads %d, VmRSS %ld kB\n", figures.back().fds,
                    figures.back().threads, figures.back().rssKb);
    }
    // The first reopening may load what stays loaded; from then on, flat.
    const ProcessFigures& first = figures.front();
    const ProcessFigures& last = figures.back();
    EXPECT_EQ(last.fds, first.fds);
    EXPECT_EQ(last.threads, first.threads);
    EXPECT_LE(last.rssKb - first.rssKb, kRssToleranceKb);
    expectAQuickQuit();
    expectNoStall();
}

// The game's first opening held at the server, which then dies under it.
class OpeningFaultTest : public SoundServerFaultTest {
   protected:
    // Native PipeWire: with nothing linked the opening waits on the server
    // once the game has reached it (SDL's PipeWire back-end starts its
    // thread once it is connected).
    void holdAtTheSessionManager() {
        freezeSessionManager(sound_, true);
        ASSERT_NO_FATAL_FAILURE(launchGame("game"));
        ASSERT_TRUE(
            waitUntil([&] { return hasThreadNamed(game_.pid, "SDLPwAudioPlug"); }, kReopenTimeout))
            << "the game never reached the server";
    }

    // PulseAudio makes a stream at once: the game is held (opening_hold.c)
    // with SDL's audio up, the server reached, until the server is frozen;
    // let go, its opening waits on the frozen server.
    void holdAtAFrozenServer() {
        const std::string hold = dir_ + "/hold";
        ASSERT_NO_FATAL_FAILURE(launchGame("game", {"QUARMEL_OPENING_HOLD=" + hold}, kOpeningHold));
        ASSERT_TRUE(
            waitUntil([&] { return std::filesystem::exists(hold + ".reached"); }, kReopenTimeout))
            << "the game never reached the server; stderr: " << readFile(game_.stderrPath);
        ASSERT_FALSE(gameStreamOnServer()) << "a stream before the opening";
        freezeSoundServer(sound_, true);
        std::ofstream(hold + ".go").close();
        ASSERT_TRUE(
            waitUntil([&] { return std::filesystem::exists(hold + ".opening"); }, kReopenTimeout));
        // Long enough for the opening's request to reach the frozen server.
        std::this_thread::sleep_for(200ms);
    }
};

TEST_P(OpeningFaultTest, AServerLostWhileTheGameOpensIsHeardAgain) {
    if (GetParam().kind == ServerKind::pipewire) {
        ASSERT_NO_FATAL_FAILURE(holdAtTheSessionManager());
    } else {
        ASSERT_NO_FATAL_FAILURE(holdAtAFrozenServer());
    }
    killSoundServer(sound_);
    ASSERT_NO_FATAL_FAILURE(startServerAgain("recording.raw"));
    // No cue is needed: a failed opening is a lost device.
    ASSERT_TRUE(waitUntilInOwnTime([&] { return gameStreamOnServer(); }, kReopenTimeout, game_.pid,
                                   serverPids()))
        << "the game never opened a stream on the new server; stderr: "
        << readFile(game_.stderrPath);
    expectAWholeBounce("after a death while opening");
    expectAQuickQuit();
    expectNoStall();
}

std::string serverName(const testing::TestParamInfo<Server>& info) {
    return info.param.name;
}

// B every 0.6 s, as a busy game's cues come (from 7 balls on, no gap between
// two reaches a second), through a restart of native PipeWire, whose lost
// stream only its cues left unplayed tell.
class CuesThroughARestartTest : public SoundServerFaultTest {};

TEST_P(CuesThroughARestartTest, ARestartUnderCuesEveryFewTenthsIsHeardAgain) {
    constexpr auto kCuePace = 600ms;
    ASSERT_NO_FATAL_FAILURE(startGame("game"));
    std::jthread presser([&](std::stop_token stop) {
        for (auto next = Clock::now(); !stop.stop_requested(); next += kCuePace) {
            std::this_thread::sleep_until(next);
            pressKeys(xServer_, window_, "b");
        }
    });
    std::this_thread::sleep_for(2s);  // the pace, on a device that plays it
    killSoundServer(sound_);
    ASSERT_NO_FATAL_FAILURE(startServerAgain("recording.raw"));
    // In the game's and the server's own time: a busy machine may keep
    // either from running.
    const bool reopened = waitUntilInOwnTime([&] { return gameStreamOnServer(); }, kReopenTimeout,
                                             game_.pid, serverPids());
    presser.request_stop();
    presser.join();
    ASSERT_TRUE(reopened) << "cues every 0.6 s never found the server gone; stderr: "
                          << readFile(game_.stderrPath);
    expectAWholeBounce("a restart under cues every 0.6 s");
    expectAQuickQuit();
    expectNoStall();
}

// B every 0.6 s from the game's first frame on, on a server whose sink is
// idle (nothing recorded yet): PulseAudio then takes nothing of the cues for
// some two seconds after the stream opens. A stream that has not begun to
// play is no lost device: it is kept, and the first cues are heard.
class FirstCuesTest : public SoundServerFaultTest {};

TEST_P(FirstCuesTest, CuesFromTheFirstFrameKeepTheStreamAndAreHeard) {
    constexpr auto kCuePace = 600ms;
    // Past the stream's start, the stall rule's second and a close's 0.6 s.
    constexpr auto kWatched = 3500ms;
    // On any machine, at most.
    constexpr auto kWatchedAtMost = 60s;
    // The cue held until the stream began, and the next press's: a stream
    // taken for lost had nothing to play for the first two seconds.
    constexpr std::size_t kListenedFrames = 44100;
    constexpr int kFewestBounces = 2;
    const std::vector<CueFile> cues = ourCues();
    ASSERT_NO_FATAL_FAILURE(launchGame("game"));
    std::atomic<int> presses = 0;
    std::jthread presser([&](std::stop_token stop) {
        for (auto next = Clock::now(); !stop.stop_requested(); next += kCuePace) {
            pressKeys(xServer_, window_, "b");
            ++presses;
            std::this_thread::sleep_until(next + kCuePace);
        }
    });
    std::string first;
    ASSERT_TRUE(waitUntil(
        [&] {
            first = gameStreams();
            return !first.empty();
        },
        kReopenTimeout))
        << "the game never opened a stream; stderr: " << readFile(game_.stderrPath);
    // In the game's and the server's own time: a busy machine may keep
    // either from running.
    OwnTimeWatch watched = watchOwnTime(game_.pid, serverPids());
    // Recorded from the next cue on: a recorder from the start would have
    // the sink playing before the game's stream opens.
    const int pressed = presses;
    ASSERT_TRUE(waitUntil([&] { return presses > pressed; }, kReopenTimeout));
    recording_ = startRecording(sound_, dir_ + "/recording.raw");
    watchPlayer(recording_, game_.pid);
    const std::size_t mark = framePlayingNow(recording_);
    std::vector<std::string> seen{first};
    for (OwnTime sofar = lookAgain(watched); sofar.own < kWatched && sofar.wall < kWatchedAtMost;
         sofar = lookAgain(watched)) {
        std::this_thread::sleep_for(50ms);
        const std::string now = gameStreams();
        if (now != seen.back()) {
            seen.push_back(now);
        }
    }
    presser.request_stop();
    presser.join();
    waitForQuiet(recording_, 200ms);
    std::string streams;
    for (const std::string& s : seen) {
        streams += "[" + s.substr(0, s.find_last_not_of('\n') + 1) + "] ";
    }
    // A second of the sound's own time: while the machine kept the game from
    // running, its next cue came no nearer.
    const std::size_t listenedTo = ownTimeEnd(recording_, mark, kListenedFrames);
    const std::vector<HeardCue> heard = joinDropouts(
        heardCues(recordedSoFar(recording_), cues, mark, listenedTo), kMaxDropout,
        [&](std::size_t from, std::size_t to) { return waitedBetween(recording_, from, to); });
    const std::string report = describe(heard, cues);
    std::printf("sink-inputs: %s\nthe first second recorded, to frame %zu:\n%s", streams.c_str(),
                listenedTo, report.c_str());
    EXPECT_EQ(seen.size(), 1u) << "the game's sink-inputs went " << streams;
    const auto bounces = std::count_if(heard.begin(), heard.end(), [&](const HeardCue& h) {
        return h.cue == kBounce && h.to - h.from >= cues[kBounce].samples.size() / 2;
    });
    EXPECT_GE(bounces, kFewestBounces) << report << "stderr: " << readFile(game_.stderrPath);
    expectAQuickQuit();
    expectNoStall();
}

// The game's descriptors run out under native PipeWire (its soft limit
// lowered below what it holds, as a leaking library would leave it) while
// the server restarts, and come back: the game's stream is opened again once
// there is room, and heard. SDL's PipeWire opening on the new server, denied
// a descriptor midway, would wait for ever, and the quit leave it behind.
class DescriptorsTest : public SoundServerFaultTest {
   protected:
    void setSoftLimit(const std::string& limit) {
        const std::string command =
            "prlimit --pid " + std::to_string(game_.pid) + " --nofile=" + limit + ": 2>&1";
        EXPECT_EQ(runCommand(command, -1), "") << command;
    }
};

TEST_P(DescriptorsTest, DescriptorsRunningOutAndBackLeaveTheGameHeardAgain) {
    constexpr auto kCuePace = 600ms;
    constexpr int kBelowHeld = 10;
    constexpr auto kRunOutFor = 4s;
    ASSERT_NO_FATAL_FAILURE(startGame("game"));
    const std::string soft = runCommand(
        "prlimit --pid " + std::to_string(game_.pid) + " --nofile --output SOFT --noheadings", -1);
    ASSERT_FALSE(soft.empty());
    std::jthread presser([&](std::stop_token stop) {
        for (auto next = Clock::now(); !stop.stop_requested(); next += kCuePace) {
            pressKeys(xServer_, window_, "b");
            std::this_thread::sleep_until(next + kCuePace);
        }
    });
    std::this_thread::sleep_for(1s);
    const ProcessFigures held = figuresOf(game_.pid);
    setSoftLimit(std::to_string(held.fds - kBelowHeld));
    killSoundServer(sound_);
    sound_ = startSoundServer(GetParam().kind, serverDir_);
    ASSERT_FALSE(sound_.processes.empty());
    std::this_thread::sleep_for(kRunOutFor);
    setSoftLimit(soft.substr(0, soft.find_last_not_of(" \n") + 1));
    recording_ = startRecording(sound_, dir_ + "/recording.raw");
    watchPlayer(recording_, game_.pid);
    // In the game's and the server's own time: a busy machine may keep
    // either from running.
    const bool reopened = waitUntilInOwnTime([&] { return gameStreamOnServer(); }, kReopenTimeout,
                                             game_.pid, serverPids());
    presser.request_stop();
    presser.join();
    ASSERT_TRUE(reopened) << "no stream once the descriptors were back; stderr: "
                          << readFile(game_.stderrPath);
    expectAWholeBounce("descriptors back");
    expectAQuickQuit();
    expectNoStall();
}

// Where a sound server's socket was: accepts each connection and hangs up at
// once, as no server answers; the game's tries at a device, counted.
class DeadServerSocket {
   public:
    explicit DeadServerSocket(const std::string& path) {
        std::error_code error;
        std::filesystem::remove(path, error);  // the killed server's
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << path;
        EXPECT_EQ(listen(fd_, 16), 0);
        thread_ = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                pollfd ready{fd_, POLLIN, 0};
                if (poll(&ready, 1, 20) > 0) {
                    const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                    if (client >= 0) {
                        close(client);
                        const std::lock_guard<std::mutex> lock(mutex_);
                        tries_.push_back(Clock::now());
                    }
                }
            }
        });
    }
    ~DeadServerSocket() {
        thread_.request_stop();
        thread_.join();
        close(fd_);
    }
    std::vector<Clock::time_point> tries() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return tries_;
    }

   private:
    int fd_ = -1;
    std::mutex mutex_;
    std::vector<Clock::time_point> tries_;
    std::jthread thread_;
};

long rssKbOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

std::size_t linesIn(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// PulseAudio killed and left down under a game on SDL's own choice of
// driver, which after PulseAudio is ALSA: here without a card, and loud
// about it. The tries go on, ever further apart, each on the server's
// driver alone, and none may cost memory for good, write a line or hold up
// a frame.
class ServerGoneForGoodTest : public SoundServerFaultTest {};

TEST_P(ServerGoneForGoodTest, TriesComeEverFurtherApartAndCostNothing) {
    // Tries after 1, 3, 7 and 15 s, doubling the pause; one a second would
    // make 17 in this time.
    constexpr auto kGoneFor = 17s;
    constexpr std::size_t kFewestTries = 3;
    constexpr std::size_t kMostTries = 6;
    // What a try may leave behind, in resident memory: a loaded library's
    // worth (SDL's ALSA and PulseAudio each leave over 100 kB) is more.
    constexpr long kRssPerTryKb = 48;
    ASSERT_NO_FATAL_FAILURE(startGame("game"));
    pressKeys(xServer_, window_, "b");
    std::this_thread::sleep_for(300ms);
    const std::size_t linesBefore = linesIn(readFile(game_.stderrPath));
    killSoundServer(sound_);
    DeadServerSocket dead(serverDir_ + "/run/pulse/native");
    const auto gone = Clock::now();
    // Resident memory once the first try is over, and at each later one.
    std::vector<std::pair<std::size_t, long>> rssAtTries;
    while (Clock::now() - gone < kGoneFor) {
        std::this_thread::sleep_for(100ms);
        const std::size_t tries = dead.tries().size();
        if (tries > 0 && (rssAtTries.empty() || rssAtTries.back().first < tries)) {
            std::this_thread::sleep_for(300ms);  // the try over
            rssAtTries.emplace_back(tries, rssKbOf(game_.pid));
        }
    }
    const std::vector<Clock::time_point> tries = dead.tries();
    std::ostringstream times;
    for (const Clock::time_point& at : tries) {
        times << " " << std::chrono::duration_cast<std::chrono::milliseconds>(at - gone).count();
    }
    const std::string stderrText = readFile(game_.stderrPath);
    const std::size_t linesAfter = linesIn(stderrText) - linesBefore;
    std::printf("%zu tries in %lld s, at (ms):%s\n", tries.size(),
                static_cast<long long>(kGoneFor.count()), times.str().c_str());
    std::printf("%zu lines on stderr since the server went\n", linesAfter);
    for (const auto& [atTry, rssKb] : rssAtTries) {
        std::printf("  after try %zu: VmRSS %ld kB\n", atTry, rssKb);
    }
    EXPECT_GE(tries.size(), kFewestTries) << "the game gave up on its server";
    EXPECT_LE(tries.size(), kMostTries) << "tried too often";
    // Each pause at least as long as the one before, but for a busy machine.
    for (std::size_t i = 2; i < tries.size(); ++i) {
        EXPECT_GE(tries[i] - tries[i - 1], tries[i - 1] - tries[i - 2] - 500ms)
            << "try " << i + 1 << " came sooner after the one before than that one did";
    }
    EXPECT_EQ(linesAfter, 0u) << stderrText;
    ASSERT_GE(rssAtTries.size(), 2u);
    const auto& [firstTry, firstRss] = rssAtTries.front();
    const auto& [lastTry, lastRss] = rssAtTries.back();
    const long perTryKb = (lastRss - firstRss) / static_cast<long>(lastTry - firstTry);
    std::printf("VmRSS %+ld kB a try over tries %zu to %zu\n", perTryKb, firstTry, lastTry);
    EXPECT_LE(perTryKb, kRssPerTryKb);
    expectAQuickQuit();
    expectNoStall();
}

// Lost once and left down long enough for the pauses to grow, then back;
// lost again, it is tried again after the first pause, not the last one.
class SecondLossTest : public SoundServerFaultTest {};

TEST_P(SecondLossTest, ASecondLossStartsAgainFromTheFirstPause) {
    // Two failed tries leave a pause of 4 s; the first is 1 s, and a quarter
    // more to see the loss. A busy machine gets the rest.
    constexpr std::size_t kFailedTries = 2;
    constexpr auto kFirstTryWithin = 3500ms;
    constexpr auto kTriesTimeout = 15s;
    ASSERT_NO_FATAL_FAILURE(startGame("game"));
    killSoundServer(sound_);
    {
        DeadServerSocket dead(serverDir_ + "/run/pulse/native");
        ASSERT_TRUE(waitUntil([&] { return dead.tries().size() >= kFailedTries; }, kTriesTimeout))
            << dead.tries().size() << " tries";
    }
    ASSERT_NO_FATAL_FAILURE(startServerAgain("recording.raw"));
    ASSERT_TRUE(waitUntilInOwnTime([&] { return gameStreamOnServer(); }, kTriesTimeout, game_.pid,
                                   serverPids()))
        << "the game never came back to its server; stderr: " << readFile(game_.stderrPath);
    // Back as the player hears it: a stream the server shows may still be in
    // its opening, and a loss then is one more failed try, rightly paused as
    // long as the last.
    expectAWholeBounce("back on its server");
    // Its recorder goes with the server.
    stopRecording(recording_);
    killSoundServer(sound_);
    DeadServerSocket dead(serverDir_ + "/run/pulse/native");
    const auto lost = Clock::now();
    ASSERT_TRUE(waitUntil([&] { return !dead.tries().empty(); }, kTriesTimeout));
    const auto firstTry = dead.tries().front() - lost;
    std::printf("first try %lld ms after the second loss\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(firstTry).count()));
    EXPECT_LT(firstTry, kFirstTryWithin) << "the pause went on from the first loss";
    expectAQuickQuit();
}

// An unplugged headset, as a test can make one: a second null sink added and
// taken away again, which SDL tells as a device removed. The game's own
// device plays on, the next cue at once.
class UnrelatedDeviceTest : public SoundServerFaultTest {
   protected:
    std::string defaultSink() const {
        const std::string info = runClientCommand(sound_, "pactl info 2>/dev/null");
        const std::size_t at = info.find("Default Sink: ");
        return at == std::string::npos ? "" : info.substr(at, info.find('\n', at) - at);
    }

    // R and B once: the bounce heard, if not whole (a busy machine drops
    // parts of one), then at least mostly; a game that let its device go
    // plays nothing.
    void expectABounceAtOnce(const std::string& label) {
        const std::vector<CueFile> cues = ourCues();
        // Listened to for 0.4 s of the sound's own time: while a busy machine
        // keeps the player, the server or the recorder waiting, the cue comes
        // no nearer.
        constexpr std::size_t kListenedFrames = 44100 * 2 / 5;
        const std::size_t mark = recordedUpToNow(recording_);
        pressKeys(xServer_, window_, "r b");
        waitUntil(
            [&] {
                return recordedFrames(recording_) >=
                       ownTimeEnd(recording_, mark, kListenedFrames);
            },
            10s);
        waitForQuiet(recording_, 200ms);
        const std::vector<HeardCue> heard = joinDropouts(
            heardCues(recordedSoFar(recording_), cues, mark), kMaxDropout,
            [&](std::size_t from, std::size_t to) { return waitedBetween(recording_, from, to); });
        const std::string report = describe(heard, cues);
        std::printf("%s, %s:\n%s", GetParam().name, label.c_str(), report.c_str());
        EXPECT_TRUE(std::any_of(heard.begin(), heard.end(),
                                [&](const HeardCue& h) {
                                    return h.cue == kBounce &&
                                           h.to - h.from >= cues[kBounce].samples.size() / 2;
                                }))
            << label << ": the bounce right after was not heard\n"
            << report;
    }
};

TEST_P(UnrelatedDeviceTest, AnotherSinkComingAndGoingLeavesTheGamesDeviceAlone) {
    constexpr int kCycles = 3;
    // SDL hears of a sink within milliseconds; a game that takes the
    // removal for its own has let its device go by then.
    constexpr auto kHeard = 300ms;
    ASSERT_NO_FATAL_FAILURE(startGame("game"));
    recording_ = startRecording(sound_, dir_ + "/recording.raw");
    watchPlayer(recording_, game_.pid);
    const std::string streams = gameStreams();
    const std::string sink = defaultSink();
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        std::string module =
            runClientCommand(sound_, "pactl load-module module-null-sink sink_name=other 2>&1");
        module.erase(module.find_last_not_of(" \n") + 1);
        ASSERT_FALSE(module.empty());
        std::this_thread::sleep_for(kHeard);
        ASSERT_EQ(defaultSink(), sink) << "the new sink became the default";
        runClientCommand(sound_, "pactl unload-module " + module);
        std::this_thread::sleep_for(kHeard);
        expectABounceAtOnce("sink " + module + " gone");
        EXPECT_EQ(gameStreams(), streams) << "the game opened its device again";
    }
    expectAQuickQuit();
    expectNoStall();
}

// A server the machine keeps from running for a while, as a crowded machine
// now and then does: the cue queued meanwhile waits for it, and the game
// keeps its stream. A back-end that tells a lost server as a removed device
// needs no other sign of one.
class StarvedServerTest : public SoundServerFaultTest {};

TEST_P(StarvedServerTest, AServerKeptFromRunningKeepsTheGamesStream) {
    // Longer than a device may take nothing of a cue before it is taken for
    // lost where nothing tells a loss.
    constexpr auto kKeptFromRunning = 1500ms;
    ASSERT_NO_FATAL_FAILURE(startGame("game"));
    recording_ = startRecording(sound_, dir_ + "/recording.raw");
    watchPlayer(recording_, game_.pid);
    expectAWholeBounce("before");
    const std::string streams = gameStreams();
    freezeSoundServer(sound_, true);
    pressKeys(xServer_, window_, "b");
    std::this_thread::sleep_for(kKeptFromRunning);
    freezeSoundServer(sound_, false);
    expectAWholeBounce("after");
    EXPECT_EQ(gameStreams(), streams) << "the game let its stream go";
    expectAQuickQuit();
    expectNoStall();
}

INSTANTIATE_TEST_SUITE_P(Servers, CuesThroughARestartTest, testing::Values(kServers[2]),
                         serverName);
// No driver named: SDL's own choice, as a player's game makes it.
constexpr Server kUnforcedPulseAudio{"pulseaudioUnforced", ServerKind::pulseaudio, ""};
INSTANTIATE_TEST_SUITE_P(Servers, ServerGoneForGoodTest, testing::Values(kUnforcedPulseAudio),
                         serverName);
INSTANTIATE_TEST_SUITE_P(Servers, SecondLossTest, testing::Values(kServers[0]), serverName);
INSTANTIATE_TEST_SUITE_P(Servers, DescriptorsTest, testing::Values(kServers[2]), serverName);
INSTANTIATE_TEST_SUITE_P(Servers, FirstCuesTest, testing::Values(kServers[0]), serverName);
INSTANTIATE_TEST_SUITE_P(Servers, UnrelatedDeviceTest, testing::ValuesIn(kServers), serverName);
INSTANTIATE_TEST_SUITE_P(Servers, StarvedServerTest, testing::Values(kServers[0], kServers[1]),
                         serverName);


INSTANTIATE_TEST_SUITE_P(Servers, SoundServerFaultTest, testing::ValuesIn(kServers), serverName);
INSTANTIATE_TEST_SUITE_P(Servers, OpeningFaultTest, testing::Values(kServers[0], kServers[2]),
                         serverName);

}  // namespace
