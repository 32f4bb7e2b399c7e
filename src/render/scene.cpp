// SPDX-License-Identifier: MIT
#include "render/scene.h"

#include "render/figure.h"
#include "render/font.h"
#include "render/hud.h"
#include "render/primitives.h"

namespace {

// Paints a frame from back to front: drawScene lays down the arena, then the heads-up display, the
// balls, the player and, in game over, the panel, so later shapes cover earlier ones. Everything
// is placed in logical view units and goes out through the shape calls, so the view must be set up
// beforehand. Nothing is kept between frames; even the blinking follows from the timer passed in.
constexpr Rgb kBackgroundColor{0.0f, 0.0f, 0.0f};
constexpr Rgb kWallColor{0.1f, 0.1f, 0.1f};
constexpr Rgb kOuterStripeColor{0.22f, 0.22f, 0.22f};
constexpr Rgb kInnerStripeColor{0.17f, 0.17f, 0.17f};
constexpr Rgb kFloorLineColor{0.22f, 0.22f, 0.22f};
constexpr Rgb kCeilingLineColor{0.12f, 0.12f, 0.12f};

// Rows run on past the bottom edge and are clipped there.
constexpr int kStripeRows = 18;
constexpr float kStripePitch = 42.0f;

constexpr Rgb kShieldColor{0.25f, 0.75f, 1.0f};
// Phases per second of the blinking while invulnerable.
constexpr float kBlinkRate = 18.0f;

constexpr Rgb kPanelFrameColor{0.3f, 0.0f, 0.0f};
constexpr Rgb kPanelColor{0.72f, 0.0f, 0.0f};
constexpr Rgb kGameOverColor{1.0f, 1.0f, 1.0f};
constexpr Rgb kPressRColor{1.0f, 0.9f, 0.9f};

void drawArena() {
    // Has to stay the first shape and cover the whole view: the WebGL drawing then takes its
    // colour as the clear colour instead of filling every pixel again.
    fillRect(0.0f, 0.0f, kViewWidth, kViewHeight, kBackgroundColor);
    fillRect(0.0f, 0.0f, kWallLeft, kViewHeight, kWallColor);
    fillRect(kWallRight, 0.0f, kViewWidth - kWallRight, kViewHeight, kWallColor);
    for (int i = 0; i < kStripeRows; ++i) {
        // Row 16 starts at 16 * 42 = 672, so its 32-high outer stripe would end at 704 and is cut
        // at 700.
        const float top = static_cast<float>(i) * kStripePitch;
        // The right wall mirrors the left about x = 450; inner stripes start
        // lower and end sooner, so the two columns are staggered.
        fillRect(12.0f, top, 6.0f, 32.0f, kOuterStripeColor);
        fillRect(30.0f, top + 12.0f, 5.0f, 28.0f, kInnerStripeColor);
        // Mirrored left edges are 900 - 12 - 6 = 882 and 900 - 30 - 5 = 865.
        fillRect(882.0f, top, 6.0f, 32.0f, kOuterStripeColor);
        fillRect(865.0f, top + 12.0f, 5.0f, 28.0f, kInnerStripeColor);
    }
    fillRect(kWallLeft, kFloorY, kWallRight - kWallLeft, 6.0f, kFloorLineColor);
    // Drawn upwards from kCeilingY, as the floor line is drawn downwards from kFloorY, so neither
    // line takes room from the space between.
    fillRect(kWallLeft, kCeilingY - 4.0f, kWallRight - kWallLeft, 4.0f, kCeilingLineColor);
}

void drawBall(const Ball& ball) {
    drawDisc(ball.x, ball.y, ball.radius, ball.color);
    // The shine sits up and to the left and scales with the ball: a radius of 50 puts it 16 off
    // centre on each axis with a radius of 11, well inside the rim.
    drawDisc(ball.x - kHighlightOffset * ball.radius, ball.y - kHighlightOffset * ball.radius,
             kHighlightRadius * ball.radius, kHighlightColor);
    drawRing(ball.x, ball.y, ball.radius, kBallOutlineColor);
}

void drawGameOverPanel() {
    fillRect(270.0f, 300.0f, 360.0f, 92.0f, kPanelFrameColor);
    // Inset by 12 on every side, 360 - 24 = 336 wide and 92 - 24 = 68 high, which leaves the first
    // rectangle showing as a frame.
    fillRect(282.0f, 312.0f, 336.0f, 68.0f, kPanelColor);
    drawText(342.0f, 324.0f, "GAME OVER", 4.0f, kGameOverColor);
    drawText(408.0f, 362.0f, "PRESS R", 2.0f, kPressRColor);
}

}  // namespace

void drawPlayer(const PlayerBox& player, float invulnTimer) {
    const bool invulnerable = invulnTimer > 0.0f;
    // Even phases hide the figure and its ring together. At 1.0 s left the phase is 18, hidden; at
    // 0.95 s it is 17.1, cut to 17, drawn. The last eighteenth of a second is phase 0, hidden,
    // after which the figure stays visible.
    if (invulnerable && static_cast<int>(invulnTimer * kBlinkRate) % 2 == 0) {
        return;
    }
    for (const FigurePart& part : figureParts(player)) {
        // A disc's x and y are its centre and size its radius; a rectangle's are its top-left
        // corner and size its width.
        switch (part.shape) {
            case FigureShape::Disc:
                drawDisc(part.x, part.y, part.size, part.color);
                break;
            case FigureShape::Rect:
                fillRect(part.x, part.y, part.size, part.height, part.color);
                break;
        }
    }
    if (invulnerable) {
        drawRing(figureCentreX(player), player.y + 23.0f, 28.0f, kShieldColor);
    }
}

void drawScene(const GameState& state) {
    drawArena();
    drawHud(kViewWidth, state.lives, static_cast<int>(state.score), state.muted);
    for (const Ball& ball : state.balls) {
        drawBall(ball);
    }
    drawPlayer(state.player, state.invulnTimer);
    if (state.gameOver) {
        drawGameOverPanel();
    }
}
