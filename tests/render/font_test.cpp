// SPDX-License-Identifier: MIT
// The block font: its glyphs, the unmapped bytes and the cells of a line.
#include "render/font.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gl_recorder.h"
#include "shape_reader.h"

namespace {

constexpr Rgb kInk{0.3f, 0.6f, 0.9f};
const CellPattern kBlank{".....", ".....", ".....", ".....", ".....", ".....", "....."};

CellPattern rowsOf(const Glyph& glyph) {
    CellPattern rows;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        rows[j] = std::string(glyph.rows[j]);
    }
    return rows;
}

TEST(Font, EveryMappedCharacterDrawsItsGlyph) {
    for (const ExpectedGlyph& expected : kExpectedGlyphs) {
        SCOPED_TRACE(std::string("character ") + expected.character);
        EXPECT_EQ(rowsOf(glyphFor(expected.character)), expected.rows);

        clearGlRecording();
        drawText(0.0f, 0.0f, std::string(1, expected.character), 1.0f, kInk);
        ShapeCursor cursor = recordedCursor();
        const std::vector<CellPattern> boxes = nextTextBoxes(cursor, 0.0f, 0.0f, 1.0f, kInk);
        EXPECT_TRUE(atEnd(cursor)) << "something besides the glyph's cells was drawn";
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], expected.rows);
    }
}

TEST(Font, UnmappedBytesDrawAnEmptyBoxOfFullWidth) {
    // Lower case is not folded, F and the other missing capitals, the minus
    // sign, punctuation, a line break and bytes from 128 up are all blank.
    const std::string unmapped = std::string("afqz FJKNQWXYZ-.!\n\t") + '\0' + "\x7f\x80\xc3\xff";
    for (const char byte : unmapped) {
        SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(byte)));
        EXPECT_EQ(rowsOf(glyphFor(byte)), kBlank);

        clearGlRecording();
        drawText(10.0f, 20.0f, std::string(1, byte), 2.0f, kInk);
        EXPECT_TRUE(recordedGlCalls().empty());

        // The pen still moves on by one box of 6 * 2 units.
        clearGlRecording();
        drawText(10.0f, 20.0f, std::string("1") + byte + "1", 2.0f, kInk);
        ShapeCursor cursor = recordedCursor();
        EXPECT_EQ(nextText(cursor, 10.0f, 20.0f, 2.0f, kInk), "1 1");
        EXPECT_TRUE(atEnd(cursor));
    }
    EXPECT_EQ(rowsOf(kBlankGlyph), kBlank);
}

TEST(Font, EachByteOfAMultiByteCharacterIsABox) {
    clearGlRecording();
    drawText(0.0f, 0.0f,
             "A\xc3\xa9"
             "B",
             3.0f, kInk);  // "é" is two bytes
    ShapeCursor cursor = recordedCursor();
    EXPECT_EQ(nextText(cursor, 0.0f, 0.0f, 3.0f, kInk), "A  B");
    EXPECT_TRUE(atEnd(cursor));
}

TEST(Font, EmptyTextDrawsNothing) {
    clearGlRecording();
    drawText(100.0f, 100.0f, "", 3.0f, kInk);
    EXPECT_TRUE(recordedGlCalls().empty());
}

TEST(Font, EveryLitCellIsItsOwnColouredQuad) {
    // "1:" at (10, 55), scale 3: the second box starts 18 units on.
    clearGlRecording();
    drawText(10.0f, 55.0f, "1:", 3.0f, kInk);

    const std::vector<std::pair<float, float>> cells = {
        {16, 55}, {13, 58}, {16, 58}, {16, 61}, {16, 64}, {16, 67}, {16, 70},
        {13, 73}, {16, 73}, {19, 73}, {34, 58}, {34, 61}, {34, 67}, {34, 70},
    };
    const std::vector<GlCall>& calls = recordedGlCalls();
    ASSERT_EQ(calls.size(), cells.size() * 7);
    for (std::size_t n = 0; n < cells.size(); ++n) {
        SCOPED_TRACE("cell " + std::to_string(n));
        const auto [left, top] = cells[n];
        const GlCall* call = &calls[n * 7];
        const std::vector<std::pair<GlOp, std::vector<double>>> expected = {
            {GlOp::Color, {kInk.r, kInk.g, kInk.b}},
            {GlOp::Begin, {GL_QUADS}},
            {GlOp::Vertex, {left, top}},
            {GlOp::Vertex, {left + 3, top}},
            {GlOp::Vertex, {left + 3, top + 3}},
            {GlOp::Vertex, {left, top + 3}},
            {GlOp::End, {}},
        };
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(call[i].op, expected[i].first) << "call " << i;
            for (std::size_t a = 0; a < expected[i].second.size(); ++a) {
                EXPECT_EQ(call[i].args[a], expected[i].second[a])
                    << "call " << i << ", argument " << a;
            }
        }
    }
}

TEST(Font, SpacingColumnAndSpaceKeepTheirWidth) {
    // At scale 4 "GAME OVER" spans 216 by 28 units, the space included; the
    // sixth column of every box stays empty, so "TT" leaves a 3-unit gap at
    // scale 3.
    clearGlRecording();
    drawText(342.0f, 324.0f, "GAME OVER", 4.0f, kInk);
    ShapeCursor cursor = recordedCursor();
    EXPECT_EQ(nextText(cursor, 342.0f, 324.0f, 4.0f, kInk), "GAME OVER");
    EXPECT_TRUE(atEnd(cursor));
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const GlShape& cell : recordedShapes()) {
        left = std::min(left, cell.vertices[0].x);
        top = std::min(top, cell.vertices[0].y);
        right = std::max(right, cell.vertices[2].x);
        bottom = std::max(bottom, cell.vertices[2].y);
    }
    // The last box's spacing column is empty, so the cells end 4 short.
    EXPECT_EQ(left, 342.0f);
    EXPECT_EQ(right, 342.0f + 216.0f - 4.0f);
    EXPECT_EQ(top, 324.0f);
    EXPECT_EQ(bottom, 352.0f);

    clearGlRecording();
    drawText(0.0f, 0.0f, "TT", 3.0f, kInk);
    const std::vector<GlShape> cells = recordedShapes();
    ASSERT_GE(cells.size(), 6u);
    EXPECT_EQ(cells[4].vertices[1].x, 15.0f);  // right end of the first top bar
    bool secondBarStarts = false;
    for (const GlShape& cell : cells) {
        secondBarStarts =
            secondBarStarts || (cell.vertices[0].x == 18.0f && cell.vertices[0].y == 0.0f);
        EXPECT_FALSE(cell.vertices[0].x > 12.0f && cell.vertices[0].x < 18.0f)
            << "a cell in the gap";
    }
    EXPECT_TRUE(secondBarStarts);
}

TEST(Font, CellEdgesFollowThePenStepByStep) {
    // With fractions that do not add up exactly, the edges show whether the
    // pen moves by repeated steps and whether right and bottom are left + scale
    // and top + scale.
    const float x = 0.1f;
    const float y = 0.7f;
    const float scale = 0.3f;
    const std::string text = "8888888888";
    const CellPattern* eight = nullptr;
    for (const ExpectedGlyph& glyph : kExpectedGlyphs) {
        eight = glyph.character == '8' ? &glyph.rows : eight;
    }
    ASSERT_NE(eight, nullptr);
    clearGlRecording();
    drawText(x, y, text, scale, kInk);
    const std::vector<GlShape> shapes = recordedShapes();

    const float step = 6.0f * scale;
    float penX = x;
    std::size_t n = 0;
    bool penDiffersFromProduct = false;
    bool rightDiffersFromNextColumn = false;
    for (std::size_t c = 0; c < text.size(); ++c) {
        penDiffersFromProduct = penDiffersFromProduct || penX != x + static_cast<float>(c) * step;
        for (int j = 0; j < 7; ++j) {
            for (int k = 0; k < 5; ++k) {
                if ((*eight)[j][k] != '#') {
                    continue;
                }
                ASSERT_LT(n, shapes.size());
                const float left = static_cast<float>(k) * scale + penX;
                const float top = static_cast<float>(j) * scale + y;
                const float right = left + scale;
                const float bottom = top + scale;
                rightDiffersFromNextColumn =
                    rightDiffersFromNextColumn || right != static_cast<float>(k + 1) * scale + penX;
                const std::vector<Vertex2>& v = shapes[n].vertices;
                ASSERT_EQ(v.size(), 4u);
                EXPECT_EQ(v[0].x, left) << "char " << c << " row " << j << " column " << k;
                EXPECT_EQ(v[0].y, top) << "char " << c << " row " << j << " column " << k;
                EXPECT_EQ(v[2].x, right) << "char " << c << " row " << j << " column " << k;
                EXPECT_EQ(v[2].y, bottom) << "char " << c << " row " << j << " column " << k;
                ++n;
            }
        }
        penX = penX + step;
    }
    EXPECT_EQ(n, shapes.size());
    // Without these the inputs above would not tell the orders apart.
    EXPECT_TRUE(penDiffersFromProduct);
    EXPECT_TRUE(rightDiffersFromNextColumn);
}

}  // namespace
