// SPDX-License-Identifier: MIT
#include "x_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "wait_until.h"

// Runs Xvfb as a child process, learns its display number through a pipe, and works the windows on
// it by running xdotool and ImageMagick's import as command lines. The XServer value ties this
// together: its pid serves to stop the server, and its display goes to each runCommand call.
// Windows are named by the id text that xdotool prints, which the search functions return and the
// other functions paste into their commands.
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
    // These pointers reach into the strings of args, so args must not change from here until the
    // exec. Building the array before the fork leaves the child only plain system calls to make.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only the read end is closed: fds[1] has to stay open across the exec, since Xvfb writes
        // its display number there.
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execvp(argv[0], argv.data());
        // Reached only when the exec failed. _exit skips the exit handlers and stdio buffers
        // copied from the test process, and ending closes the pipe, which the parent sees as end
        // of file.
        _exit(127);
    }
    // While the parent held a write end of its own, a child that died would give no end of file,
    // and the loop below would sit out its full wait.
    close(fds[1]);
    // Bounded: a server stuck in its start would hold the test to CTest's
    // timeout.
    constexpr int kStartMs = 30000;
    std::string number;
    char c;
    pollfd ready{fds[0], POLLIN, 0};
    // The limit applies to each byte, not to the whole number. Output of "12\n" leaves "12" in
    // number; a timeout or end of file before any byte leaves it empty, which becomes display -1.
    while (poll(&ready, 1, kStartMs) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    XServer server{pid, number.empty() ? -1 : std::atoi(number.c_str())};
    if (server.display < 0) {
        ADD_FAILURE() << "Xvfb did not start";
        // Ends and reaps a child that is still there, and resets server, so the caller gets pid -1
        // as well as display -1.
        stopXServer(server);
    }
    return server;
}

void stopXServer(XServer& server) {
    // kill with pid -1 would signal every process the user may signal, so a server that never
    // started must not get past this test.
    if (server.pid > 0) {
        kill(server.pid, SIGTERM);
        // waitpid both checks for the end and reaps the child; WNOHANG keeps each look from
        // blocking, so the 10 s limit holds.
        const bool ended =
            waitUntil([&] { return waitpid(server.pid, nullptr, WNOHANG) == server.pid; }, 10s);
        if (!ended) {
            std::printf("Xvfb did not end within 10 s of SIGTERM: killed\n");
            kill(server.pid, SIGKILL);
            waitpid(server.pid, nullptr, 0);
        }
    }
    // With the pid back at -1, a second call does nothing.
    server = {};
}

std::string displayVariable(const XServer& server) {
    return "DISPLAY=:" + std::to_string(server.display);
}

namespace {

// Each X client a test runs is bounded: one that waited on a server kept busy
// (grabbed, or stopped) would hold the test to CTest's timeout.
const std::string kXClient = "timeout 30 ";

// The first window xdotool's search finds, or "" if none in time.
std::string searchWindow(const XServer& server, const std::string& search,
                         std::chrono::milliseconds timeout) {
    std::string window;
    waitUntil(
        [&] {
            std::istringstream ids(
                runCommand(kXClient + "xdotool search " + search + " 2>/dev/null", server.display));
            // Reads up to the first white space: of "123\n456\n" only 123 is kept. No output
            // leaves window empty, and the search is run again.
            ids >> window;
            return !window.empty();
        },
        timeout);
    return window;
}

}  // namespace

std::string findGameWindow(const XServer& server, const ChildProcess& game,
                           std::chrono::milliseconds timeout) {
    return searchWindow(server, "--pid " + std::to_string(game.pid) + " --name Quarmel", timeout);
}

std::string findWindowByName(const XServer& server, const std::string& pattern,
                             std::chrono::milliseconds timeout) {
    // The single quotes keep the shell from splitting or expanding the pattern, so it must not
    // contain one itself.
    return searchWindow(server, "--name '" + pattern + "'", timeout);
}

std::string windowTitle(const XServer& server, const std::string& window) {
    std::string title =
        runCommand(kXClient + "xdotool getwindowname " + window + " 2>/dev/null", server.display);
    // Drops the newline that ends the command's output, so that titles compare exactly.
    if (!title.empty() && title.back() == '\n') {
        title.pop_back();
    }
    return title;
}

void pressKeys(const XServer& server, const std::string& window, const std::string& keys) {
    // There is no window manager: give the window the focus ourselves, then
    // type through XTEST like a real keyboard.
    runCommand(
        kXClient + "xdotool windowfocus " + window + " key --delay 40 " + keys + " 2>/dev/null",
        server.display);
}

void sendKeysToWindow(const XServer& server, const std::string& window, const std::string& keys) {
    // With --window xdotool sends the events straight to that window instead of going through
    // XTEST, so no focus is set first.
    runCommand(kXClient + "xdotool key --delay 40 --window " + window + " " + keys + " 2>/dev/null",
               server.display);
}

void holdKey(const XServer& server, const std::string& window, const std::string& key, bool down) {
    // A key put down stays down on the server after xdotool has ended, until a call with down
    // false lets it go.
    runCommand(kXClient + "xdotool windowfocus " + window + (down ? " keydown " : " keyup ") + key +
                   " 2>/dev/null",
               server.display);
}

void resizeWindow(const XServer& server, const std::string& window, int width, int height) {
    // --sync makes xdotool wait for the size to change, where moveWindow only sends its request.
    runCommand(kXClient + "xdotool windowsize --sync " + window + " " + std::to_string(width) +
                   " " + std::to_string(height) + " 2>/dev/null",
               server.display);
}

void moveWindow(const XServer& server, const std::string& window, int x, int y) {
    runCommand(kXClient + "xdotool windowmove " + window + " " + std::to_string(x) + " " +
                   std::to_string(y) + " 2>/dev/null",
               server.display);
}

Screenshot takeScreenshot(const XServer& server, const std::string& window,
                          const std::string& savePath) {
    // A 16-bit ImageMagick writes 16-bit PPM unless told otherwise.
    const std::optional<Screenshot> shot = parsePpm(runCommand(
        kXClient + "import -window " + window + " -depth 8 ppm:- 2>/dev/null", server.display));
    // Output that does not parse fails the test without stopping it: the caller goes on with an
    // empty Screenshot.
    if (!shot) {
        ADD_FAILURE() << "no screenshot of window " << window;
        return {};
    }
    if (!savePath.empty()) {
        writePpm(*shot, savePath);
    }
    return *shot;
}
