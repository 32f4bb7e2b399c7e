// SPDX-License-Identifier: MIT
#include "render/font.h"

#include "render/primitives.h"

const Glyph& glyphFor(char c) {
    for (const GlyphEntry& entry : kGlyphTable) {
        if (entry.character == c) {
            return entry.glyph;
        }
    }
    return kBlankGlyph;
}

void drawText(float x, float y, std::string_view text, float scale, Rgb color) {
    if (text.empty()) {
        return;
    }
    const float step = static_cast<float>(kGlyphAdvance) * scale;
    float penX = x;
    for (const char c : text) {
        const Glyph& glyph = glyphFor(c);
        for (int j = 0; j < kGlyphRows; ++j) {
            for (int k = 0; k < kGlyphColumns; ++k) {
                if (glyph.rows[j][k] != '#') {
                    continue;
                }
                // Each cell is its own rectangle so neighbouring cells share
                // edges exactly; fillRect forms right and bottom as left +
                // scale and top + scale.
                const float left = static_cast<float>(k) * scale + penX;
                const float top = static_cast<float>(j) * scale + y;
                fillRect(left, top, scale, scale, color);
            }
        }
        penX = penX + step;
    }
}
