// SPDX-License-Identifier: MIT
// The game's options, with no display of any kind: they answer and end the
// program before anything needs one. Built twice, for the game of this build
// and for the one unpacked from its package.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Where the answer goes: files the test reads, or a standard output that
// takes nothing.
enum class Streams {
    kFiles,
    kStdoutFull,          // /dev/full, where every write fails
    kStdoutClosed,        // >&-
    kStdoutStderrClosed,  // >&- 2>&-
    kStdoutHungUpTerminal,  // a terminal gone away: line-buffered, every write fails
};

// The far side of a terminal whose own side has closed, as a closed terminal
// window leaves its shell's children: still a terminal to the C library,
// which buffers it by line, while every write fails. Inherited by the shell.
struct HungUpTerminal {
    int fd = -1;
    HungUpTerminal() {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
            fd = open(ptsname(master), O_WRONLY | O_NOCTTY);
        }
        if (master >= 0) {
            close(master);
        }
    }
    ~HungUpTerminal() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

std::string redirections(Streams streams, const std::string& dir, int terminal) {
    const std::string err = " 2>'" + dir + "/err'";
    switch (streams) {
        case Streams::kFiles:
            return " >'" + dir + "/out'" + err;
        case Streams::kStdoutFull:
            return " >/dev/full" + err;
        case Streams::kStdoutClosed:
            return " >&-" + err;
        case Streams::kStdoutStderrClosed:
            return " >&- 2>&-";
        case Streams::kStdoutHungUpTerminal:
            return " >&" + std::to_string(terminal) + err;
    }
    return "";
}

struct OptionCase {
    const char* name;
    const char* arguments;
    int status;
    std::vector<std::string> inStdout;
    std::vector<std::string> inStderr;
    Streams streams;
};

void PrintTo(const OptionCase& option, std::ostream* os) {
    *os << option.name;
}

class OptionTest : public testing::TestWithParam<OptionCase> {};

TEST_P(OptionTest, AnswersWithoutADisplay) {
    const OptionCase& option = GetParam();
    const std::string dir = makeTempDir(std::string("option-") + option.name);
    const HungUpTerminal terminal;
    if (option.streams == Streams::kStdoutHungUpTerminal) {
        ASSERT_GE(terminal.fd, 0) << "no terminal to hang up";
        ASSERT_EQ(isatty(terminal.fd), 0) << "still a working terminal";
    }
    const std::string status = runCommand(
        "cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR " + gamePath() + " " +
        option.arguments + redirections(option.streams, dir, terminal.fd) + "; echo $?");
    EXPECT_EQ(status, std::to_string(option.status) + "\n");
    const std::string out = readFile(dir + "/out");
    const std::string err = readFile(dir + "/err");
    for (const std::string& text : option.inStdout) {
        EXPECT_NE(out.find(text), std::string::npos) << text << " not in: " << out;
    }
    for (const std::string& text : option.inStderr) {
        EXPECT_NE(err.find(text), std::string::npos) << text << " not in: " << err;
    }
    EXPECT_EQ(option.inStdout.empty(), out.empty()) << out;
    EXPECT_EQ(option.inStderr.empty(), err.empty()) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Each, OptionTest,
    testing::Values(
        OptionCase{"version",
                   "--version",
                   0,
                   {"Quarmel Dodge " QUARMEL_VERSION "\n"},
                   {},
                   Streams::kFiles},
        OptionCase{"help",
                   "--help",
                   0,
                   {"Usage: quarmel-dodge", "Escape", "F11", "mute", "--version", "Gamepad:", "Start"},
                   {},
                   Streams::kFiles},
        OptionCase{"h",
                   "-h",
                   0,
                   {"Usage: quarmel-dodge", "Escape", "F11", "mute", "--version", "Gamepad:", "Start"},
                   {},
                   Streams::kFiles},
        OptionCase{"unknown", "--fly", 2, {}, {"'--fly'", "Usage: quarmel-dodge"}, Streams::kFiles},
        OptionCase{"tooMany",
                   "--version --help",
                   2,
                   {},
                   {"'--help'", "Usage: quarmel-dodge"},
                   Streams::kFiles},
        // The refusal names the option that is wrong, not the one before it.
        OptionCase{"helpThenUnknown",
                   "--help --fly",
                   2,
                   {},
                   {"'--fly'", "Usage: quarmel-dodge"},
                   Streams::kFiles},
        // --help answers only on its own: anything after it is refused.
        OptionCase{"helpWithAnArgument",
                   "--help extra",
                   2,
                   {},
                   {"'extra'", "Usage: quarmel-dodge"},
                   Streams::kFiles},
        // An answer lost on a full disk is an error, and stderr says so.
        OptionCase{"versionOnAFullDisk",
                   "--version",
                   1,
                   {},
                   {"quarmel-dodge: cannot write to standard output: No space left on device\n"},
                   Streams::kStdoutFull},
        OptionCase{"helpOnAFullDisk",
                   "--help",
                   1,
                   {},
                   {"quarmel-dodge: cannot write to standard output: No space left on device\n"},
                   Streams::kStdoutFull},
        // A closed one, as a launcher or "--help >&-" leaves it, is no
        // better: the answer is lost all the same.
        OptionCase{"versionIntoAClosedStream",
                   "--version",
                   1,
                   {},
                   {"quarmel-dodge: cannot write to standard output: Bad file descriptor\n"},
                   Streams::kStdoutClosed},
        OptionCase{"helpIntoAClosedStream",
                   "--help",
                   1,
                   {},
                   {"quarmel-dodge: cannot write to standard output: Bad file descriptor\n"},
                   Streams::kStdoutClosed},
        OptionCase{"helpWithNoStreamToSayItIn", "--help", 1, {}, {}, Streams::kStdoutStderrClosed},
        // A terminal gone away takes each line and fails it at once, so the
        // last flush has nothing left to fail: only the stream's error flag
        // tells.
        OptionCase{"versionIntoAHungUpTerminal",
                   "--version",
                   1,
                   {},
                   {"quarmel-dodge: cannot write to standard output: Input/output error\n"},
                   Streams::kStdoutHungUpTerminal},
        OptionCase{"helpIntoAHungUpTerminal",
                   "--help",
                   1,
                   {},
                   {"quarmel-dodge: cannot write to standard output: Input/output error\n"},
                   Streams::kStdoutHungUpTerminal}),
    [](const testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

}  // namespace
