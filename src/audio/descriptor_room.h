// SPDX-License-Identifier: MIT
// Whether the process may still open this many more files, by its limit.
#pragma once

bool descriptorsToSpare(int wanted);
