// SPDX-License-Identifier: MIT
// The game as the package installs it into a minimal Debian without the
// recommended packages (minimal_debian.sh makes the tree): it starts under an
// X server, shows its status line, plays the bounce cue and quits with 0,
// with the SDL3 its package names; and it still starts where libXi is
// missing (where the SDL3 is ours, which mends that).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "build_paths.h"
#include "harness.h"

namespace {

const std::string kRoot = kMinimalRoot;
const std::string kInTree = "chroot '" + kRoot + "' ";
const std::string kPlayed = "/tmp/home/played.raw";  // inside the tree

// The bounce cue in full in the left channel of what the disk driver wrote,
// past its first few hundred samples, which pass the mixer's filter history.
bool bounceCuePlayed(const std::string& played) {
    const std::vector<std::int16_t> left = channelSamples(played, 2);
    const std::vector<std::int16_t> cue = cueFileSamples("bounce.wav");
    return cue.size() > 1000 &&
           std::search(left.begin(), left.end(), cue.begin() + 400, cue.end()) != left.end();
}

class MinimalDebianTest : public XvfbTest {
   protected:
    void TearDown() override {
        XvfbTest::TearDown();
        if (removedLibXi_) {
            // Back as it was, for the purge's comparison of the tree.
            runCommand(kInTree + "sh -c 'dpkg -i /var/cache/apt/archives/libxi6_*.deb' >/dev/null 2>&1");
        }
    }

    // The installed game, started inside the tree from a home folder without
    // sounds, on our X server, whose socket is bound into the tree. Only what
    // is given here reaches it: the tree sees nothing of this machine's
    // environment; Mesa's shader cache goes with the home folder, not into
    // root's.
    void startInTree(const std::string& name) {
        const std::string scratch = makeTempDir("minimal-debian-" + name);
        runCommand("rm -rf '" + kRoot + "/tmp/home' && mkdir -p '" + kRoot + "/tmp/home'");
        ASSERT_NO_FATAL_FAILURE(startWithWindow(
            {"chroot", kRoot, "env", "-i", "PATH=/usr/bin:/bin", "HOME=/tmp/home",
             "XDG_CACHE_HOME=/tmp/home/.cache", displayVariable(xServer_), "SDL_AUDIO_DRIVER=disk",
             "SDL_AUDIO_DISK_OUTPUT_FILE=" + kPlayed, "SDL_AUDIO_FORMAT=S16LE",
             "SDL_AUDIO_CHANNELS=2", "SDL_AUDIO_FREQUENCY=44100", "sh", "-c",
             "cd /tmp/home && exec /usr/games/quarmel-dodge"},
            scratch, {}));
    }

    std::string played() const { return readFile(kRoot + kPlayed); }

    bool removedLibXi_ = false;
};

// The package's own copy (the .deb for Debian 12) or Debian's libsdl3-0 (the
// source package's build), whichever kSdl3Package names: never the other.
TEST_F(MinimalDebianTest, TheGameLoadsTheSdl3OfThePackageItsPackageNames) {
    // "\tlibSDL3.so.0 => /path/libSDL3.so.0 (0x...)"
    const std::string libraries = runCommand(kInTree + "ldd /usr/games/quarmel-dodge");
    const size_t line = libraries.find("libSDL3.so.0 => /");
    ASSERT_NE(line, std::string::npos) << libraries;
    const size_t from = libraries.find("/", line);
    const std::string path = libraries.substr(from, libraries.find(" (", from) - from);
    std::string library = runCommand(kInTree + "realpath '" + path + "'");
    library = library.substr(0, library.find('\n'));
    const std::string owner = runCommand(kInTree + "dpkg-query -S '" + library + "'");
    EXPECT_EQ(owner.substr(0, owner.find(':')), kSdl3Package) << library << ": " << owner;
}

TEST_F(MinimalDebianTest, WithItsDependsTheGameShowsItsStatusPlaysTheBounceCueAndQuits) {
    ASSERT_NO_FATAL_FAILURE(startInTree("depends"));
    const std::string line = waitForStatusLine();
    EXPECT_TRUE(isStatusLine(line)) << line;
    EXPECT_EQ(line.find("MISSING"), std::string::npos) << line;

    // The sound device opens beside the game; a cue asked for before it is
    // open is not heard.
    waitUntil([&] { return !played().empty(); }, 10s);
    pressKeys(xServer_, window_, "b");
    // Until the whole cue is written out, however busy the machine.
    waitUntil([&] { return bounceCuePlayed(played()); }, 10s);
    pressKeys(xServer_, window_, "Escape");
    EXPECT_EQ(waitForExit(game_, 10s), 0) << readFile(game_.stderrPath);
    EXPECT_TRUE(bounceCuePlayed(played()))
        << "the bounce cue was not played in full (" << played().size() << " bytes)";
}

// An X11 desktop without libXi (removed against the package's will): SDL
// must not call into the library it failed to load.
TEST_F(MinimalDebianTest, WithoutLibXiTheGameStillStartsAndQuits) {
    removedLibXi_ = true;
    runCommand(kInTree + "dpkg --remove --force-depends libxi6 >/dev/null 2>&1");
    ASSERT_NE(runCommand(kInTree + "dpkg-query -W -f='${db:Status-Status}' libxi6"), "installed");
    ASSERT_NO_FATAL_FAILURE(startInTree("no-libxi"));
    const std::string line = waitForStatusLine();
    EXPECT_TRUE(isStatusLine(line)) << line;
    pressKeys(xServer_, window_, "Escape");
    EXPECT_EQ(waitForExit(game_, 10s), 0) << readFile(game_.stderrPath);
}

}  // namespace
