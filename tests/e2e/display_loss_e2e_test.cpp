// SPDX-License-Identifier: MIT
// The X server gone mid-game, killed or told to end: Xlib says so on stderr
// and ends the game with status 1, a failure, as under Wayland.
#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>
#include <string>

#include "harness.h"

namespace {

constexpr auto kExitTimeout = 10s;

struct ServerSignal {
    const char* name;
    int number;
};

void PrintTo(const ServerSignal& signal, std::ostream* out) {
    *out << signal.name;
}

class XDisplayLossTest : public XvfbTest, public testing::WithParamInterface<ServerSignal> {};

TEST_P(XDisplayLossTest, EndsTheGameWithStatusOneAndSaysSo) {
    const std::string dir = makeGameDir(GetParam().name);
    ASSERT_NO_FATAL_FAILURE(startWithWindow({gamePath()}, dir, soundToNowhere()));
    ASSERT_TRUE(parseStatus(waitForStatusLine())) << title();
    ASSERT_EQ(kill(xServer_.pid, GetParam().number), 0);
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 1);
    const std::string log = readFile(game_.stderrPath);
    EXPECT_NE(log.find(":" + std::to_string(xServer_.display)), std::string::npos)
        << "no word of the X server: " << log;
}

INSTANTIATE_TEST_SUITE_P(Server, XDisplayLossTest,
                         testing::Values(ServerSignal{"SIGKILL", SIGKILL},
                                         ServerSignal{"SIGTERM", SIGTERM}),
                         [](const testing::TestParamInfo<ServerSignal>& info) {
                             return info.param.name;
                         });

}  // namespace
