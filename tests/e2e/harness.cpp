// SPDX-License-Identifier: MIT
#include "harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Runs an X server and the game as child processes and works the game's window from outside.
// startXServer comes first, then startGame, then findGameWindow, whose window id the key, title,
// size and screenshot functions take; these run xdotool or ImageMagick's import through
// runCommand, which points them at the server's display. A pid above 0 marks a child still to be
// reaped, and the functions that reap one reset it. Folders from makeTempDir are handed to a
// GoogleTest listener that clears up as each test ends.
extern char** environ;

namespace {

// The result points into the strings of args, so args must outlive it and stay unchanged. The
// closing null ends the list for execvp, and for environ too.
std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// Starts from this process's environment and applies the overrides in order: "A=1" replaces any A,
// while "A=" removes A altogether.
std::vector<std::string> environmentWith(const std::vector<std::string>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    for (const std::string& change : overrides) {
        // The '=' stays in the name, so that "PATH=" does not also match "PATH_EXTRA=...". An
        // override must therefore contain a '='.
        const std::string name = change.substr(0, change.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        if (change.size() > name.size()) {
            env.push_back(change);
        }
    }
    return env;
}

std::string displayName(int display) {
    return ":" + std::to_string(display);
}

}  // namespace

// Returns once the server has written its display number, which it does when it is ready for
// clients. If it fails to start, a test failure is added and the XServer returned is a reset one.
XServer startXServer(const std::vector<std::string>& extraArgs) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    // -displayfd lets the server pick a free display and tell us which.
    std::vector<std::string> args{"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                  "-screen",   "0",          "1920x1200x24",
                                  "-nolisten", "tcp",        "-noreset"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<char*> argv = argvOf(args);
        execvp(argv[0], argv.data());
        // _exit leaves out the exit handlers and buffered output that the child copied from the
        // test process.
        _exit(127);
    }
    // While the parent held its own copy of the write end, the read below would see no end of file
    // if Xvfb died without writing a number.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    XServer server{pid, number.empty() ? -1 : std::atoi(number.c_str())};
    if (server.display < 0) {
        ADD_FAILURE() << "Xvfb did not start";
        stopXServer(server);
    }
    return server;
}

// Waits for the server to end, so that no zombie is left. The reset makes a second call harmless.
void stopXServer(XServer& server) {
    if (server.pid > 0) {
        kill(server.pid, SIGTERM);
        waitpid(server.pid, nullptr, 0);
    }
    server = {};
}

// Returns right after the fork. A program that cannot be started shows up only later, as exit
// status 126 (no such folder) or 127 (exec failed). Input and standard output go to /dev/null,
// stderr to stderr.txt in workDir. The child opens that file after its chdir, so workDir should be
// absolute.
GameRun startProgram(const std::vector<std::string>& argvStrings, const std::string& workDir,
                     const std::vector<std::string>& env) {
    GameRun run;
    run.stderrPath = workDir + "/stderr.txt";
    std::vector<std::string> envStrings = environmentWith(env);
    std::vector<char*> envp = argvOf(envStrings);
    std::vector<std::string> args = argvStrings;
    std::vector<char*> argv = argvOf(args);
    run.pid = fork();
    if (run.pid == 0) {
        if (chdir(workDir.c_str()) != 0) {
            _exit(126);
        }
        const int devnull = open("/dev/null", O_RDWR);
        const int errFile = open(run.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(errFile, 2);
        // Looked up on PATH, so that "wine" can start a Windows program.
        environ = envp.data();
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return run;
}

GameRun startGame(const std::string& workDir, const std::vector<std::string>& env) {
    return startProgram({QUARMEL_GAME_BINARY}, workDir, env);
}

// Gives the exit status, or 128 plus the signal number for a program ended by a signal: SIGKILL,
// 9, gives 137. At the deadline the program is killed and the result is -1, as it is when there is
// no child to wait for.
int waitForExit(GameRun& run, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (run.pid > 0) {
        int status = 0;
        if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
            // The child is reaped and its pid may be used again, so a later killGame must not
            // signal it.
            run.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            killGame(run);
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

void killGame(GameRun& run) {
    if (run.pid > 0) {
        kill(run.pid, SIGKILL);
        waitpid(run.pid, nullptr, 0);
        run.pid = -1;
    }
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The line goes through the shell, so callers quote their own arguments. Only standard output is
// returned, and the exit status is dropped. The DISPLAY prefix covers just the first command of
// the line; a negative display leaves the variable as inherited.
std::string runCommand(const std::string& command, int display) {
    const std::string line =
        (display >= 0 ? "DISPLAY=" + displayName(display) + " " : std::string()) + command;
    std::FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) {
        return "";
    }
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    pclose(pipe);
    return output;
}

// The predicate is tried before the clock is looked at, so it runs at least once even with a
// timeout of 0. A slow predicate can overrun the timeout.
bool waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string findGameWindow(const XServer& server, const GameRun& run,
                           std::chrono::milliseconds timeout) {
    std::string window;
    waitUntil(
        [&] {
            std::istringstream ids(runCommand(
                "xdotool search --pid " + std::to_string(run.pid) + " --name Quarmel 2>/dev/null",
                server.display));
            // Takes the first id if several are printed. No output leaves window empty, which
            // keeps the polling going and is also the result after a timeout.
            ids >> window;
            return !window.empty();
        },
        timeout);
    return window;
}

// The pattern is put between single quotes for the shell, so it must not contain one.
std::string findWindowByName(const XServer& server, const std::string& pattern,
                             std::chrono::milliseconds timeout) {
    std::string window;
    waitUntil(
        [&] {
            std::istringstream ids(
                runCommand("xdotool search --name '" + pattern + "' 2>/dev/null", server.display));
            ids >> window;
            return !window.empty();
        },
        timeout);
    return window;
}

std::string windowTitle(const XServer& server, const std::string& window) {
    std::string title =
        runCommand("xdotool getwindowname " + window + " 2>/dev/null", server.display);
    if (!title.empty() && title.back() == '\n') {
        title.pop_back();
    }
    return title;
}

void pressKeys(const XServer& server, const std::string& window, const std::string& keys) {
    // There is no window manager: give the window the focus ourselves, then
    // type through XTEST like a real keyboard.
    runCommand("xdotool windowfocus " + window + " key --delay 40 " + keys + " 2>/dev/null",
               server.display);
}

// With --window, xdotool sends the events straight to that window instead of through XTEST, so the
// focus stays where it is.
void sendKeysToWindow(const XServer& server, const std::string& window, const std::string& keys) {
    runCommand("xdotool key --delay 40 --window " + window + " " + keys + " 2>/dev/null",
               server.display);
}

// A key pressed with down set stays pressed on the server until a second call releases it.
void holdKey(const XServer& server, const std::string& window, const std::string& key, bool down) {
    runCommand(
        "xdotool windowfocus " + window + (down ? " keydown " : " keyup ") + key + " 2>/dev/null",
        server.display);
}

void resizeWindow(const XServer& server, const std::string& window, int width, int height) {
    runCommand("xdotool windowsize --sync " + window + " " + std::to_string(width) + " " +
                   std::to_string(height) + " 2>/dev/null",
               server.display);
}

void moveWindow(const XServer& server, const std::string& window, int x, int y) {
    runCommand("xdotool windowmove " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                   " 2>/dev/null",
               server.display);
}

Rgb8 Screenshot::at(int x, int y) const {
    // Rows follow one another, three bytes a pixel: in a picture 100 wide, (2, 1) starts at (1 *
    // 100 + 2) * 3 = 306. The caller keeps x and y inside the picture.
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

Screenshot takeScreenshot(const XServer& server, const std::string& window,
                          const std::string& savePath) {
    // A 16-bit ImageMagick writes 16-bit PPM unless told otherwise.
    const std::string ppm =
        runCommand("import -window " + window + " -depth 8 ppm:- 2>/dev/null", server.display);
    Screenshot shot;
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> shot.width >> shot.height >> maxValue;
    // One whitespace byte separates the header from the pixels. Left unread, it would shift every
    // colour by one byte.
    in.get();
    if (magic != "P6" || maxValue != 255) {
        ADD_FAILURE() << "no screenshot of window " << window;
        return {};
    }
    shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
    in.read(reinterpret_cast<char*>(shot.rgb.data()),
            static_cast<std::streamsize>(shot.rgb.size()));
    if (!savePath.empty()) {
        std::ofstream(savePath, std::ios::binary) << ppm;
    }
    return shot;
}

namespace {

// A passing test leaves nothing behind; a failing one keeps its folders, with
// their screenshots and logs, for a look.
struct TempDirSweeper : testing::EmptyTestEventListener {
    std::vector<std::string> dirs;
    void OnTestEnd(const testing::TestInfo& info) override {
        if (info.result()->Passed()) {
            for (const std::string& dir : dirs) {
                std::error_code ignored;
                std::filesystem::remove_all(dir, ignored);
            }
        } else if (!dirs.empty()) {
            std::printf("kept for a look: %s\n", dirs.front().c_str());
        }
        // Emptied after a failure too, or the next passing test would delete the folders that were
        // kept.
        dirs.clear();
    }
};

// Registers the sweeper on first use, and just once. GoogleTest deletes it with its listeners,
// hence the plain pointer.
TempDirSweeper& tempDirSweeper() {
    static TempDirSweeper* sweeper = [] {
        auto* created = new TempDirSweeper;  // the listener list owns it
        testing::UnitTest::GetInstance()->listeners().Append(created);
        return created;
    }();
    return *sweeper;
}

}  // namespace

std::string makeTempDir(const std::string& name) {
    std::string pattern = testing::TempDir() + "quarmel-" + name + "-XXXXXX";
    // mkdtemp overwrites the XXXXXX in place, so afterwards pattern is the name of the new folder.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    }
    tempDirSweeper().dirs.push_back(pattern);
    return pattern;
}

std::string soundsDir() {
    return std::string(QUARMEL_SOURCE_DIR) + "/sounds";
}
