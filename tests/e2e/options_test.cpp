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

struct OptionCase {
    const char* name;
    const char* arguments;
    int status;
    std::vector<std::string> inStdout;
    std::vector<std::string> inStderr;
    bool stdoutFull;  // stdout is /dev/full, where every write fails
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
                   " " + option.arguments + " >" +
                   (option.stdoutFull ? std::string("/dev/full") : "'" + dir + "/out'") + " 2>'" +
                   dir + "/err'; echo $?");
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
        OptionCase{"version", "--version", 0, {"Quarmel Dodge " QUARMEL_VERSION "\n"}, {}, false},
        OptionCase{"help",
                   "--help",
                   0,
                   {"Usage: quarmel-dodge", "Escape", "F11", "mute", "--version"},
                   {},
                   false},
        OptionCase{"h",
                   "-h",
                   0,
                   {"Usage: quarmel-dodge", "Escape", "F11", "mute", "--version"},
                   {},
                   false},
        OptionCase{"unknown", "--fly", 2, {}, {"'--fly'", "Usage: quarmel-dodge"}, false},
        OptionCase{"tooMany", "--version --help", 2, {}, {"Usage: quarmel-dodge"}, false},
        // The refusal names the option that is wrong, not the one before it.
        OptionCase{
            "helpThenUnknown", "--help --fly", 2, {}, {"'--fly'", "Usage: quarmel-dodge"}, {}},
        // --help answers only on its own: anything after it is refused.
        OptionCase{
            "helpWithAnArgument", "--help extra", 2, {}, {"'extra'", "Usage: quarmel-dodge"}, {}},
        // An answer lost on a full disk is an error, and stderr says so.
        OptionCase{"versionOnAFullDisk",
                   "--version",
                   1,
                   {},
                   {"quarmel-dodge: cannot write to standard output: No space left on device\n"},
                   true},
        OptionCase{"helpOnAFullDisk",
                   "--help",
                   1,
                   {},
                   {"quarmel-dodge: cannot write to standard output: No space left on device\n"},
                   true}),
    [](const testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

}  // namespace
