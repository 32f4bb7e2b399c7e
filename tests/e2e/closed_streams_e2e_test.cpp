// SPDX-License-Identifier: MIT
// The real binary started with some of its standard streams closed, as a
// launcher or a shell's "2>&-" may start it: whatever it opens must not take
// their place, or the sound library's complaints go into the display's
// connection (and the game freezes at its first frame), or SDL's own log
// into the sound it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

constexpr auto kExitTimeout = 10s;
constexpr auto kAdvanceTimeout = 10s;

struct ClosedStreams {
    const char* name;
    const char* redirections;
    bool stderrOpen;
};

void PrintTo(const ClosedStreams& streams, std::ostream* out) {
    *out << streams.redirections;
}

const ClosedStreams kClosedStreams[] = {
    {"stdin", "<&-", true},         {"stdout", ">&-", true},
    {"stderr", "2>&-", false},      {"stdoutAndStderr", ">&- 2>&-", false},
    {"all", "<&- >&- 2>&-", false},
};

std::string caseName(const testing::TestParamInfo<ClosedStreams>& info) {
    return info.param.name;
}

class ClosedStreamsTest : public XvfbTest, public testing::WithParamInterface<ClosedStreams> {};

// The sound library complains as the device opens, beside the first frames:
// the score must go on growing past them, and Escape must still be heard.
TEST_P(ClosedStreamsTest, TheGamePlaysAndEscapeQuitsWithStatusZero) {
    const ClosedStreams& streams = GetParam();
    const std::string dir = makeGameDir(streams.name);
    ASSERT_NO_FATAL_FAILURE(
        startWithWindow(gameWithRedirections(streams.redirections), dir, noSoundServer(dir)));
    const std::optional<Status> first = parseStatus(waitForStatusLine());
    ASSERT_TRUE(first) << title();
    // Past the device's opening, which the complaints come from.
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<Status> now = parseStatus(title());
            return now && now->score >= first->score + 10;
        },
        kAdvanceTimeout))
        << "the status line stands at " << title();
    pressKeys(xServer_, window_, "Escape");
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 0);
    if (streams.stderrOpen) {
        // Where they can be seen, the complaints were made: the cases without
        // stderr met them too.
        EXPECT_NE(readFile(game_.stderrPath).find("ALSA lib "), std::string::npos)
            << "ALSA said nothing: " << readFile(game_.stderrPath);
    }
}

INSTANTIATE_TEST_SUITE_P(Redirections, ClosedStreamsTest, testing::ValuesIn(kClosedStreams),
                         caseName);

// With the disk driver SDL logs a warning as the device opens; with every
// stream closed it would land in the file of the sound, before the silence
// that leads up to the first bounce.
class ClosedStreamsSoundTest : public XvfbTest {};

TEST_F(ClosedStreamsSoundTest, WithEveryStreamClosedTheFileHoldsOnlySound) {
    const std::string dir = makeGameDir("disk");
    const std::string output = dir + "/played.raw";
    ASSERT_NO_FATAL_FAILURE(
        startWithWindow(gameWithRedirections("<&- >&- 2>&-"), dir, soundToFile(output)));
    const std::optional<Status> first = parseStatus(waitForStatusLine());
    ASSERT_TRUE(first) << title();
    // A tenth of a second of sound is written by now.
    EXPECT_TRUE(waitUntil([&] { return readFile(output).size() > 44100u * 4 / 10; }, 5s));
    pressKeys(xServer_, window_, "Escape");
    EXPECT_EQ(waitForExit(game_, kExitTimeout), 0);
    const std::string played = readFile(output);
    // The first ball meets the floor only after more than a second.
    const size_t opening = std::min<size_t>(played.size(), 44100u * 4 / 10);
    ASSERT_GT(opening, 0u);
    EXPECT_TRUE(std::all_of(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(opening),
                            [](char byte) { return byte == 0; }))
        << "something else in the sound: " << played.substr(0, 80);
}

}  // namespace
