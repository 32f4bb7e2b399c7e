// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage = "Usage: quarmel-dodge [--help | --version]\n";

constexpr const char* kHelp =
    "Steer the figure along the floor and dodge the falling balls.\n"
    "\n"
    "Keys:\n"
    "  Left, A / Right, D   move\n"
    "  M                    mute and unmute\n"
    "  B, H                 play the bounce and the hit cue (a sound check)\n"
    "  R                    start a new game, at any time\n"
    "  F11                  full screen on and off\n"
    "  Escape               quit\n"
    "\n"
    "Gamepad:\n"
    "  D-pad, left stick    move\n"
    "  Start                start a new game, as R\n"
    "  Back                 mute and unmute, as M\n"
    "\n"
    "Touch: hold the left or the right half of the window to move there.\n"
    "\n"
    "Options:\n"
    "  -h, --help           show this help and exit\n"
    "  --version            show the version and exit\n";

// An answer that did not reach its reader (a full disk, a closed pipe's
// error, a closed stream) is a failure: said on stderr, status 1.
int finishAnswer() {
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return 0;
    }
    std::fprintf(stderr, "quarmel-dodge: cannot write to standard output: %s\n",
                 errno != 0 ? std::strerror(errno) : "write error");
    return 1;
}

}  // namespace

CommandLineOutcome handleCommandLine(int argc, char** argv) {
    if (argc <= 1) {
        return {true, 0};
    }
    const char* option = argv[1];
    const bool help = std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0;
    const bool version = std::strcmp(option, "--version") == 0;
    if (argc == 2 && help) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return {false, finishAnswer()};
    }
    if (argc == 2 && version) {
        std::printf("%s %s\n", kGameName, kGameVersion);
        return {false, finishAnswer()};
    }
    // One option at most: the first one past it is the one not understood.
    const char* unknown = help || version ? argv[2] : option;
    std::fprintf(stderr, "quarmel-dodge: unknown option '%s'\n", unknown);
    std::fputs(kUsage, stderr);
    return {false, 2};
}
