// SPDX-License-Identifier: MIT
// Runs the real game the way a player does: in its own X server (Xvfb with
// Mesa's software OpenGL), with keys sent by xdotool and the picture taken by
// ImageMagick.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// An X server of our own on a display number it picked itself.
struct XServer {
    pid_t pid = -1;
    int display = -1;
};

XServer startXServer(const std::vector<std::string>& extraArgs = {});
void stopXServer(XServer& server);

struct GameRun {
    pid_t pid = -1;
    std::string stderrPath;
};

// Starts a program in workDir with the given extra environment ("NAME=value";
// "NAME=" with nothing after it removes NAME); its stderr goes to a file there.
GameRun startProgram(const std::vector<std::string>& argv, const std::string& workDir,
                     const std::vector<std::string>& env);
// The same for the game binary of this build.
GameRun startGame(const std::string& workDir, const std::vector<std::string>& env);
// The exit status, or -1 if it had not exited in time (it is then killed).
int waitForExit(GameRun& run, std::chrono::milliseconds timeout);
// Kills the game if it is still running.
void killGame(GameRun& run);
std::string readFile(const std::string& path);

// A shell command's standard output; the command runs with DISPLAY set.
std::string runCommand(const std::string& command, int display = -1);

// Polls until the predicate holds or the time is up.
bool waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);

// The game's top-level window, or "" if none appeared in time.
std::string findGameWindow(const XServer& server, const GameRun& run,
                           std::chrono::milliseconds timeout = 10s);
// The first window whose title matches the pattern, or "" if none in time.
std::string findWindowByName(const XServer& server, const std::string& pattern,
                             std::chrono::milliseconds timeout);
std::string windowTitle(const XServer& server, const std::string& window);
// Key names as xdotool spells them: "Escape", "m", "F11".
void pressKeys(const XServer& server, const std::string& window, const std::string& keys);
// Keys sent to the window itself, for programs that do not take the focus
// from a server without a window manager (Wine's windows).
void sendKeysToWindow(const XServer& server, const std::string& window, const std::string& keys);
void holdKey(const XServer& server, const std::string& window, const std::string& key, bool down);
void resizeWindow(const XServer& server, const std::string& window, int width, int height);
// Without a window manager nothing keeps a window on the screen, and the parts
// of it beyond the screen's edge are missing from a screenshot.
void moveWindow(const XServer& server, const std::string& window, int x, int y);

struct Rgb8 {
    int r;
    int g;
    int b;
};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    Rgb8 at(int x, int y) const;
};

// The window's contents; also written to savePath when one is given.
Screenshot takeScreenshot(const XServer& server, const std::string& window,
                          const std::string& savePath = "");

// A fresh empty folder under the test's temporary directory.
std::string makeTempDir(const std::string& name);

// The path of the source tree's sounds/ folder.
std::string soundsDir();
