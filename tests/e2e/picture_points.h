// SPDX-License-Identifier: MIT
// What the game draws, as the tests look for it in a picture of its window:
// its colours, and points well inside its shapes, in the game's 900 by 700
// view units, which the view stretches over the whole window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "screenshot.h"

// A colour as the 24-bit window shows it: each component times 255, rounded.
constexpr Rgb8 rgb8(float r, float g, float b) {
    return {static_cast<int>(r * 255.0f + 0.5f), static_cast<int>(g * 255.0f + 0.5f),
            static_cast<int>(b * 255.0f + 0.5f)};
}

constexpr Rgb8 kBlack = rgb8(0.0f, 0.0f, 0.0f);
constexpr Rgb8 kWallGrey = rgb8(0.1f, 0.1f, 0.1f);
constexpr Rgb8 kOuterStripeGrey = rgb8(0.22f, 0.22f, 0.22f);
constexpr Rgb8 kInnerStripeGrey = rgb8(0.17f, 0.17f, 0.17f);
constexpr Rgb8 kFloorGrey = rgb8(0.22f, 0.22f, 0.22f);
constexpr Rgb8 kCeilingGrey = rgb8(0.12f, 0.12f, 0.12f);
constexpr Rgb8 kFullHeartRed = rgb8(1.0f, 0.05f, 0.05f);
constexpr Rgb8 kEmptyHeartRed = rgb8(0.22f, 0.02f, 0.02f);
constexpr Rgb8 kHeartShine = rgb8(1.0f, 0.65f, 0.65f);
constexpr Rgb8 kScoreGreen = rgb8(0.72f, 1.0f, 0.72f);
constexpr Rgb8 kMutePink = rgb8(1.0f, 0.55f, 0.55f);
constexpr Rgb8 kHeadSkin = rgb8(1.0f, 0.78f, 0.55f);
constexpr Rgb8 kBodyBlue = rgb8(0.2f, 0.75f, 0.95f);
constexpr Rgb8 kFootWhite = rgb8(0.9f, 0.9f, 0.9f);
constexpr Rgb8 kPanelFrameRed = rgb8(0.3f, 0.0f, 0.0f);
constexpr Rgb8 kPanelRed = rgb8(0.72f, 0.0f, 0.0f);
constexpr Rgb8 kGameOverWhite = rgb8(1.0f, 1.0f, 1.0f);
constexpr Rgb8 kPressRPink = rgb8(1.0f, 0.9f, 0.9f);
constexpr Rgb8 kShieldBlue = rgb8(0.25f, 0.75f, 1.0f);

// Rounding may differ by a step or two between OpenGL implementations.
constexpr int kColorTolerance = 3;
bool nearColor(Rgb8 got, Rgb8 want);

// A point in view units, chosen well inside its shape, and its colour there.
struct PicturePoint {
    std::string name;
    float x;
    float y;
    Rgb8 color;
};

// The pixel under a view point: the view is stretched over the whole window.
int pixelX(const Screenshot& shot, float x);
int pixelY(const Screenshot& shot, float y);

// One failure per point whose pixel is off; savedAs names the picture in it.
void expectPicture(const Screenshot& shot, const std::vector<PicturePoint>& points,
                   const std::string& savedAs);

// Walls, their stripes, the floor line and the ceiling line; no ball ever
// covers these points.
std::vector<PicturePoint> arenaPoints();
// The colour of the pixel under a view point.
Rgb8 colorAt(const Screenshot& shot, float x, float y);

// The three hearts with this many lives, and the black between them.
std::vector<PicturePoint> heartPoints(int lives);
// Lit and unlit cells of "SCORE:" where the line stands for this score; the
// line is centred, so each digit moves it.
std::vector<PicturePoint> scoreLinePoints(int score);
// The figure for a player box whose left edge is at boxX.
std::vector<PicturePoint> figurePoints(float boxX);
// The cells of the "MUTE" tag: lit while muted; otherwise they show the
// arena beneath.
std::vector<PicturePoint> mutePoints(bool muted);
// The game-over panel: frame, fill and its two lines of text.
std::vector<PicturePoint> panelPoints();
// The shield around the figure for a player box whose left edge is at boxX,
// as a window of the view's own size shows it: at its top, bottom, left and
// right, the two pixels across its 2-wide outline and the one beyond either
// side of it.
std::vector<PicturePoint> shieldPoints(float boxX);
// Whether the shield is drawn in this picture (the figure blinks after a
// hit): its colour anywhere across the left of its outline.
bool showsShield(const Screenshot& shot, float boxX);

std::vector<PicturePoint> joined(std::vector<std::vector<PicturePoint>> parts);

// Columns of the row at view y whose colour is near color: first and last
// pixel, or nullopt when there is none.
struct PixelSpan {
    int first;
    int last;
};
std::optional<PixelSpan> spanOfColor(const Screenshot& shot, float y, Rgb8 color);
