// SPDX-License-Identifier: MIT
// Runs the real game under a wlroots compositor of its own: a headless sway
// with the software renderer, which takes keys from wtype (the virtual
// keyboard protocol), gives its screen to grim and tells each window's title,
// size and state over its IPC socket (swaymsg). sway will not run as root,
// so under root it and the game run as nobody, from a copy of the game that
// user can read.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "harness.h"
#include "weston.h"

struct Sway {
    ChildProcess run;
    // A virtual keyboard that stays for the whole run, as a real one would.
    // Without it the seat gains a keyboard only with wtype's own, and the
    // first keys are gone before the client has bound it.
    ChildProcess keyboard;
    std::string dir;  // readable by the compositor's user
    std::string runtimeDir;
    std::string ipcSocket;
    std::string display;  // WAYLAND_DISPLAY
};

// nullopt (after a test failure) when sway or its keyboard did not come up.
// Its sockets lie in a folder named after name, whose path must stay short.
std::optional<Sway> startSway(const std::string& name);
void stopSway(Sway& sway);

// The game as a client of this sway, in a fresh folder of the compositor's
// user holding the binary, its SDL3 and the sounds; stderr stays in dir.
ChildProcess startGameUnderSway(const Sway& sway, const std::string& dir,
                                const std::vector<std::string>& env);

// What sway says of a client's window; nullopt while it has none.
struct SwayWindow {
    std::string title;
    bool focused = false;
    bool fullscreen = false;
    std::string appId;
    PixelRect place{};  // of its contents, on the output
};
std::optional<SwayWindow> swayWindow(const Sway& sway, pid_t pid);

// A command to sway, as swaymsg gives it ("[pid=12] fullscreen disable");
// true when sway says it did it.
bool swayCommand(const Sway& sway, const std::string& command);

// The whole output; nothing when grim failed.
std::optional<Screenshot> swayScreenshot(const Sway& sway);

// wtype's options, e.g. {"-k", "m"} for one press and release of M.
void typeKeys(const Sway& sway, const std::vector<std::string>& wtypeArgs);

// A key held down until letGo: wtype presses it, then waits for its input to
// end before it lets go.
struct HeldKey {
    ChildProcess run;
    int fd = -1;
};
HeldKey pressAndHold(const Sway& sway, const std::string& key);
// Lets go of the key, if it is still held; true once wtype ended well.
bool letGo(HeldKey& key);

// sway's news of every window's title from now on, as it comes; to be
// started while a window's title is changing, as the game's does.
struct TitleLog {
    ChildProcess run;
    std::string path;
};
TitleLog recordTitles(const Sway& sway);
void stopRecording(TitleLog& log);
// The titles the window of pid was given, in order.
std::vector<std::string> recordedTitles(const TitleLog& log, pid_t pid);
