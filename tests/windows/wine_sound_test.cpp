// SPDX-License-Identifier: MIT
// The Windows build's cues, played by the Windows sound player under Wine,
// heard through a PulseAudio server of the test's own and held against the
// cue files sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "heard_cues.h"
#include "sound_server.h"
#include "wav_maker.h"
#include "wine.h"

namespace {

constexpr int kBounce = 0;
constexpr int kHit = 1;
constexpr std::size_t kMaxDropout = 1024;
constexpr std::size_t kMaxEndLoss = 512;
constexpr std::size_t kRate = 44100;

class WineHeardTest : public WineTest {
   protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WineTest::SetUp());
        dir_ = makeTempDir("wine-heard");
        sound_ = startSoundServer(ServerKind::pulseaudio, dir_ + "/server");
        ASSERT_FALSE(sound_.processes.empty());
    }
    void TearDown() override {
        WineTest::TearDown();
        stopRecording(recording_);
        stopSoundServer(sound_);
    }
    bool soundAfter(std::size_t mark) {
        const std::vector<std::int16_t> sofar = recordedSoFar(recording_);
        return std::any_of(sofar.begin() + std::min(mark, sofar.size()), sofar.end(),
                           [](std::int16_t s) { return s != 0; });
    }
    // Starts exe in dir with the recording running; a fatal failure when no
    // status line comes.
    void startGame(const std::string& exe, const std::string& dir,
                   const std::string& wineDebug = "-all") {
        recording_ = startRecording(sound_, dir_ + "/recording.raw");
        std::vector<std::string> env = sound_.clientEnv;
        env.push_back("WINEDEBUG=" + wineDebug);
        startWine(exe, dir, env);
        ASSERT_FALSE(findWineWindow().empty())
            << "no window; stderr: " << readFile(game_.stderrPath);
        watchPlayer(recording_, game_.pid);
        ASSERT_TRUE(isStatusLine(waitForStatusLine(kWineStart)));
    }
    // Wine's player drops some short cues, and its sound may take a moment to
    // come up: the key is pressed until its cue is heard, a bounded number of
    // times. True when most of the cue was heard after one press.
    bool pressUntilHeard(const std::string& key, int cue) {
        const std::vector<CueFile> cues = ourCues();
        for (int tries = 0; tries < 20; ++tries) {
            const std::size_t mark = recordedFrames(recording_);
            sendKeysToWindow(xServer_, window_, key);
            if (!waitUntil([&] { return soundAfter(mark); }, 1500ms)) {
                continue;
            }
            waitForQuiet(recording_, 300ms);
            const std::vector<HeardCue> heard =
                joinDropouts(heardCues(recordedSoFar(recording_), cues, mark), kMaxDropout,
                             [&](std::size_t from, std::size_t to) {
                                 return waitedBetween(recording_, from, to);
                             });
            std::printf("wine, %s, try %d:\n%s", key.c_str(), tries, describe(heard, cues).c_str());
            for (const HeardCue& h : heard) {
                if (h.cue == cue && h.to - h.from >= cues[cue].samples.size() / 2) {
                    return true;
                }
            }
        }
        return false;
    }
    // Types keys and listens; the recording's length before the keys.
    std::size_t play(const std::string& keys, std::chrono::milliseconds listen) {
        const std::size_t mark = recordedFrames(recording_);
        sendKeysToWindow(xServer_, window_, keys);
        std::this_thread::sleep_for(listen);
        waitForQuiet(recording_, 200ms);
        return mark;
    }

    std::string dir_;
    SoundServer sound_;
    Recording recording_;
};

TEST_F(WineHeardTest, BAndHPlayTheirCuesThroughTheServer) {
    const std::vector<CueFile> cues = ourCues();
    const std::string gameDir = dir_ + "/game";
    std::filesystem::copy(kWindowsDist, gameDir, std::filesystem::copy_options::recursive);
    ASSERT_NO_FATAL_FAILURE(startGame(gameDir + "/quarmel-dodge.exe", gameDir));

    // Wine's sound may take a moment to come up: B until it is heard.
    bool heardProbe = false;
    for (int tries = 0; tries < 20 && !heardProbe; ++tries) {
        const std::size_t before = recordedFrames(recording_);
        sendKeysToWindow(xServer_, window_, "b");
        heardProbe = waitUntil([&] { return soundAfter(before); }, 1500ms);
    }
    ASSERT_TRUE(heardProbe) << "nothing heard from the game under Wine";
    waitForQuiet(recording_, 300ms);

    // A restart first: the new ball needs more than a second to bounce.
    const std::size_t hitMark = play("r h", 600ms);
    const std::size_t bounceMark = play("b", 400ms);
    sendKeysToWindow(xServer_, window_, "Escape");
    EXPECT_EQ(waitForGameExit(), 0);
    const std::vector<std::int16_t> recorded = stopRecording(recording_);

    struct Part {
        const char* key;
        int cue;
        std::size_t begin;
        std::size_t end;
    };
    for (const Part& part :
         {Part{"H", kHit, hitMark, bounceMark}, Part{"B", kBounce, bounceMark, recorded.size()}}) {
        const std::vector<HeardCue> heard = joinDropouts(
            heardCues(recorded, cues, part.begin, part.end), kMaxDropout,
            [&](std::size_t from, std::size_t to) { return waitedBetween(recording_, from, to); });
        const std::string report = describe(heard, cues);
        std::printf("wine, %s: samples %zu..%zu:\n%s", part.key, part.begin, part.end,
                    report.c_str());
        // A ball may bounce after the key's cue on a machine slow enough to
        // stretch the run past its first second, and the last game's ball
        // before it, while the keys are on their way: that bounce is cut by
        // the key's cue.
        ASSERT_FALSE(heard.empty()) << part.key << ": nothing heard";
        const auto keys = std::find_if(heard.begin(), heard.end(),
                                       [&](const HeardCue& c) { return c.cue == part.cue; });
        ASSERT_NE(keys, heard.end()) << part.key << ": its cue not heard\n" << report;
        for (auto before = heard.begin(); before != keys; ++before) {
            EXPECT_TRUE(before->cue == kBounce && before->end <= keys->at)
                << part.key << ": heard before its cue\n" << report;
        }
        const HeardCue& h = *keys;
        // Every sample heard is the file's. Wine's player drops about 5 ms
        // at either end of a cue (220 samples each here), and more while a
        // busy machine keeps it waiting to run.
        const std::size_t waitedAtStart = waitedBetween(recording_, part.begin, h.at);
        const std::size_t waitedAtEnd = waitedBetween(recording_, h.at, h.end + lostAtEnd(h, cues));
        EXPECT_LE(h.lost, cues[h.cue].samples.size() / 4 + h.waited) << part.key << "\n" << report;
        EXPECT_LE(lostAtStart(h, cues), kMaxEndLoss + waitedAtStart) << part.key << "\n" << report;
        EXPECT_LE(lostAtEnd(h, cues), kMaxEndLoss + waitedAtEnd) << part.key << "\n" << report;
    }
}

// The player opens no path longer than MAX_PATH: a game unpacked this deep
// still plays its cues. Started from a folder without sounds, so they come
// from beside the game.
TEST_F(WineHeardTest, CuesWhosePathsPassThreeHundredCharactersAreHeard) {
    std::string gameDir = dir_ + "/game";
    while (("Z:" + gameDir + "/sounds/bounce.wav").size() <= 320) {
        gameDir += "/a-folder-name-of-forty-characters-long-";
    }
    std::filesystem::create_directories(gameDir);
    std::filesystem::copy(kWindowsDist, gameDir, std::filesystem::copy_options::recursive);
    const std::string work = makeTempDir("wine-deep-work");
    ASSERT_NO_FATAL_FAILURE(startGame(gameDir + "/quarmel-dodge.exe", work));
    EXPECT_TRUE(title().ends_with(kKeyHelp)) << "found, so no flag: " << title();
    EXPECT_TRUE(pressUntilHeard("h", kHit)) << "no hit cue heard";
    EXPECT_TRUE(pressUntilHeard("b", kBounce)) << "no bounce cue heard";
    sendKeysToWindow(xServer_, window_, "Escape");
    EXPECT_EQ(waitForGameExit(), 0);
}

// A hit of four seconds, no stretch of it like another, so that what is
// heard of it is placed in it as surely as with a cue file.
std::vector<std::int16_t> longHitSamples() {
    std::vector<std::int16_t> samples(kRate * 4);
    std::uint32_t state = 0x2545f491u;
    for (std::int16_t& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<std::int16_t>(static_cast<int>(state >> 18) - 8192);
    }
    return samples;
}

// M and R stop the playing cue, as on the other platforms: the long hit is
// cut off where the key comes and silence follows. R empties the arena
// first, so that no ball bounces in the second that follows; a case that
// a slow machine stretched past that is tried again. The ball that the R
// under test brings may bounce off a wall at once: its cue is the new
// game's.
TEST_F(WineHeardTest, MAndRCutOffAPlayingCue) {
    std::vector<CueFile> cues = ourCues();
    cues[kHit].samples = longHitSamples();
    const std::string gameDir = dir_ + "/game";
    std::filesystem::copy(kWindowsDist, gameDir, std::filesystem::copy_options::recursive);
    std::string data;
    for (std::int16_t sample : cues[kHit].samples) {
        data += le16(static_cast<std::uint16_t>(sample));
    }
    std::filesystem::remove(gameDir + "/sounds/Hit_01.wav");
    std::ofstream(gameDir + "/sounds/Hit_01.wav", std::ios::binary) << wavFile(WavFormat{}, data);
    ASSERT_NO_FATAL_FAILURE(startGame(gameDir + "/quarmel-dodge.exe", gameDir));
    ASSERT_TRUE(pressUntilHeard("r b", kBounce)) << "nothing heard from the game under Wine";

    for (const std::string key : {"m", "r"}) {
        bool tried = false;
        for (int tries = 0; tries < 5 && !tried; ++tries) {
            sendKeysToWindow(xServer_, window_, "r");
            waitForQuiet(recording_, 300ms);
            const std::size_t mark = recordedUpToNow(recording_);
            sendKeysToWindow(xServer_, window_, "h");
            if (!waitUntil([&] { return soundAfter(mark); }, 1500ms)) {
                continue;
            }
            const std::size_t keyAt = framePlayingNow(recording_);
            sendKeysToWindow(xServer_, window_, key);
            std::this_thread::sleep_for(700ms);
            const std::size_t end = recordedUpToNow(recording_);
            if (key == "m") {
                sendKeysToWindow(xServer_, window_, "m");
            }
            const std::vector<HeardCue> heard =
                joinDropouts(heardCues(recordedSoFar(recording_), cues, mark, end), kMaxDropout,
                             [&](std::size_t from, std::size_t to) {
                                 return waitedBetween(recording_, from, to);
                             });
            const std::string report = describe(heard, cues);
            std::printf("wine, h then %s:\n%s", key.c_str(), report.c_str());
            const auto hit = std::find_if(heard.begin(), heard.end(),
                                          [](const HeardCue& h) { return h.cue == kHit; });
            // Not heard before the key, or a bounce cut it before the key came.
            if (hit == heard.end() || (hit + 1 != heard.end() && (hit + 1)->at < keyAt)) {
                continue;
            }
            tried = true;
            EXPECT_GT(lostAtEnd(*hit, cues), kRate * 2) << key << " did not cut the hit off\n"
                                                        << report;
            EXPECT_LE(hit->end + kRate / 4, end) << key << ": the hit still played\n" << report;
            // Wine's player may let the few samples it was mixing out as it
            // stops: a crumb right at the cut, no cue.
            const auto crumb = [&](const HeardCue& h) {
                return h.cue < 0 && h.end - h.at <= kMaxEndLoss && h.at <= hit->end + kMaxEndLoss;
            };
            const auto after = std::find_if(hit + 1, heard.end(), [&](const HeardCue& h) {
                return !crumb(h) && (key != "r" || h.cue != kBounce || h.at < keyAt);
            });
            EXPECT_EQ(after, heard.end()) << key << ": sound after the cut\n" << report;
        }
        EXPECT_TRUE(tried) << "the hit was never heard before " << key;
    }
    sendKeysToWindow(xServer_, window_, "Escape");
    EXPECT_EQ(waitForGameExit(), 0);
}

// What Wine's player was asked to play (trace+winmm): the flags of each
// call that names a sound, and the file names it opened.
struct PlayerCalls {
    std::set<std::string> flags;
    std::vector<std::string> files;
};

PlayerCalls playerCalls(const std::string& trace) {
    PlayerCalls calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(":MULTIMEDIA_PlaySound ") != std::string::npos &&
            line.find("pszSound='0000000000000000'") == std::string::npos) {
            const std::size_t at = line.find("fdwSound=");
            calls.flags.insert(at == std::string::npos ? line : line.substr(at + 9, 8));
        }
        // A memory image is traced as a name too, without a drive.
        const std::size_t name = line.find(":proc_PlaySound SoundName=L\"Z:");
        if (name != std::string::npos) {
            calls.files.push_back(line.substr(name + 26));
        }
    }
    return calls;
}

// Wine's player hands a file's path on in the ANSI code page, where these
// letters have no place: no code page has both. The hit cue, found there
// beside the game, plays from memory; the bounce cue of the working folder,
// whose path the code page holds, still goes to the player by its path.
TEST_F(WineHeardTest, CuesInAFolderNamedInCyrillicAndJapaneseAreHeard) {
    const std::string gameDir = dir_ + "/Игры 日本";
    std::filesystem::copy(kWindowsDist, gameDir, std::filesystem::copy_options::recursive);
    const std::string work = makeTempDir("wine-ansi-work");
    std::filesystem::create_directories(work + "/sounds");
    std::filesystem::copy(soundsDir() + "/bounce.wav", work + "/sounds/bounce.wav");
    ASSERT_NO_FATAL_FAILURE(startGame(gameDir + "/quarmel-dodge.exe", work, "-all,trace+winmm"));
    EXPECT_TRUE(title().ends_with(kKeyHelp)) << "found, so no flag: " << title();
    EXPECT_TRUE(pressUntilHeard("h", kHit)) << "no hit cue heard";
    EXPECT_TRUE(pressUntilHeard("b", kBounce)) << "no bounce cue heard";
    sendKeysToWindow(xServer_, window_, "Escape");
    EXPECT_EQ(waitForGameExit(), 0);

    // SND_MEMORY or SND_FILENAME, with SND_NODEFAULT | SND_ASYNC.
    const PlayerCalls calls = playerCalls(readFile(game_.stderrPath));
    EXPECT_EQ(calls.flags, (std::set<std::string>{"00000007", "00020003"}));
    ASSERT_FALSE(calls.files.empty()) << "no cue played from its file";
    for (const std::string& file : calls.files) {
        EXPECT_NE(file.find("\\\\sounds\\\\bounce.wav\" !"), std::string::npos) << file;
        EXPECT_EQ(file.find("Hit_01"), std::string::npos) << file;
    }
}

// The layout check runs before the player gets a path: broken files in the
// working folder give way to the game's own. Those are in the installed data
// folder, not beside the game, since the player itself looks for a relative
// path beside the program first.
TEST_F(WineHeardTest, BrokenCuesInTheWorkingFolderGiveWayToTheGamesOwn) {
    const std::string gameDir = dir_ + "/game";
    std::filesystem::create_directories(gameDir + "/bin");
    std::filesystem::create_directories(gameDir + "/share/quarmel-dodge");
    for (const char* file : {"quarmel-dodge.exe", "SDL3.dll"}) {
        std::filesystem::copy(std::string(kWindowsDist) + "/" + file, gameDir + "/bin/" + file);
    }
    std::filesystem::copy(std::string(kWindowsDist) + "/sounds",
                          gameDir + "/share/quarmel-dodge/sounds");
    const std::string work = makeTempDir("wine-broken-work");
    std::filesystem::create_directories(work + "/sounds");
    runCommand("printf 'no sound at all' > '" + work + "/sounds/bounce.wav'");
    runCommand(": > '" + work + "/sounds/Hit_01.wav'");
    ASSERT_NO_FATAL_FAILURE(startGame(gameDir + "/bin/quarmel-dodge.exe", work));
    EXPECT_TRUE(title().ends_with(kKeyHelp)) << "found, so no flag: " << title();
    EXPECT_TRUE(pressUntilHeard("b", kBounce)) << "no bounce cue heard";
    EXPECT_TRUE(pressUntilHeard("h", kHit)) << "no hit cue heard";
    sendKeysToWindow(xServer_, window_, "Escape");
    EXPECT_EQ(waitForGameExit(), 0);
}

// The working folder comes first for the player too: its bounce.wav, here
// the hit cue's file, plays rather than the one beside the game.
TEST_F(WineHeardTest, TheWorkingFoldersCueComesBeforeTheOneBesideTheGame) {
    const std::string gameDir = dir_ + "/game";
    std::filesystem::copy(kWindowsDist, gameDir, std::filesystem::copy_options::recursive);
    const std::string work = makeTempDir("wine-first-work");
    std::filesystem::create_directories(work + "/sounds");
    std::filesystem::copy(soundsDir() + "/Hit_01.wav", work + "/sounds/bounce.wav");
    ASSERT_NO_FATAL_FAILURE(startGame(gameDir + "/quarmel-dodge.exe", work));
    // A restart first, so that no ball can hit the figure meanwhile.
    EXPECT_TRUE(pressUntilHeard("r b", kHit)) << "the working folder's file was not heard";
    sendKeysToWindow(xServer_, window_, "Escape");
    EXPECT_EQ(waitForGameExit(), 0);
}

}  // namespace
