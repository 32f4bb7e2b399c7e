// SPDX-License-Identifier: MIT
#include "render/decimal_text.h"

#include <array>

std::string decimalText(std::int32_t value) {
    // The magnitude in unsigned arithmetic, so INT32_MIN has one too.
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        magnitude = 0u - magnitude;
    }
    std::array<char, 11> digits{};  // "-2147483648" is the longest
    std::size_t start = digits.size();
    do {
        digits[--start] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0u);
    if (value < 0) {
        digits[--start] = '-';
    }
    return std::string(digits.data() + start, digits.size() - start);
}
