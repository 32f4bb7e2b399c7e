// SPDX-License-Identifier: MIT
// Reading a recorded picture shape by shape: each next* call checks the next
// recorded begin/end pair against what it should be and steps past it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "gl_recorder.h"

struct ShapeCursor {
    std::vector<GlShape> shapes;
    std::size_t next = 0;
};

// The shapes recorded since the last clearGlRecording().
ShapeCursor recordedCursor();
bool atEnd(const ShapeCursor& cursor);

bool sameColor(Rgb a, Rgb b);

// Each of these also fails when the shape did not set its own colour.
testing::AssertionResult nextRect(ShapeCursor& cursor, float x, float y, float w, float h,
                                  Rgb color);
testing::AssertionResult nextDisc(ShapeCursor& cursor, float cx, float cy, float radius, Rgb color);
testing::AssertionResult nextRing(ShapeCursor& cursor, float cx, float cy, float radius, Rgb color);
testing::AssertionResult nextTriangle(ShapeCursor& cursor, Vertex2 a, Vertex2 b, Vertex2 c,
                                      Rgb color);

// The font as drawn on screen, rows top first, '#' for a lit cell.
using CellPattern = std::array<std::string, 7>;

struct ExpectedGlyph {
    char character;
    CellPattern rows;
};
extern const std::array<ExpectedGlyph, 28> kExpectedGlyphs;

// Takes the run of glyph cells that starts at the cursor: squares of side
// `scale` in `color` on the character grid of a line starting at (x, y).
// Returns one pattern per character box up to the last box with a lit cell;
// a cell off the grid, in the spacing column or out of drawing order fails
// the test.
std::vector<CellPattern> nextTextBoxes(ShapeCursor& cursor, float x, float y, float scale,
                                       Rgb color);
// The same run read back as characters: a blank box reads as ' ', a pattern
// that is no glyph of the font as '?'.
std::string nextText(ShapeCursor& cursor, float x, float y, float scale, Rgb color);
