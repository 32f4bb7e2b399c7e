// SPDX-License-Identifier: MIT
#include "picture_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Lists what colours the game's picture should show at chosen points, and checks a screenshot
// against them. Points are given in view units, a space of 900 by 700 whatever the window's size;
// pixelX and pixelY turn them into pixels of the shot at hand. The functions that return points
// build plain lists for one part of the picture each, joined puts such lists together, and
// expectPicture compares them all with one shot. showsShield and spanOfColor search a row of the
// picture instead, and report what they find without failing the test.
constexpr float kViewWidth = 900.0f;
constexpr float kViewHeight = 700.0f;

// The centre of the cell in column col and row row of a block-font glyph
// whose box starts at (left, top).
PicturePoint cell(std::string name, float left, float top, float scale, int col, int row,
                  Rgb8 color) {
    // Half a cell is added to land in its middle, away from blended edges: column 0, row 0 of a
    // glyph at (18, 18) with scale 2 gives (19, 19).
    return {std::move(name), left + (static_cast<float>(col) + 0.5f) * scale,
            top + (static_cast<float>(row) + 0.5f) * scale, color};
}

// Points just inside a disc's rim, one in the middle of each of the wedges
// it is drawn of, at `depth` of its radius: a wedge left out shows there.
void addRim(std::vector<PicturePoint>& points, const std::string& name, float cx, float cy,
            float radius, float depth, Rgb8 color) {
    constexpr int kWedges = 40;
    constexpr float kDegreesPerWedge = 360.0f / static_cast<float>(kWedges);
    for (int i = 0; i < kWedges; ++i) {
        // With 40 wedges of 9 degrees the points stand at 4.5, 13.5 and so on up to 355.5, never
        // on the seam between two wedges. As y grows downwards, they run clockwise on the screen
        // from the right.
        const float degrees = (static_cast<float>(i) + 0.5f) * kDegreesPerWedge;
        const float a = degrees * 3.14159265f / 180.0f;
        points.push_back({name + " rim at " + std::to_string(degrees).substr(0, 5) + " degrees",
                          cx + radius * depth * std::cos(a), cy + radius * depth * std::sin(a),
                          color});
    }
}

// What the arena shows at (x, y) where nothing is drawn over it. The top-left
// corner of the view lies on the left wall, so this is what the unlit cells
// of the mute tag show.
Rgb8 arenaAt(float x, float y) {
    // The stripes lie on the walls, so they are tested before the wall colour; the other way round
    // they would never be returned. Ranges include their lower end and leave out the upper one.
    const bool outerStripe = (x >= 12.0f && x < 18.0f) || (x >= 882.0f && x < 888.0f);
    const bool innerStripe = (x >= 30.0f && x < 35.0f) || (x >= 865.0f && x < 870.0f);
    if (outerStripe && std::fmod(y, 42.0f) < 32.0f) {
        return kOuterStripeGrey;
    }
    // The inner stripes start 12 units down. Without the test of y, fmod would return a negative
    // number above that, which is less than 28 and would pass for a stripe: y = 5 gives -7.
    if (innerStripe && y >= 12.0f && std::fmod(y - 12.0f, 42.0f) < 28.0f) {
        return kInnerStripeGrey;
    }
    // Tested before the floor and ceiling lines, which therefore run only between the walls.
    if (x < 50.0f || x >= 850.0f) {
        return kWallGrey;
    }
    if (y >= 654.0f && y < 660.0f) {
        return kFloorGrey;
    }
    if (y >= 106.0f && y < 110.0f) {
        return kCeilingGrey;
    }
    return kBlack;
}

// A cell that is lit when lit is true and otherwise shows the arena.
PicturePoint cellOverArena(std::string name, float left, float top, float scale, int col, int row,
                           Rgb8 color, bool lit) {
    PicturePoint point = cell(std::move(name), left, top, scale, col, row, color);
    // The place stays and the given colour is dropped. The inside of the mute tag's U, at (33,
    // 25), falls on an inner stripe, since 25 - 12 = 13 is below 28, and so expects that stripe's
    // grey.
    if (!lit) {
        point.color = arenaAt(point.x, point.y);
    }
    return point;
}

std::string describe(Rgb8 c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

}  // namespace

// Each channel is judged by itself, so a large miss in one is not evened out by the others; a
// difference equal to the tolerance still passes.
bool nearColor(Rgb8 got, Rgb8 want) {
    return std::abs(got.r - want.r) <= kColorTolerance &&
           std::abs(got.g - want.g) <= kColorTolerance &&
           std::abs(got.b - want.b) <= kColorTolerance;
}

int pixelX(const Screenshot& shot, float x) {
    // In a window 1800 wide, 24.5 becomes column 49; at 900 it is column 24. An x of 900 would
    // give the column just past the last, so points must stay below the view's width.
    return static_cast<int>(std::floor(x * static_cast<float>(shot.width) / kViewWidth));
}

int pixelY(const Screenshot& shot, float y) {
    return static_cast<int>(std::floor(y * static_cast<float>(shot.height) / kViewHeight));
}

Rgb8 colorAt(const Screenshot& shot, float x, float y) {
    return shot.at(pixelX(shot, x), pixelY(shot, y));
}

void expectPicture(const Screenshot& shot, const std::vector<PicturePoint>& points,
                   const std::string& savedAs) {
    // This assertion ends only this function; the calling test goes on unless it checks for the
    // failure itself. The points below use EXPECT, so one run reports all that are wrong.
    ASSERT_GT(shot.width, 0) << "no picture";
    for (const PicturePoint& point : points) {
        const int x = pixelX(shot, point.x);
        const int y = pixelY(shot, point.y);
        const Rgb8 got = colorAt(shot, point.x, point.y);
        EXPECT_TRUE(nearColor(got, point.color))
            << point.name << " at pixel (" << x << ", " << y << ") of " << shot.width << "x"
            << shot.height << ": " << describe(got) << ", expected " << describe(point.color)
            << "; picture " << savedAs;
    }
}

// These colours are written out and not taken from arenaAt, so a change to the arena's layout has
// to be made in both places.
std::vector<PicturePoint> arenaPoints() {
    return {
        {"left wall", 24.5f, 400.5f, kWallGrey},
        {"left wall by the arena", 44.5f, 300.5f, kWallGrey},
        {"right wall", 876.5f, 400.5f, kWallGrey},
        {"right wall by the arena", 855.5f, 300.5f, kWallGrey},
        // Row 5 of the stripes: outer 210..242, inner 222..250.
        {"left outer stripe", 15.5f, 225.5f, kOuterStripeGrey},
        {"left inner stripe", 32.5f, 245.5f, kInnerStripeGrey},
        {"right outer stripe", 885.5f, 225.5f, kOuterStripeGrey},
        {"right inner stripe", 867.5f, 245.5f, kInnerStripeGrey},
        {"gap between outer stripes", 15.5f, 247.5f, kWallGrey},
        {"gap between inner stripes", 32.5f, 255.5f, kWallGrey},
        {"top outer stripe", 15.5f, 2.5f, kOuterStripeGrey},
        {"bottom outer stripe", 885.5f, 697.5f, kOuterStripeGrey},
        {"floor line", 100.5f, 657.5f, kFloorGrey},
        {"floor line, right", 800.5f, 655.5f, kFloorGrey},
        {"below the floor line", 100.5f, 680.5f, kBlack},
        {"ceiling line", 100.5f, 108.5f, kCeilingGrey},
        {"ceiling line, right", 800.5f, 107.5f, kCeilingGrey},
        {"above the ceiling line", 100.5f, 100.5f, kBlack},
    };
}

std::vector<PicturePoint> heartPoints(int lives) {
    std::vector<PicturePoint> points;
    for (int i = 0; i < 3; ++i) {
        // The hearts are centred at 412, 450 and 488 and empty from the right: with 2 lives the
        // one at 488 is expected empty. An empty heart has no shine, so that point expects its
        // plain red.
        const float cx = 412.0f + 38.0f * static_cast<float>(i);
        const bool full = i < lives;
        const Rgb8 red = full ? kFullHeartRed : kEmptyHeartRed;
        const std::string name = "heart " + std::to_string(i) + (full ? " (full)" : " (empty)");
        points.push_back({name + " left lobe", cx - 8.5f, 22.5f, red});
        points.push_back({name + " right lobe", cx + 6.5f, 22.5f, red});
        points.push_back({name + " point", cx + 0.5f, 36.5f, red});
        points.push_back({name + " shine", cx - 3.5f, 19.5f, full ? kHeartShine : red});
        // The last heart has no neighbour, hence no gap to check.
        if (i < 2) {
            points.push_back({name + " gap to the next", cx + 19.5f, 30.5f, kBlack});
        }
        // The right lobe's rim stands clear of the shine and the other lobe.
        addRim(points, name + " right lobe", cx + 6.0f, 22.0f, 7.0f, 0.8f, red);
    }
    return points;
}

std::vector<PicturePoint> scoreLinePoints(int score) {
    // Six characters for "SCORE:" and one for each digit. A character is 6 columns of 3 units, 18
    // in all, so taking off 9 for each centres the line on 450: a score of 0 starts at 387, one of
    // 40 at 378. The digits themselves are not sampled; the score matters here only through its
    // length.
    const int characters = 6 + static_cast<int>(std::to_string(score).size());
    const float left = 450.0f - 9.0f * static_cast<float>(characters);
    constexpr float kTop = 55.0f;
    constexpr float kScale = 3.0f;
    const float s = left;
    const float c = left + 18.0f;
    const float o = left + 36.0f;
    const float colon = left + 90.0f;
    return {
        {"left of the score line", left - 1.5f, kTop + 1.5f, kBlack},
        cell("score S top-left", s, kTop, kScale, 0, 0, kScoreGreen),
        cell("score S top-right", s, kTop, kScale, 4, 0, kScoreGreen),
        cell("score S unlit", s, kTop, kScale, 1, 1, kBlack),
        cell("score C left side", c, kTop, kScale, 0, 3, kScoreGreen),
        cell("score C inside", c, kTop, kScale, 2, 3, kBlack),
        cell("score O right side", o, kTop, kScale, 4, 3, kScoreGreen),
        cell("score O hole", o, kTop, kScale, 2, 3, kBlack),
        cell("score spacing column", o, kTop, kScale, 5, 3, kBlack),
        cell("score colon dot", colon, kTop, kScale, 2, 1, kScoreGreen),
        cell("score colon gap", colon, kTop, kScale, 2, 3, kBlack),
    };
}

std::vector<PicturePoint> figurePoints(float boxX) {
    // The box's left edge is 17 units from the figure's middle, so a box at 433 puts the figure at
    // 450, the middle of the view.
    const float cx = boxX + 17.0f;
    std::vector<PicturePoint> points = {
        {"head", cx + 0.5f, 610.5f, kHeadSkin},
        {"head by the eyes", cx + 0.5f, 615.5f, kHeadSkin},
        {"left eye", cx - 3.5f, 615.5f, kBlack},
        {"right eye", cx + 4.5f, 615.5f, kBlack},
        {"beside the head", cx + 13.5f, 617.5f, kBlack},
        {"body", cx + 0.5f, 637.5f, kBodyBlue},
        {"body, left", cx - 7.5f, 630.5f, kBodyBlue},
        {"left foot", cx - 6.5f, 650.5f, kFootWhite},
        {"right foot", cx + 6.5f, 650.5f, kFootWhite},
        {"between the feet", cx + 0.5f, 650.5f, kBlack},
    };
    // At 0.9 of the radius the points lie 9.9 units from the centre, clear of the eyes, which are
    // sampled within 5.
    addRim(points, "head", cx, 617.0f, 11.0f, 0.9f, kHeadSkin);
    return points;
}

// Cells passed with false are the glyphs' unlit ones and expect the arena either way. With muted
// false the lit ones do too, so the same list proves that the tag is absent. Letters are 12 units
// apart: 6 columns of 2.
std::vector<PicturePoint> mutePoints(bool muted) {
    constexpr float kTop = 18.0f;
    constexpr float kScale = 2.0f;
    // M, U and T stand on the left wall and its inner stripe, E on the black.
    return {
        cellOverArena("mute M corner", 18.0f, kTop, kScale, 0, 0, kMutePink, muted),
        cellOverArena("mute M notch", 18.0f, kTop, kScale, 1, 0, kMutePink, false),
        cellOverArena("mute M middle", 18.0f, kTop, kScale, 2, 2, kMutePink, muted),
        cellOverArena("mute U bottom", 30.0f, kTop, kScale, 1, 6, kMutePink, muted),
        cellOverArena("mute U bottom corner", 30.0f, kTop, kScale, 0, 6, kMutePink, false),
        cellOverArena("mute U inside", 30.0f, kTop, kScale, 1, 3, kMutePink, false),
        cellOverArena("mute T stem", 42.0f, kTop, kScale, 2, 4, kMutePink, muted),
        cellOverArena("mute T beside the stem", 42.0f, kTop, kScale, 0, 4, kMutePink, false),
        cellOverArena("mute E bar", 54.0f, kTop, kScale, 3, 3, kMutePink, muted),
        cellOverArena("mute E after the bar", 54.0f, kTop, kScale, 4, 3, kMutePink, false),
    };
}

// Both texts are centred on 450. GAME OVER has 9 characters of 24 units and starts at 450 - 108 =
// 342, which puts its space at 438 and its last R at 534; PRESS R has 7 of 12 units and starts at
// 408.
std::vector<PicturePoint> panelPoints() {
    return {
        {"panel frame, top left", 276.5f, 306.5f, kPanelFrameRed},
        {"panel frame, right", 624.5f, 350.5f, kPanelFrameRed},
        {"panel frame, bottom", 450.5f, 386.5f, kPanelFrameRed},
        {"panel fill, left", 290.5f, 330.5f, kPanelRed},
        {"panel fill, below the text", 450.5f, 378.5f, kPanelRed},
        cell("GAME OVER: G top", 342.0f, 324.0f, 4.0f, 1, 0, kGameOverWhite),
        cell("GAME OVER: G corner", 342.0f, 324.0f, 4.0f, 0, 0, kPanelRed),
        cell("GAME OVER: the space", 438.0f, 324.0f, 4.0f, 2, 3, kPanelRed),
        cell("GAME OVER: R leg", 534.0f, 324.0f, 4.0f, 4, 6, kGameOverWhite),
        cell("PRESS R: P corner", 408.0f, 362.0f, 2.0f, 0, 0, kPressRPink),
        cell("PRESS R: P hole", 408.0f, 362.0f, 2.0f, 1, 1, kPanelRed),
    };
}

std::vector<PicturePoint> shieldPoints(float boxX) {
    // The outline's circle: radius 28 around (cx, 631).
    const float cx = boxX + 17.0f;
    const float left = cx - 28.0f;
    const float right = cx + 28.0f;
    constexpr float kTop = 603.0f;
    constexpr float kBottom = 659.0f;
    constexpr float kMiddle = 631.5f;
    // The outline is 2 units wide, one on each side of the circle, and is sampled on both halves
    // and just beyond them. At the top that means blue at 602.5 and 603.5, black at 601.5 and
    // 604.5. The bottom crosses the floor line, which covers 654 to 660, so the point above it
    // expects grey instead of black.
    return {
        {"shield top, outer half", cx + 0.5f, kTop - 0.5f, kShieldBlue},
        {"shield top, inner half", cx + 0.5f, kTop + 0.5f, kShieldBlue},
        {"above the shield", cx + 0.5f, kTop - 1.5f, kBlack},
        {"below the shield's top", cx + 0.5f, kTop + 1.5f, kBlack},
        {"shield bottom, inner half", cx + 0.5f, kBottom - 0.5f, kShieldBlue},
        {"shield bottom, outer half", cx + 0.5f, kBottom + 0.5f, kShieldBlue},
        {"floor line above the shield's bottom", cx + 0.5f, kBottom - 1.5f, kFloorGrey},
        {"below the shield", cx + 0.5f, kBottom + 1.5f, kBlack},
        {"shield left, outer half", left - 0.5f, kMiddle, kShieldBlue},
        {"shield left, inner half", left + 0.5f, kMiddle, kShieldBlue},
        {"left of the shield", left - 1.5f, kMiddle, kBlack},
        {"inside the shield's left", left + 1.5f, kMiddle, kBlack},
        {"shield right, inner half", right - 0.5f, kMiddle, kShieldBlue},
        {"shield right, outer half", right + 0.5f, kMiddle, kShieldBlue},
        {"inside the shield's right", right - 1.5f, kMiddle, kBlack},
        {"right of the shield", right + 1.5f, kMiddle, kBlack},
    };
}

bool showsShield(const Screenshot& shot, float boxX) {
    const float left = boxX + 17.0f - 28.0f;
    // Nine samples, one unit apart, go from 4.5 units left of the outline's left edge to 3.5 right
    // of it, so a shield drawn a few units away from where boxX puts it is still found. For a box
    // at 433 they run from 417.5 to 425.5.
    for (float x = left - 4.5f; x < left + 4.0f; x += 1.0f) {
        if (nearColor(colorAt(shot, x, 631.5f), kShieldBlue)) {
            return true;
        }
    }
    return false;
}

// Keeps the order of the parts and of the points within them; points that occur twice stay twice.
std::vector<PicturePoint> joined(std::vector<std::vector<PicturePoint>> parts) {
    std::vector<PicturePoint> all;
    for (std::vector<PicturePoint>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Takes y in view units but answers in pixels of the shot, with both ends included, so the width
// is last - first + 1. Nothing is returned for an empty picture or a row without the colour.
std::optional<PixelSpan> spanOfColor(const Screenshot& shot, float y, Rgb8 color) {
    if (shot.width == 0) {
        return std::nullopt;
    }
    const int row = pixelY(shot, y);
    std::optional<PixelSpan> span;
    for (int x = 0; x < shot.width; ++x) {
        if (nearColor(shot.at(x, row), color)) {
            if (!span) {
                span = PixelSpan{x, x};
            }
            // Moves on with each match, so the span reaches from the first to the last one, and
            // pixels of other colours in between do not split it.
            span->last = x;
        }
    }
    return span;
}
