// SPDX-License-Identifier: MIT
#include "shape_reader.h"

#include <GL/gl.h>

#include <cmath>
#include <sstream>
#include <tuple>

namespace {

// Rim points come from sinf/cosf, so they are only close to the exact circle.
constexpr float kRimTolerance = 1e-3f;

// Failure text only. The mode prints as its GL number and just the first vertex is shown, so a
// 42-vertex disc still fits on one line.
std::string describe(const GlShape& shape) {
    std::ostringstream out;
    out << "mode " << shape.mode << ", colour (" << shape.color.r << ", " << shape.color.g << ", "
        << shape.color.b << "), " << shape.vertices.size() << " vertices";
    if (!shape.vertices.empty()) {
        out << " from (" << shape.vertices[0].x << ", " << shape.vertices[0].y << ")";
    }
    return out.str();
}

// Compares each axis on its own, not the distance between the points. A tolerance of 0 demands
// exact equality, and a NaN coordinate never matches.
bool close(Vertex2 v, float x, float y, float tolerance) {
    return std::fabs(v.x - x) <= tolerance && std::fabs(v.y - y) <= tolerance;
}

// Fetches the next shape and checks what every shape must have.
testing::AssertionResult take(ShapeCursor& cursor, unsigned mode, std::size_t vertexCount,
                              Rgb color, const GlShape*& shape) {
    // Here shape is left as the caller set it, which is null in the next* functions, so they must
    // return on failure before using it.
    if (atEnd(cursor)) {
        return testing::AssertionFailure() << "no shape left at index " << cursor.next;
    }
    // Points into cursor.shapes, so it holds only while that vector is left alone.
    shape = &cursor.shapes[cursor.next];
    // Steps past the shape before checking it, so a wrong shape is consumed too and the following
    // call reads the one after it.
    const std::size_t index = cursor.next++;
    // Passing this check is what lets callers use fixed vertex indices, such as 41 in a disc,
    // without a bounds check.
    if (shape->mode != mode || shape->vertices.size() != vertexCount) {
        return testing::AssertionFailure()
               << "shape " << index << " is " << describe(*shape) << ", wanted mode " << mode
               << " with " << vertexCount << " vertices";
    }
    if (!sameColor(shape->color, color)) {
        return testing::AssertionFailure()
               << "shape " << index << " has the wrong colour: " << describe(*shape) << ", wanted ("
               << color.r << ", " << color.g << ", " << color.b << ")";
    }
    // A colour can match merely because the previous shape left it in force. This catches drawing
    // code that relies on that.
    if (!shape->colorSetBefore) {
        return testing::AssertionFailure() << "shape " << index << " did not set its own colour";
    }
    return testing::AssertionSuccess();
}

// The index must be below the vertex count; callers get that from the count take() has checked.
testing::AssertionResult vertexIs(const GlShape& shape, std::size_t i, float x, float y,
                                  float tolerance) {
    const Vertex2 v = shape.vertices[i];
    if (close(v, x, y, tolerance)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "vertex " << i << " of " << describe(shape) << " is (" << v.x << ", " << v.y
           << "), wanted (" << x << ", " << y << ")";
}

// Looks at a shape without consuming or reporting it. False simply means the run of glyph cells
// ends here, so a different colour or size counts as the end of the text, not as an error.
bool isCell(const GlShape& shape, float scale, Rgb color) {
    if (shape.mode != GL_QUADS || shape.vertices.size() != 4 || !sameColor(shape.color, color)) {
        return false;
    }
    const Vertex2 topLeft = shape.vertices[0];
    // Width is read from corner 0 to corner 1 and height from corner 0 to corner 2, the corner
    // order nextRect uses.
    return shape.vertices[1].x - topLeft.x == scale && shape.vertices[2].y - topLeft.y == scale;
}

// Whole multiple of scale from origin, or -1.
int gridIndex(float value, float origin, float scale) {
    // With origin 369 and scale 3, a value of 387 gives 6, 370 gives a fraction and so -1, and 366
    // gives -1 because it lies before the origin.
    const float steps = (value - origin) / scale;
    const float whole = std::round(steps);
    return (whole == steps && whole >= 0.0f) ? static_cast<int>(whole) : -1;
}

}  // namespace

// The cursor owns a snapshot: GL calls recorded afterwards don't appear in it. Faults in the
// begin/end pairing are reported here, while the shapes are grouped.
ShapeCursor recordedCursor() {
    return ShapeCursor{recordedShapes(), 0};
}

bool atEnd(const ShapeCursor& cursor) {
    return cursor.next >= cursor.shapes.size();
}

// Exact comparison works because the recorder widens each float to double and narrows it back,
// which loses nothing.
bool sameColor(Rgb a, Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

testing::AssertionResult nextRect(ShapeCursor& cursor, float x, float y, float w, float h,
                                  Rgb color) {
    const GlShape* shape = nullptr;
    // A failed result must be returned at once, since shape may still be null.
    testing::AssertionResult taken = take(cursor, GL_QUADS, 4, color, shape);
    if (!taken) {
        return taken;
    }
    // Rectangles are compared exactly: their corners are plain sums.
    const float right = x + w;
    const float bottom = y + h;
    // Corners run from top left across to the right, then down, then back left. For 50, 654, 800,
    // 6 they are (50, 654), (850, 654), (850, 660), (50, 660). The same rectangle begun at another
    // corner fails.
    const Vertex2 corners[4] = {{x, y}, {right, y}, {right, bottom}, {x, bottom}};
    for (std::size_t i = 0; i < 4; ++i) {
        testing::AssertionResult corner = vertexIs(*shape, i, corners[i].x, corners[i].y, 0.0f);
        if (!corner) {
            return corner;
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult nextDisc(ShapeCursor& cursor, float cx, float cy, float radius,
                                  Rgb color) {
    const GlShape* shape = nullptr;
    // 42 vertices are the centre plus 41 rim points, which makes 40 steps of 9 degrees. A quarter
    // turn is 10 steps, so from index 1 the checked points are 11, 21 and, after the full turn,
    // 41.
    testing::AssertionResult taken = take(cursor, GL_TRIANGLE_FAN, 42, color, shape);
    if (!taken) {
        return taken;
    }
    // Centre, then the rim from the point right of the centre, a quarter turn
    // later straight below it, closing back on the start.
    for (const auto& [index, x, y, tolerance] :
         {std::tuple{std::size_t{0}, cx, cy, 0.0f},
          std::tuple{std::size_t{1}, cx + radius, cy, kRimTolerance},
          std::tuple{std::size_t{11}, cx, cy + radius, kRimTolerance},
          std::tuple{std::size_t{21}, cx - radius, cy, kRimTolerance},
          std::tuple{std::size_t{41}, cx + radius, cy, kRimTolerance}}) {
        testing::AssertionResult vertex = vertexIs(*shape, index, x, y, tolerance);
        if (!vertex) {
            return vertex;
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult nextRing(ShapeCursor& cursor, float cx, float cy, float radius,
                                  Rgb color) {
    const GlShape* shape = nullptr;
    // A line loop closes itself, so there is no centre and no repeated start: 48 points of 7.5
    // degrees, 12 to a quarter turn.
    testing::AssertionResult taken = take(cursor, GL_LINE_LOOP, 48, color, shape);
    if (!taken) {
        return taken;
    }
    // Line width is GL state that outlives a shape, so this tests the width in force at this
    // ring's glBegin, whoever set it.
    if (shape->lineWidth != 2.0f) {
        return testing::AssertionFailure() << "outline drawn with line width " << shape->lineWidth;
    }
    for (const auto& [index, x, y] :
         {std::tuple{std::size_t{0}, cx + radius, cy}, std::tuple{std::size_t{12}, cx, cy + radius},
          std::tuple{std::size_t{24}, cx - radius, cy},
          std::tuple{std::size_t{36}, cx, cy - radius}}) {
        testing::AssertionResult vertex = vertexIs(*shape, index, x, y, kRimTolerance);
        if (!vertex) {
            return vertex;
        }
    }
    return testing::AssertionSuccess();
}

// Corners are compared in the order given and exactly, so the same triangle listed from another
// corner fails.
testing::AssertionResult nextTriangle(ShapeCursor& cursor, Vertex2 a, Vertex2 b, Vertex2 c,
                                      Rgb color) {
    const GlShape* shape = nullptr;
    testing::AssertionResult taken = take(cursor, GL_TRIANGLES, 3, color, shape);
    if (!taken) {
        return taken;
    }
    const Vertex2 corners[3] = {a, b, c};
    for (std::size_t i = 0; i < 3; ++i) {
        testing::AssertionResult corner = vertexIs(*shape, i, corners[i].x, corners[i].y, 0.0f);
        if (!corner) {
            return corner;
        }
    }
    return testing::AssertionSuccess();
}

std::vector<CellPattern> nextTextBoxes(ShapeCursor& cursor, float x, float y, float scale,
                                       Rgb color) {
    std::vector<CellPattern> boxes;
    // Box -1 sorts before every valid cell, so the first one passes the order check even at box 0,
    // row 0, column 0.
    int lastBox = -1;
    int lastRow = 0;
    int lastColumn = 0;
    // The first shape that is no cell stays unconsumed for the next call. Text drawn directly
    // after this one in the same colour and scale would be read as part of the same run.
    while (!atEnd(cursor) && isCell(cursor.shapes[cursor.next], scale, color)) {
        const GlShape& cell = cursor.shapes[cursor.next];
        const std::size_t index = cursor.next++;
        if (!cell.colorSetBefore) {
            ADD_FAILURE() << "glyph cell " << index << " did not set its own colour";
        }
        const Vertex2 topLeft = cell.vertices[0];
        const int gridColumn = gridIndex(topLeft.x, x, scale);
        const int row = gridIndex(topLeft.y, y, scale);
        // A character box is six columns wide, five for the glyph and column 5 for spacing, and
        // seven rows high. At x 369 and scale 3, a cell at 384 falls in the spacing, while 387 is
        // column 0 of box 1.
        if (gridColumn < 0 || row < 0 || row > 6 || gridColumn % 6 == 5) {
            ADD_FAILURE() << "glyph cell " << index << " at (" << topLeft.x << ", " << topLeft.y
                          << ") is not on the character grid of a line at (" << x << ", " << y
                          << ")";
            // Skipping the cell keeps bad indices away from boxes below. It is already consumed,
            // so the loop still moves on.
            continue;
        }
        const int box = gridColumn / 6;
        const int column = gridColumn % 6;
        // Tuples compare by box, then row, then column. Box 1, row 0 may follow box 0, row 6, but
        // a cell drawn twice fails because equal counts as out of order.
        if (std::tie(box, row, column) <= std::tie(lastBox, lastRow, lastColumn)) {
            ADD_FAILURE() << "glyph cell " << index << " (box " << box << ", row " << row
                          << ", column " << column << ") is out of drawing order";
        }
        // Updated even after an order failure, so each cell is judged against the one placed just
        // before it.
        std::tie(lastBox, lastRow, lastColumn) = std::tie(box, row, column);
        // Boxes passed over stay blank. In "GAME OVER" the cells jump from box 3 to box 5, so box
        // 4 is added without a lit cell and reads as a space. Trailing spaces draw nothing and are
        // not returned.
        while (static_cast<int>(boxes.size()) <= box) {
            boxes.push_back({".....", ".....", ".....", ".....", ".....", ".....", "....."});
        }
        boxes[box][row][column] = '#';
    }
    return boxes;
}

std::string nextText(ShapeCursor& cursor, float x, float y, float scale, Rgb color) {
    const CellPattern blank{".....", ".....", ".....", ".....", ".....", ".....", "....."};
    std::string text;
    for (const CellPattern& box : nextTextBoxes(cursor, x, y, scale, color)) {
        // The blank pattern is not in the glyph table, so the search below can't replace the
        // space.
        char character = box == blank ? ' ' : '?';
        for (const ExpectedGlyph& glyph : kExpectedGlyphs) {
            // No two glyphs share a pattern, so searching on after a match changes nothing.
            if (glyph.rows == box) {
                character = glyph.character;
            }
        }
        text += character;
    }
    return text;
}

// The order of entries is free, as nextText searches them all. The count must agree with the
// header: surplus entries don't compile, and missing ones would become glyphs with empty rows.
// Look-alikes must differ somewhere, as 0 and O do by the diagonal, and 5 and S by their lower
// rows.
const std::array<ExpectedGlyph, 28> kExpectedGlyphs{{
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"#...#", "#...#", "#...#", "#####", "....#", "....#", "....#"}},
    {'5', {"#####", "#....", "#....", "####.", "....#", "....#", "####."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {':', {".....", "..#..", "..#..", ".....", "..#..", "..#..", "....."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {"#####", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'G', {".####", "#....", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {"#####", "#....", "#....", "#####", "....#", "....#", "#####"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
}};
