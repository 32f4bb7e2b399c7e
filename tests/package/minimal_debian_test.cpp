// SPDX-License-Identifier: MIT
// The game as the package installs it into a minimal Debian without the
// recommended packages (minimal_debian.sh makes the tree): it starts under an
// X server, shows its status line, plays the bounce cue and quits with 0,
// with the SDL3 its package names; it still starts where libXi is missing
// (where the SDL3 is ours, which mends that); and on Wayland, with the
// libraries a player's desktop has and no development package, a lost
// compositor is a failure said in one line.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "harness.h"
#include "weston.h"

namespace {

const std::string kRoot = kMinimalRoot;
const std::string kInTree = "chroot '" + kRoot + "' ";
const std::string kPlayed = "/tmp/home/played.raw";  // inside the tree
// apt in the tree, with nothing of this machine's environment; the overlay
// is thrown away after the run, so dpkg need not sync every file.
const std::string kAptInTree =
    kInTree + "env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive ";
const std::string kApt = "apt-get -o DPkg::Options::=--force-unsafe-io -y -q ";

// The tree's Debian release ("13"), by which the scripts name its kept
// downloads.
std::string treeRelease() {
    const std::string about = readFile(kRoot + "/usr/lib/os-release");
    const std::string key = "\nVERSION_ID=\"";
    const std::size_t at = about.find(key);
    const std::size_t end = at == std::string::npos ? at : about.find('"', at + key.size());
    if (end == std::string::npos) {
        ADD_FAILURE() << "no VERSION_ID in the tree's os-release:\n" << about;
        return "unknown";
    }
    return about.substr(at + key.size(), end - at - key.size());
}

// The kept downloads of the tree's release, bound into it, are shared with
// any other test run on the machine and with the other trees of that
// release: apt uses them under their lock, as minimal_debian.sh does.
std::string underArchivesLock(const std::string& command) {
    // Where the scripts keep the cache: QUARMEL_CACHE, or the user's cache.
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0' ? std::string(value) : std::string();
    };
    std::string dir = set("QUARMEL_CACHE");
    if (dir.empty()) {
        const std::string xdg = set("XDG_CACHE_HOME");
        dir = (xdg.empty() ? set("HOME") + "/.cache" : xdg) + "/quarmel-dodge";
    }
    return "flock '" + dir + "/debian" + treeRelease() + "-archives.lock' " + command;
}

// What the game needs on a Wayland desktop, from its Recommends: the
// run-time libraries only, as a player has them, and no -dev package.
const std::string kWaylandPackages =
    "libwayland-client0 libwayland-cursor0 libwayland-egl1 libxkbcommon0 libegl1";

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

// The packages installed in the tree.
std::set<std::string> installedPackages() {
    std::istringstream lines(runCommand(kInTree + "dpkg-query -W -f='${Package}\\n'"));
    std::set<std::string> packages;
    for (std::string line; std::getline(lines, line);) {
        packages.insert(line);
    }
    return packages;
}

// The Wayland libraries added to the tree for the test (apt fetches what the
// kept downloads lack, with a fresh index if the mirror has moved past the
// tree's), a weston of the test's own, its runtime folder bound into the
// tree; afterwards the tree as it was, for the purge's comparison.
class MinimalDebianWaylandTest : public testing::Test {
   protected:
    void TearDown() override {
        killChild(game_);
        stopWeston(weston_);
        if (!runtimeInTree_.empty()) {
            runCommand("umount -l '" + runtimeInTree_ + "'");
        }
        if (!added_.empty()) {
            runCommand(underArchivesLock(kAptInTree + kApt + "purge" + added_) +
                       " >/dev/null 2>&1");
        }
    }

    void addWaylandLibraries(const std::string& log) {
        const std::set<std::string> before = installedPackages();
        const std::string install = kApt + "install --no-install-recommends " + kWaylandPackages;
        const std::string status =
            runCommand(underArchivesLock(kAptInTree + "sh -c '" + install +
                                         " || { apt-get update -q && " + install + "; }'") +
                       " >'" + log + "' 2>&1; echo $?");
        for (const std::string& package : installedPackages()) {
            if (before.count(package) == 0) {
                added_ += " " + package;
            }
        }
        ASSERT_EQ(status, "0\n") << readFile(log);
    }

    Weston weston_;
    std::string runtimeInTree_;
    std::string added_;
    ChildProcess game_;
};

TEST_F(MinimalDebianWaylandTest, ALostCompositorEndsTheGameWithStatusOneAndOneLine) {
    const std::string scratch = makeTempDir("minimal-debian-wayland");
    ASSERT_NO_FATAL_FAILURE(addWaylandLibraries(scratch + "/apt.log"));
    // The library by its run-time name, and not by the name only its
    // development package gives it.
    EXPECT_NE(runCommand(kInTree + "sh -c 'ls /usr/lib/*/libwayland-client.so.0'"), "");
    ASSERT_EQ(runCommand(kInTree + "sh -c 'ls /usr/lib/*/libwayland-client.so 2>/dev/null'"), "");

    std::optional<Weston> started = startWeston("minimal-debian-weston");
    ASSERT_TRUE(started);
    weston_ = *started;
    runtimeInTree_ = kRoot + "/tmp/wayland";
    ASSERT_EQ(runCommand("mkdir -p '" + runtimeInTree_ + "' && mount --bind '" +
                         weston_.runtimeDir + "' '" + runtimeInTree_ + "' 2>&1; echo $?"),
              "0\n");
    runCommand("rm -rf '" + kRoot + "/tmp/home' && mkdir -p '" + kRoot + "/tmp/home'");
    game_ = startProgram(
        {"chroot", kRoot, "env", "-i", "PATH=/usr/bin:/bin", "HOME=/tmp/home",
         "XDG_CACHE_HOME=/tmp/home/.cache", "XDG_RUNTIME_DIR=/tmp/wayland",
         "WAYLAND_DISPLAY=" + weston_.socket, "SDL_VIDEO_DRIVER=wayland", "LIBGL_ALWAYS_SOFTWARE=1",
         "SDL_AUDIO_DRIVER=dummy", "sh", "-c", "cd /tmp/home && exec /usr/games/quarmel-dodge"},
        scratch, {});
    ASSERT_TRUE(waitUntil(
        [&] { return findArena(westonScreenshot(weston_, scratch + "/shot")).has_value(); }, 15s))
        << "the game never showed its arena; stderr: " << readFile(game_.stderrPath);

    ASSERT_EQ(kill(weston_.process.pid, SIGKILL), 0);
    waitForExit(weston_.process, 10s);
    EXPECT_EQ(waitForExit(game_, 10s), 1) << readFile(game_.stderrPath);
    expectOneLogLine(readFile(game_.stderrPath), "Display connection lost: ");
}

}  // namespace
