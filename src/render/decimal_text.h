// SPDX-License-Identifier: MIT
// Whole numbers as the HUD and the window title print them.
#pragma once

#include <cstdint>
#include <string>

// "-" for a negative value, then the digits of its magnitude; never overflows.
std::string decimalText(std::int32_t value);
