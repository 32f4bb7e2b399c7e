// SPDX-License-Identifier: MIT
#include "command_line.h"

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
    "Options:\n"
    "  -h, --help           show this help and exit\n"
    "  --version            show the version and exit\n";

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
        return {false, 0};
    }
    if (argc == 2 && version) {
        std::printf("%s %s\n", kGameName, kGameVersion);
        return {false, 0};
    }
    // One option at most: the first one past it is the one not understood.
    const char* unknown = help || version ? argv[2] : option;
    std::fprintf(stderr, "quarmel-dodge: unknown option '%s'\n", unknown);
    std::fputs(kUsage, stderr);
    return {false, 2};
}
