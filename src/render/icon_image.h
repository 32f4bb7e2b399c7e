// SPDX-License-Identifier: MIT
// The game's icon: its player figure beside a ball, drawn into plain pixels
// without OpenGL, so that the icon files and the window icon are one picture.
#pragma once

#include <cstdint>
#include <vector>

// size * size pixels, top row first, four bytes each: red, green, blue and
// alpha (not premultiplied); transparent around the shapes.
std::vector<std::uint8_t> drawIconImage(int size);
