// SPDX-License-Identifier: MIT
#include "render/hud.h"

#include <string>

#include "core/game_state.h"
#include "render/decimal_text.h"
#include "render/font.h"
#include "render/primitives.h"

namespace {

constexpr int kHeartCount = 3;
// A heart is 28 units across at its widest, so neighbours stay 10 units apart.
constexpr float kHeartSpacing = 38.0f;
constexpr float kHeartLobeOffset = 6.0f;
constexpr float kHeartLobeY = 22.0f;
constexpr float kHeartLobeRadius = 7.0f;
constexpr float kHeartPointHalfWidth = 14.0f;
// Above the lobes' lowest point at 29, so the triangle overlaps both discs and leaves no gap
// between them.
constexpr float kHeartPointTopY = 25.0f;
constexpr float kHeartPointTipY = 44.0f;
// With these offsets the shine lies wholly inside the left lobe: 3.6 from its centre plus 2.5 is
// under 7.
constexpr float kHeartShineOffset = 4.0f;
constexpr float kHeartShineY = 19.0f;
constexpr float kHeartShineRadius = 2.5f;
constexpr Rgb kFullHeartColor{1.0f, 0.05f, 0.05f};
constexpr Rgb kEmptyHeartColor{0.22f, 0.02f, 0.02f};
constexpr Rgb kHeartShineColor{1.0f, 0.65f, 0.65f};

constexpr float kScoreY = 55.0f;
constexpr float kScoreScale = 3.0f;
constexpr Rgb kScoreColor{0.72f, 1.0f, 0.72f};

constexpr float kMuteX = 18.0f;
constexpr float kMuteY = 18.0f;
constexpr float kMuteScale = 2.0f;
constexpr Rgb kMuteColor{1.0f, 0.55f, 0.55f};

void drawHeart(float cx, bool full) {
    const Rgb color = full ? kFullHeartColor : kEmptyHeartColor;
    drawDisc(cx - kHeartLobeOffset, kHeartLobeY, kHeartLobeRadius, color);
    drawDisc(cx + kHeartLobeOffset, kHeartLobeY, kHeartLobeRadius, color);
    fillTriangle(cx - kHeartPointHalfWidth, kHeartPointTopY, cx + kHeartPointHalfWidth,
                 kHeartPointTopY, cx, kHeartPointTipY, color);
    // Drawn last, or the lobe would cover it.
    if (full) {
        drawDisc(cx - kHeartShineOffset, kHeartShineY, kHeartShineRadius, kHeartShineColor);
    }
}

}  // namespace

void drawHud(float viewWidth, int lives, int score, bool muted) {
    const float centre = viewWidth * 0.5f;
    for (int i = 0; i < kHeartCount; ++i) {
        // For a 900-wide view the centres fall at 412, 450 and 488.
        const float cx = (centre - kHeartSpacing) + static_cast<float>(i) * kHeartSpacing;
        // Hearts empty from the right; zero or fewer lives leaves all dark, more than three adds
        // none.
        drawHeart(cx, i < lives);
    }

    const std::string scoreLine = "SCORE:" + decimalText(score);
    // Matches drawText's pen step per character, so the line stays centred as digits are added:
    // "SCORE:120" starts 13.5 advances left of centre.
    const float halfWidth = static_cast<float>(scoreLine.size()) *
                            static_cast<float>(kGlyphAdvance) * kScoreScale * 0.5f;
    drawText(centre - halfWidth, kScoreY, scoreLine, kScoreScale, kScoreColor);

    if (muted) {
        drawText(kMuteX, kMuteY, "MUTE", kMuteScale, kMuteColor);
    }
}
