// SPDX-License-Identifier: MIT
#include "sway.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr auto kSwayStartTimeout = 20s;
constexpr auto kStopTimeout = 5s;
constexpr auto kKeyTimeout = 10s;

// Large enough for the game's 900 by 700 window with sway's title bar above
// it, and of another shape, so that full screen stretches both ways apart.
constexpr const char* kOutputSize = "1280x900";

// Windows float at the size they ask for, as on a desktop; tiled, the game
// would be stretched from its first frame on.
std::string swayConfig() {
    return std::string("xwayland disable\n") + "output HEADLESS-1 resolution " + kOutputSize +
           "\n" + "for_window [shell=\"xdg_shell\"] floating enable\n";
}

// Who runs sway and its clients: nobody under root, else whoever we are.
struct SwayUser {
    bool switchUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

SwayUser swayUser() {
    if (geteuid() != 0) {
        return {};
    }
    const passwd* entry = getpwnam("nobody");
    if (entry == nullptr) {
        ADD_FAILURE() << "no user nobody to run sway as";
        return {};
    }
    return {true, entry->pw_uid, entry->pw_gid};
}

std::vector<std::string> asSwayUser(std::vector<std::string> argv) {
    const SwayUser user = swayUser();
    if (!user.switchUser) {
        return argv;
    }
    std::vector<std::string> wrapped{"setpriv", "--reuid=" + std::to_string(user.uid),
                                     "--regid=" + std::to_string(user.gid), "--clear-groups"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

// A folder the compositor's user owns; its parents must let that user in.
void giveToSwayUser(const std::string& path, fs::perms perms) {
    fs::permissions(path, perms);
    const SwayUser user = swayUser();
    if (user.switchUser && chown(path.c_str(), user.uid, user.gid) != 0) {
        ADD_FAILURE() << "chown " << path << ": " << std::strerror(errno);
    }
}

std::string madeFolder(const std::string& path, fs::perms perms) {
    fs::create_directories(path);
    giveToSwayUser(path, perms);
    return path;
}

// A home of the test's own for the user's processes. HOME alone is not
// enough: Mesa's shader cache goes by the user's entry in passwd (nobody's
// /nonexistent, which some program may have made) unless XDG_CACHE_HOME says
// where, and complains on stderr where it cannot write.
std::vector<std::string> homeEnv(const std::string& home) {
    return {"HOME=" + home, "XDG_CACHE_HOME=" + home + "/.cache"};
}

constexpr fs::perms kPrivate = fs::perms::owner_all;
constexpr fs::perms kShared = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;

std::string quoted(const std::string& word) {
    std::string out = "'";
    for (const char c : word) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// The tools are clients of this sway; root may use its sockets as they are.
std::vector<std::string> toolEnv(const Sway& sway) {
    return {"XDG_RUNTIME_DIR=" + sway.runtimeDir, "WAYLAND_DISPLAY=" + sway.display,
            "SWAYSOCK=" + sway.ipcSocket, "WAYLAND_SOCKET=", "DISPLAY="};
}

std::string withToolEnv(const Sway& sway, const std::string& command) {
    // env takes its removals before its settings.
    std::string removals;
    std::string settings;
    for (const std::string& variable : toolEnv(sway)) {
        if (variable.back() == '=') {
            removals += " -u " + variable.substr(0, variable.size() - 1);
        } else {
            settings += " " + quoted(variable);
        }
    }
    return "env" + removals + settings + " " + command;
}

// The name of the Wayland socket sway made in its runtime folder, or "".
std::string displaySocket(const std::string& runtimeDir) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(runtimeDir, error)) {
        const std::string name = entry.path().filename();
        if (name.starts_with("wayland-") && entry.is_socket()) {
            return name;
        }
    }
    return "";
}

}  // namespace

std::optional<Sway> startSway(const std::string& name) {
    Sway sway;
    sway.dir = makeTempDir(name);
    fs::permissions(sway.dir, kShared);
    sway.runtimeDir = madeFolder(sway.dir + "/runtime", kPrivate);
    sway.ipcSocket = sway.runtimeDir + "/ipc.sock";
    const std::string home = madeFolder(sway.dir + "/home", kPrivate);
    const std::string config = sway.dir + "/sway.config";
    std::ofstream(config) << swayConfig();
    fs::permissions(config, kShared & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                ~fs::perms::others_exec);
    fs::create_directories(sway.dir + "/sway");
    std::vector<std::string> swayEnv = homeEnv(home);
    swayEnv.insert(swayEnv.end(),
                   {"XDG_RUNTIME_DIR=" + sway.runtimeDir, "SWAYSOCK=" + sway.ipcSocket,
                    "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
                    "WAYLAND_DISPLAY=", "WAYLAND_SOCKET=", "DISPLAY=", "XDG_CONFIG_HOME=",
                    "XDG_SESSION_TYPE="});
    sway.run = startProgram(asSwayUser({"sway", "-c", config}), sway.dir + "/sway", swayEnv);
    const bool up = waitUntil(
        [&] {
            sway.display = displaySocket(sway.runtimeDir);
            return !sway.display.empty() &&
                   runCommand(withToolEnv(sway, "swaymsg -t get_version 2>/dev/null"))
                           .find("\"major\"") != std::string::npos;
        },
        kSwayStartTimeout);
    if (!up) {
        ADD_FAILURE() << "sway did not start: " << readFile(sway.run.stderrPath);
        stopSway(sway);
        return std::nullopt;
    }
    fs::create_directories(sway.dir + "/keyboard");
    sway.keyboard =
        startProgram({"wtype", "-s", "86400000"}, sway.dir + "/keyboard", toolEnv(sway));
    const bool keyboard = waitUntil(
        [&] {
            return runCommand(withToolEnv(sway,
                                          "swaymsg -t get_seats 2>/dev/null | jq -r "
                                          "'any(.[]; .capabilities % 4 >= 2)'")) == "true\n";
        },
        kSwayStartTimeout);
    if (!keyboard) {
        ADD_FAILURE() << "sway's seat got no keyboard: " << readFile(sway.keyboard.stderrPath);
        stopSway(sway);
        return std::nullopt;
    }
    return sway;
}

void stopSway(Sway& sway) {
    stopChild(sway.keyboard, kStopTimeout);
    stopChild(sway.run, kStopTimeout);
}

ChildProcess startGameUnderSway(const Sway& sway, const std::string& dir,
                                const std::vector<std::string>& env) {
    const fs::path binary = gamePath();
    fs::copy_file(binary, dir + "/" + binary.filename().string());
    // The build's run path leads into a cache the compositor's user may not
    // read; a copy beside the game is found first.
    fs::copy_file(QUARMEL_SDL3_LIBRARY, dir + "/" QUARMEL_SDL3_SONAME);
    copySoundsInto(dir);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        fs::permissions(entry.path(),
                        fs::perms::group_read | fs::perms::others_read |
                            (entry.is_directory() ? fs::perms::group_exec | fs::perms::others_exec
                                                  : fs::perms::none),
                        fs::perm_options::add);
    }
    giveToSwayUser(dir, kShared);
    std::vector<std::string> gameEnv = toolEnv(sway);
    gameEnv.insert(gameEnv.end(), {"SWAYSOCK=", "SDL_VIDEO_DRIVER=wayland",
                                   "LIBGL_ALWAYS_SOFTWARE=1", "LD_LIBRARY_PATH=" + dir});
    const std::vector<std::string> home = homeEnv(dir);
    gameEnv.insert(gameEnv.end(), home.begin(), home.end());
    gameEnv.insert(gameEnv.end(), env.begin(), env.end());
    return startProgram(asSwayUser({dir + "/" + binary.filename().string()}), dir, gameEnv);
}

std::optional<SwayWindow> swayWindow(const Sway& sway, pid_t pid) {
    // One line of state, then the title. The window's contents lie at
    // window_rect within the container's rect, which is on the output.
    const std::string filter = ".. | objects | select(.pid? == " + std::to_string(pid) +
                               ") | \"\\(.focused) \\(.fullscreen_mode) "
                               "\\(.rect.x + .window_rect.x) \\(.rect.y + .window_rect.y) "
                               "\\(.window_rect.width) \\(.window_rect.height) \\(.app_id)\", "
                               ".name";
    std::istringstream lines(
        runCommand(withToolEnv(sway, "swaymsg -t get_tree 2>/dev/null | jq -r " + quoted(filter))));
    std::string focused;
    int fullscreenMode = 0;
    SwayWindow window;
    if (!(lines >> focused >> fullscreenMode >> window.place.left >> window.place.top >>
          window.place.width >> window.place.height >> window.appId)) {
        return std::nullopt;
    }
    lines.get();
    if (!std::getline(lines, window.title)) {
        return std::nullopt;
    }
    window.focused = focused == "true";
    window.fullscreen = fullscreenMode != 0;
    return window;
}

bool swayCommand(const Sway& sway, const std::string& command) {
    return runCommand(withToolEnv(sway, "swaymsg -r " + quoted(command) +
                                            " 2>/dev/null | jq -r '.[0].success'")) == "true\n";
}

std::optional<Screenshot> swayScreenshot(const Sway& sway) {
    return parsePpm(runCommand(withToolEnv(sway, "grim -t ppm - 2>/dev/null")));
}

void typeKeys(const Sway& sway, const std::vector<std::string>& wtypeArgs) {
    std::string command = "wtype";
    for (const std::string& arg : wtypeArgs) {
        command += " " + quoted(arg);
    }
    const std::string complaint = runCommand(withToolEnv(sway, command + " 2>&1"));
    EXPECT_EQ(complaint, "") << command;
}

HeldKey pressAndHold(const Sway& sway, const std::string& key) {
    HeldKey held;
    const std::string dir = sway.dir + "/held";
    fs::create_directories(dir);
    const std::string fifo = dir + "/key";
    fs::remove(fifo);
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        ADD_FAILURE() << "mkfifo " << fifo << ": " << std::strerror(errno);
        return held;
    }
    // wtype presses the key, types what comes on its input (nothing), and
    // lets go when the input ends.
    held.run = startProgram({"sh", "-c", "exec wtype -P \"$0\" - -p \"$0\" < \"$1\"", key, fifo},
                            dir, toolEnv(sway));
    // The write end opens once wtype's shell has the read end.
    if (!waitUntil(
            [&] {
                held.fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return held.fd >= 0;
            },
            kKeyTimeout)) {
        ADD_FAILURE() << "wtype did not take the key " << key << ": "
                      << readFile(held.run.stderrPath);
    }
    return held;
}

bool letGo(HeldKey& key) {
    if (key.fd >= 0) {
        close(key.fd);
        key.fd = -1;
    }
    if (key.run.pid <= 0) {
        return false;
    }
    const bool ended = waitForExit(key.run, kKeyTimeout) == 0;
    EXPECT_TRUE(ended) << "wtype: " << readFile(key.run.stderrPath);
    return ended;
}

TitleLog recordTitles(const Sway& sway) {
    TitleLog log;
    const std::string dir = sway.dir + "/titles";
    fs::create_directories(dir);
    log.path = dir + "/events.json";
    log.run =
        startProgram({"sh", "-c", "exec swaymsg -m -t subscribe '[\"window\"]' > \"$0\"", log.path},
                     dir, toolEnv(sway));
    // Subscribed once the first news is in; a game's title changes every
    // tenth of a second.
    if (!waitUntil([&] { return !readFile(log.path).empty(); }, kKeyTimeout)) {
        ADD_FAILURE() << "no news from sway's window events: " << readFile(log.run.stderrPath);
    }
    return log;
}

void stopRecording(TitleLog& log) {
    stopChild(log.run, kStopTimeout);
}

std::vector<std::string> recordedTitles(const TitleLog& log, pid_t pid) {
    const std::string filter =
        "select(.change == \"title\" and .container.pid == " + std::to_string(pid) +
        ") | .container.name";
    // The last event may still be half written: jq reads up to it.
    std::istringstream lines(
        runCommand("jq -r " + quoted(filter) + " " + quoted(log.path) + " 2>/dev/null"));
    std::vector<std::string> titles;
    for (std::string line; std::getline(lines, line);) {
        titles.push_back(line);
    }
    return titles;
}
