// SPDX-License-Identifier: MIT
// The real game heard through a real sound server: PulseAudio, and PipeWire
// through SDL's own PipeWire back-end, each of our own with a null sink whose
// monitor is recorded and held against the cue files sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "harness.h"
#include "heard_cues.h"
#include "sound_server.h"
#include "wav_maker.h"

namespace {

constexpr auto kExitTimeout = 10s;
constexpr std::size_t kRate = 44100;
constexpr int kBounce = 0;
constexpr int kHit = 1;
// A busy machine delays the player's writes now and then: the server then
// plays silence and then drops what came late (up to 23 ms of the cue here).
constexpr std::size_t kMaxDropout = 1024;
// The new ball's first bounce comes after more than a second of play; the
// score shows play in tenths of a second.
constexpr int kNearlyASecond = 9;
constexpr int kStartLives = 3;
constexpr int kAttempts = 3;
// A hit that a key is to cut off lasts a second and a half, five times our
// own: however late a busy machine types the key, it finds the hit playing.
constexpr std::size_t kLongHitFrames = kRate * 3 / 2;

struct Server {
    const char* name;
    ServerKind kind;
    const char* sdlDriver;
};

constexpr Server kServers[] = {
    {"pulseaudio", ServerKind::pulseaudio, "pulseaudio"},
    {"pipewire", ServerKind::pipewire, "pipewire"},
};

// What one stretch of the recording must be.
struct Expected {
    int cue;
    bool whole;  // else cut off after its start
};

struct CueCase {
    const char* name;
    // Typed after a restart (R), one after the other.
    std::vector<std::string> keyGroups;
    std::chrono::milliseconds listen;
    std::vector<Expected> heard;
    // The hit the long one, and the keys after it later: the game, however
    // slowly it runs, has started the hit before they come, and it still
    // plays when they do.
    bool longHit = false;
};

// The restart empties the arena; its first new ball needs more than a second
// to reach the floor or a wall, so the keys' cues are heard alone. The last
// case waits for that ball.
const CueCase kCases[] = {
    {"bPlaysTheBounceCue", {"b"}, 400ms, {{kBounce, true}}},
    {"hPlaysTheHitCue", {"h"}, 500ms, {{kHit, true}}},
    {"aNewCueCutsOffThePlayingOne", {"h", "b"}, 400ms, {{kHit, false}, {kBounce, true}}, true},
    // Long enough to hear where the hit would have ended.
    {"mStopsAPlayingCue", {"h", "m"}, 1200ms, {{kHit, false}}, true},
    // Muted, both keys; then unmuted, B: only that last cue is heard.
    {"nothingPlaysWhileMuted", {"m b h", "m b"}, 300ms, {{kBounce, true}}},
    {"aBounceInPlayIsHeard", {}, 2500ms, {{kBounce, true}}},
};

// Of our own making, and no stretch of it like another, so that what is heard
// of it is placed in it as surely as with a cue file.
std::vector<std::int16_t> longHitSamples() {
    std::vector<std::int16_t> samples(kLongHitFrames);
    std::uint32_t state = 0x2545f491u;
    for (std::int16_t& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<std::int16_t>(static_cast<int>(state >> 18) - 8192);
    }
    return samples;
}

void writeCue(const std::string& path, const std::vector<std::int16_t>& samples) {
    std::string data;
    for (std::int16_t sample : samples) {
        data += le16(static_cast<std::uint16_t>(sample));
    }
    std::ofstream(path, std::ios::binary) << wavFile(WavFormat{}, data);
}

void PrintTo(const Server& server, std::ostream* os) {
    *os << server.name;
}

void PrintTo(const CueCase& c, std::ostream* os) {
    *os << c.name;
}

using Param = std::tuple<Server, CueCase>;

class HeardThroughAServerTest : public XvfbTest, public testing::WithParamInterface<Param> {
   protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(XvfbTest::SetUp());
        dir_ = makeTempDir(std::string("pulse-") + std::get<0>(GetParam()).name);
        sound_ = startSoundServer(std::get<0>(GetParam()).kind, dir_ + "/server");
        ASSERT_FALSE(sound_.processes.empty());
    }
    void TearDown() override {
        XvfbTest::TearDown();
        stopRecording(recording_);
        stopSoundServer(sound_);
    }

    // R and the case's keys, and how far the recording holds the case: a
    // busy machine may keep the listening on past what a case hears: the
    // new ball's first bounce (after nearly a second of the new game, by the
    // title's score) for the keys' cases, its first hit (a life lost) for the
    // ball's; while muted not even that bounce is heard. Heard is what was
    // played before the title first showed it, whether or not a busy
    // recorder had written it yet; closedEarly says the title did so before
    // the listening was over.
    std::size_t listenToTheCase(const CueCase& c, bool* closedEarly) {
        pressKeys(xServer_, window_, "r");
        const auto caseHolds = [&](const Status& now) {
            return c.keyGroups.empty() ? now.lives == kStartLives
                                       : now.score < kNearlyASecond ||
                                             now.rest.find(kMutedFlag) != std::string::npos;
        };
        std::size_t holdsUpTo = 0;
        std::atomic<std::size_t> until = SIZE_MAX;
        bool restarted = false;
        const auto look = [&] {
            const std::size_t recorded = framePlayingNow(recording_);
            const std::optional<Status> now = parseStatus(title());
            restarted = restarted || (now && now->score < kNearlyASecond);
            if (!restarted || !now || caseHolds(*now)) {
                holdsUpTo = recorded;
            } else {
                until = holdsUpTo;
            }
        };
        std::jthread titleWatch([&](std::stop_token stop) {
            while (!stop.stop_requested() && until == SIZE_MAX) {
                look();
                std::this_thread::sleep_for(20ms);
            }
        });
        for (const std::string& keys : c.keyGroups) {
            pressKeys(xServer_, window_, keys);
            std::this_thread::sleep_for(c.longHit ? 300ms : 100ms);
        }
        std::this_thread::sleep_for(c.listen);
        waitForQuiet(recording_, 200ms);
        titleWatch.request_stop();
        titleWatch.join();
        *closedEarly = until != SIZE_MAX;
        if (until == SIZE_MAX) {
            look();
        }
        // What plays after the last look, on the way out, is no part of the
        // case (such as the ball's first hit while the game waits for its
        // Escape).
        return until == SIZE_MAX ? holdsUpTo : until.load();
    }

    std::string dir_;
    SoundServer sound_;
    Recording recording_;
};

TEST_P(HeardThroughAServerTest, RecordingHoldsTheCues) {
    const Server& server = std::get<0>(GetParam());
    const CueCase& c = std::get<1>(GetParam());
    const std::vector<CueFile> files = ourCues();
    std::vector<CueFile> cues = files;

    const std::string gameDir = dir_ + "/game";
    std::filesystem::create_directories(gameDir);
    copySoundsInto(gameDir);
    if (c.longHit) {
        cues[kHit].samples = longHitSamples();
        std::filesystem::remove(gameDir + "/sounds/Hit_01.wav");
        writeCue(gameDir + "/sounds/Hit_01.wav", cues[kHit].samples);
    }
    recording_ = startRecording(sound_, dir_ + "/recording.raw");
    std::vector<std::string> env = sound_.clientEnv;
    env.push_back(std::string("SDL_AUDIO_DRIVER=") + server.sdlDriver);
    ASSERT_NO_FATAL_FAILURE(startWithWindow({gamePath()}, gameDir, env));
    watchPlayer(recording_, game_.pid);
    ASSERT_TRUE(isStatusLine(waitForStatusLine()));

    // The device opens a little after the first frame; it is ready once its
    // stream shows on the server. Nothing is played to find out, so that no
    // cue of a probe can stray into the case.
    ASSERT_TRUE(waitUntil(
        [&] { return !runClientCommand(sound_, "pactl list short sink-inputs").empty(); }, 10s))
        << "the game never opened a stream; stderr: " << readFile(game_.stderrPath);
    // The server lists the game by its name.
    const std::string clients = runClientCommand(sound_, "pactl list clients");
    EXPECT_NE(clients.find("application.name = \"" + kListedName + "\""), std::string::npos)
        << clients;
    // What the recording holds of the case from mark up to upTo.
    const auto hear = [&](const std::vector<std::int16_t>& recorded, std::size_t mark,
                          std::size_t upTo) {
        return joinDropouts(
            heardCues(recorded, cues, mark, std::min(upTo, recorded.size())), kMaxDropout,
            [&](std::size_t from, std::size_t to) { return waitedBetween(recording_, from, to); });
    };
    std::size_t mark = 0;
    std::size_t heardUpTo = 0;
    bool closedEarly = false;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (attempt > 1) {
            pressKeys(xServer_, window_, "r");  // no ball of the last try bounces in the next
        }
        std::this_thread::sleep_for(300ms);
        mark = recordedUpToNow(recording_);
        heardUpTo = listenToTheCase(c, &closedEarly);
        // So busy a machine that the new game's first second ran out before
        // the keys' cues were in, or before the last of them was over, has
        // told nothing of the case: again. Not for a ball in play, whose
        // bounces go on past any end: after R the next game's first ball,
        // the generator's next, may meet a wall sooner than this one.
        const std::vector<HeardCue> soFar = hear(recordedSoFar(recording_), mark, heardUpTo);
        const bool lastCutByTheCase = !c.keyGroups.empty() && !soFar.empty() &&
                                      soFar.back().end + kMaxDropout >= heardUpTo;
        if (!closedEarly || (soFar.size() >= c.heard.size() && !lastCutByTheCase)) {
            break;
        }
        std::printf("attempt %d: the case's time ran out at sample %zu, before its cues\n", attempt,
                    heardUpTo);
    }
    pressKeys(xServer_, window_, "Escape");
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 0);
    const std::vector<std::int16_t> recorded = stopRecording(recording_);
    heardUpTo = std::min(heardUpTo, recorded.size());
    std::vector<HeardCue> heard = hear(recorded, mark, heardUpTo);
    const std::string report = describe(heard, cues);
    // The ball's first hit, which the title showed, ends its case; a sink
    // that dropped sound before it has the hit's cue sooner in the recording
    // than its time, so it may fall inside what is heard: the last then.
    if (c.keyGroups.empty() && closedEarly && !heard.empty() && heard.back().cue == kHit) {
        heard.pop_back();
    }
    std::printf("%s, %s: from sample %zu of %zu:\n%s", server.name, c.name, mark, recorded.size(),
                report.c_str());
    if (c.keyGroups.empty()) {
        // A ball in play bounces again and again, and a bounce may cut off
        // the one before: at least one whole bounce, and bounces only.
        ASSERT_FALSE(heard.empty()) << "no bounce heard";
        EXPECT_GE(heard[0].at - mark, kRate) << "a bounce before the ball could reach a wall\n"
                                             << report;
        EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [&](const HeardCue& h) {
            return lostAtEnd(h, cues) <= kMaxDropout;
        })) << report;
        for (const HeardCue& h : heard) {
            EXPECT_EQ(h.cue, kBounce) << report;
            EXPECT_LE(lostAtStart(h, cues), kMaxDropout) << report;
        }
        return;
    }
    ASSERT_EQ(heard.size(), c.heard.size()) << report;
    for (std::size_t i = 0; i < c.heard.size(); ++i) {
        const HeardCue& h = heard[i];
        SCOPED_TRACE("stretch " + std::to_string(i) + "\n" + report);
        EXPECT_EQ(h.cue, c.heard[i].cue);
        // A dropout may take the last few samples; a cut cue loses far more.
        EXPECT_EQ(lostAtEnd(h, cues) <= kMaxDropout, c.heard[i].whole) << lostAtEnd(h, cues);
        if (h.cue < 0) {
            continue;
        }
        // Every sample the same as in the file, but for a dropout or two,
        // and what more the machine took while it kept the sound waiting: a
        // quarter of our cue, or of the short bounce one dropout.
        const std::size_t lost = lostAtStart(h, cues) + h.lost;
        EXPECT_LE(lostAtStart(h, cues), kMaxDropout);
        EXPECT_LE(lost, std::max(files[h.cue].samples.size() / 4, kMaxDropout) + h.waited);
        if (!c.heard[i].whole && i + 1 == c.heard.size()) {
            // Cut off by the game, not by the end of the listening.
            EXPECT_GE(heardUpTo - h.end, kRate / 10) << "heard up to " << heardUpTo;
        }
        if (i > 0 && !c.heard[i - 1].whole) {
            // The new cue starts where the old one was cut: at once, unless
            // its own first period came late.
            const std::size_t cut = heard[i - 1].end;
            const std::size_t start = h.at - std::min(h.at, h.from);
            EXPECT_TRUE(lost > 0 ? h.at >= cut && h.at - cut <= kRate / 2 : start == cut)
                << "cut at " << cut << ", next cue starts at " << start;
        }
    }
}

std::string caseName(const testing::TestParamInfo<Param>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Cases, HeardThroughAServerTest,
                         testing::Combine(testing::ValuesIn(kServers), testing::ValuesIn(kCases)),
                         caseName);

// HOME set but empty, as a service may start a program, and no
// XDG_CONFIG_HOME: libpulse, handed that HOME, says of each path it would
// make from it that it found no home. An empty HOME is no home: the game is
// quiet, and its cue heard.
class EmptyHomeTest : public XvfbTest {
   protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(XvfbTest::SetUp());
        dir_ = makeTempDir("pulse-empty-home");
        sound_ = startSoundServer(ServerKind::pulseaudio, dir_ + "/server");
        ASSERT_FALSE(sound_.processes.empty());
    }
    void TearDown() override {
        XvfbTest::TearDown();
        stopRecording(recording_);
        stopSoundServer(sound_);
    }
    std::string dir_;
    SoundServer sound_;
    Recording recording_;
};

TEST_F(EmptyHomeTest, TheGameSaysNothingAndIsHeard) {
    const std::vector<CueFile> cues = ourCues();
    const std::string gameDir = dir_ + "/game";
    std::filesystem::create_directories(gameDir);
    copySoundsInto(gameDir);
    recording_ = startRecording(sound_, dir_ + "/recording.raw");
    std::vector<std::string> env = sound_.clientEnv;
    env.insert(env.end(), {"SDL_AUDIO_DRIVER=pulseaudio", "XDG_CONFIG_HOME="});
    // The harness removes a variable given empty; env sets it so.
    ASSERT_NO_FATAL_FAILURE(startWithWindow({"env", "HOME=", gamePath()}, gameDir, env));
    watchPlayer(recording_, game_.pid);
    ASSERT_TRUE(isStatusLine(waitForStatusLine()));
    ASSERT_TRUE(waitUntil(
        [&] { return !runClientCommand(sound_, "pactl list short sink-inputs").empty(); }, 10s))
        << "the game never opened a stream; stderr: " << readFile(game_.stderrPath);
    std::this_thread::sleep_for(300ms);
    const std::size_t mark = recordedUpToNow(recording_);
    pressKeys(xServer_, window_, "r b");
    std::this_thread::sleep_for(400ms);
    waitForQuiet(recording_, 200ms);
    pressKeys(xServer_, window_, "Escape");
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 0);
    EXPECT_EQ(readFile(game_.stderrPath), "");
    const std::vector<HeardCue> heard = joinDropouts(
        heardCues(stopRecording(recording_), cues, mark), kMaxDropout,
        [&](std::size_t from, std::size_t to) { return waitedBetween(recording_, from, to); });
    const std::string report = describe(heard, cues);
    std::printf("with an empty HOME:\n%s", report.c_str());
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [&](const HeardCue& h) {
        return h.cue == kBounce && h.to - h.from >= cues[kBounce].samples.size() / 2;
    })) << report;
}

}  // namespace
