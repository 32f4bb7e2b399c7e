// SPDX-License-Identifier: MIT
// The game's options, with no display of any kind: they answer and end the
// program before anything needs one. Built twice, for the game of this build
// and for the one unpacked from its package.
#include <gtest/gtest.h>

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
};

std::string redirections(Streams streams, const std::string& dir) {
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
    const std::string status =
        runCommand("cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR " + gamePath() +
                   " " + option.arguments + redirections(option.streams, dir) + "; echo $?");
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
        OptionCase{"helpWithNoStreamToSayItIn", "--help", 1, {}, {}, Streams::kStdoutStderrClosed}),
    [](const testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

}  // namespace
