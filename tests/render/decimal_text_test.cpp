// SPDX-License-Identifier: MIT
// Whole numbers as the HUD and the window title print them.
#include "render/decimal_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace {

TEST(DecimalText, SignThenDigitsWithoutPadding) {
    const std::pair<std::int32_t, std::string> cases[] = {
        {0, "0"},
        {7, "7"},
        {10, "10"},
        {1000000, "1000000"},
        {2147483647, "2147483647"},
        {-1, "-1"},
        {-305, "-305"},
        {-2147483647, "-2147483647"},
        {INT32_MIN, "-2147483648"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(decimalText(value), text) << "for " << value;
    }
}

}  // namespace
