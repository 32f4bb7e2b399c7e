// SPDX-License-Identifier: MIT
// One game running in its own X server, with what the picture and play tests
// need to read it: its status line, and the places and colours of what it
// draws, in the game's 900 by 700 units.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"

inline const std::string kStatusStart = "Quarmel Dodge  |  Score: ";
inline const std::string kKeyHelp =
    "  |  A/D Move  |  M Mute  |  B TestBounce  |  H TestHit  |  R Restart  |  F11  |  ESC";
inline const std::string kGameOverFlag = "  |  GAME OVER";

// The numbers of a status line, and everything after the ball count.
struct Status {
    int score = 0;
    int lives = 0;
    int balls = 0;
    std::string rest;
};

// nullopt unless the line has the status line's exact shape.
std::optional<Status> parseStatus(const std::string& title);
// The status line that goes with these numbers and that tail.
std::string statusLine(int score, int lives, int balls, const std::string& rest);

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

std::vector<PicturePoint> joined(std::vector<std::vector<PicturePoint>> parts);

// Columns of the row at view y whose colour is near color: first and last
// pixel, or nullopt when there is none.
struct PixelSpan {
    int first;
    int last;
};
std::optional<PixelSpan> spanOfColor(const Screenshot& shot, float y, Rgb8 color);

class RunningGameTest : public testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;

    // The game in a fresh folder with the sound files, until its first status
    // line is up; that line is returned.
    std::string launch(const std::string& name);
    std::string title() const;
    std::optional<Status> status() const;
    // Saved as name.ppm in the game's folder; savedAs() gives the path.
    Screenshot screenshot(const std::string& name);
    std::string savedAs(const std::string& name) const;
    // A picture and the status it shows. The title of a frame is set before
    // the frame is drawn, so the status lines before and after the picture
    // bound what it shows: it is taken when both have the same lives and as
    // many score digits, and after whole frames have been drawn.
    std::optional<Screenshot> pictureWithStatus(const std::string& name, Status& shown);
    // Pictures until one is ready, or the last one when none was in time.
    Screenshot pictureWhen(const std::string& name,
                           const std::function<bool(const Screenshot&)>& ready);
    // Waits until the picture comes at the new size.
    void resize(int width, int height);

    XServer server_;
    GameRun run_;
    std::string window_;
    std::string dir_;
};
