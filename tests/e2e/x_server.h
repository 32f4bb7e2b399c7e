// SPDX-License-Identifier: MIT
// An X server of a test's own (Xvfb with Mesa's software OpenGL) and the
// windows on it: found with xdotool, typed into through XTEST, photographed
// with ImageMagick.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"
#include "screenshot.h"

// An X server on a display number it picked itself.
struct XServer {
    pid_t pid = -1;
    int display = -1;
};

// A failure is added, and the display is -1, when it did not start.
XServer startXServer(const std::vector<std::string>& extraArgs = {});
void stopXServer(XServer& server);
// "DISPLAY=:n", for a client's environment.
std::string displayVariable(const XServer& server);

// The game's top-level window, or "" if none appeared in time.
std::string findGameWindow(const XServer& server, const ChildProcess& game,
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

// The window's contents; also written to savePath when one is given.
Screenshot takeScreenshot(const XServer& server, const std::string& window,
                          const std::string& savePath = "");
