// SPDX-License-Identifier: MIT
// The view set-up and the shapes, checked call by call.
#include "render/primitives.h"

#include <GL/gl.h>
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "gl_recorder.h"
#include "shape_reader.h"

namespace {

// The three components differ, so a swapped colour channel shows up in the comparison.
constexpr Rgb kTeal{0.1f, 0.6f, 0.55f};

// Compares exactly, and only as many arguments as are listed: an empty list checks the kind of
// call alone. Callers check the number of recorded calls first, because they index into the
// recording.
void expectCall(const GlCall& call, GlOp op, std::initializer_list<double> args) {
    EXPECT_EQ(call.op, op);
    std::size_t i = 0;
    for (double arg : args) {
        EXPECT_EQ(call.args[i], arg) << "argument " << i;
        ++i;
    }
}

// Where the rim vertex at `fraction` of a full turn belongs; y grows
// downwards, so growing angles run clockwise on screen.
void expectOnCircle(const GlCall& call, float cx, float cy, float radius, double fraction) {
    // A failed ASSERT leaves only this helper; the calling test goes on with its next vertex.
    ASSERT_EQ(call.op, GlOp::Vertex);
    const double angle = fraction * 2.0 * std::numbers::pi;
    // The tolerance absorbs rounding in the sine and cosine. A fraction of 0.25, for example,
    // belongs at (cx, cy + radius), straight below the centre.
    EXPECT_NEAR(call.args[0], cx + std::cos(angle) * radius, 1e-3)
        << "at " << fraction << " of a turn";
    EXPECT_NEAR(call.args[1], cy + std::sin(angle) * radius, 1e-3)
        << "at " << fraction << " of a turn";
}

// Gives each test a real SDL window without needing a display. The parameter is the window's width
// and height; the TEST_F below shares the fixture but must not call GetParam, as it has no
// parameter.
class SetupViewTest : public testing::TestWithParam<std::pair<int, int>> {
   protected:
    static void SetUpTestSuite() {
        // SDL picks its video driver during SDL_Init, so the hint has to be set before it.
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    // Runs after a failed ASSERT in the test body too, so the window is released on every path; it
    // is still null if creating it failed.
    void TearDown() override {
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
    }

    // Owned by the fixture. GoogleTest builds a new fixture object for each test, so it starts out
    // null every time.
    SDL_Window* window = nullptr;
};

// The complete frame set-up, in order. Each LoadIdentity acts on the matrix mode chosen just
// before it, and the clear colour must be set before Clear uses it. Only the viewport depends on
// the window; the projection stays 900 by 700, so a window of 1800 by 700 shows each logical unit
// 2 pixels wide and 1 pixel high.
void expectViewStream(int width, int height) {
    const std::vector<GlCall>& calls = recordedGlCalls();
    ASSERT_EQ(calls.size(), 8u);
    expectCall(calls[0], GlOp::Viewport, {0, 0, double(width), double(height)});
    expectCall(calls[1], GlOp::MatrixMode, {GL_PROJECTION});
    expectCall(calls[2], GlOp::LoadIdentity, {});
    // Logical (0, 0) at the top-left corner, (900, 700) at the bottom-right.
    expectCall(calls[3], GlOp::Ortho, {0, 900, 700, 0, -1, 1});
    // The set-up ends in modelview mode, so the projection is no longer the selected matrix when
    // shapes are drawn.
    expectCall(calls[4], GlOp::MatrixMode, {GL_MODELVIEW});
    expectCall(calls[5], GlOp::LoadIdentity, {});
    expectCall(calls[6], GlOp::ClearColor, {0, 0, 0, 1});
    expectCall(calls[7], GlOp::Clear, {GL_COLOR_BUFFER_BIT});
}

TEST_P(SetupViewTest, StretchesTheLogicalViewOverTheWholeWindow) {
    const auto [width, height] = GetParam();
    window = SDL_CreateWindow("view", width, height, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();

    clearGlRecording();
    setupView(window);

    expectViewStream(width, height);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, SetupViewTest,
                         testing::Values(std::pair{900, 700}, std::pair{1800, 700}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

TEST_F(SetupViewTest, TheFrameAfterAResizeUsesTheNewSize) {
    window = SDL_CreateWindow("view", 900, 700, SDL_WINDOW_RESIZABLE);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    clearGlRecording();
    setupView(window);
    expectViewStream(900, 700);

    ASSERT_TRUE(SDL_SetWindowSize(window, 1800, 700)) << SDL_GetError();
    // SDL may apply a new window size asynchronously; this waits for pending changes, as setupView
    // could otherwise still see the old size.
    SDL_SyncWindow(window);
    // Drops the first frame's calls, since expectViewStream wants exactly 8 in the recording.
    clearGlRecording();
    setupView(window);
    expectViewStream(1800, 700);
}

TEST(DrawDisc, IsOneFanOfCentreAndFortyOneRimVertices) {
    const float cx = 120.5f;
    const float cy = 240.25f;
    const float radius = 30.0f;
    clearGlRecording();
    drawDisc(cx, cy, radius, kTeal);

    const std::vector<GlCall>& calls = recordedGlCalls();
    // Colour, Begin, the centre, 41 rim vertices and End: 1 + 1 + 1 + 41 + 1 = 45.
    ASSERT_EQ(calls.size(), 45u);
    expectCall(calls[0], GlOp::Color, {kTeal.r, kTeal.g, kTeal.b});
    expectCall(calls[1], GlOp::Begin, {GL_TRIANGLE_FAN});
    expectCall(calls[2], GlOp::Vertex, {cx, cy});
    // Angle 0 is exact: the first rim vertex is right of the centre.
    expectCall(calls[3], GlOp::Vertex, {cx + radius, cy});
    // Runs up to and including 40, because a triangle fan does not close itself: the vertex at 40
    // / 40 of a turn repeats the first one and fills the last wedge.
    for (int i = 0; i <= 40; ++i) {
        expectOnCircle(calls[3 + i], cx, cy, radius, i / 40.0);
    }
    // The quarter turn lies straight below the centre; the last closes the rim.
    EXPECT_FLOAT_EQ(calls[13].args[0], cx);
    EXPECT_FLOAT_EQ(calls[13].args[1], cy + radius);
    EXPECT_FLOAT_EQ(calls[43].args[0], cx + radius);
    // The sine of a computed full turn need not be exactly zero, so this gets a small tolerance.
    EXPECT_NEAR(calls[43].args[1], cy, 1e-5);
    expectCall(calls[44], GlOp::End, {});
}

TEST(DrawRing, IsOneTwoPixelLineLoopOfFortyEightVertices) {
    const float cx = 300.0f;
    const float cy = 80.5f;
    const float radius = 28.0f;
    clearGlRecording();
    drawRing(cx, cy, radius, kTeal);

    const std::vector<GlCall>& calls = recordedGlCalls();
    // Colour, line width, Begin, 48 vertices and End: 1 + 1 + 1 + 48 + 1 = 52.
    ASSERT_EQ(calls.size(), 52u);
    expectCall(calls[0], GlOp::Color, {kTeal.r, kTeal.g, kTeal.b});
    // OpenGL does not accept glLineWidth between Begin and End, so the width has to come before
    // the loop starts.
    expectCall(calls[1], GlOp::LineWidth, {2});
    expectCall(calls[2], GlOp::Begin, {GL_LINE_LOOP});
    expectCall(calls[3], GlOp::Vertex, {cx + radius, cy});
    for (int i = 0; i < 48; ++i) {
        expectOnCircle(calls[3 + i], cx, cy, radius, i / 48.0);
    }
    // The 13th vertex is below the centre; the loop closes itself, so the
    // last vertex is one step short of the first.
    EXPECT_FLOAT_EQ(calls[15].args[0], cx);
    // Vertex 12 of 48 is a quarter turn, and the three calls ahead of the rim put it at index 15.
    EXPECT_FLOAT_EQ(calls[15].args[1], cy + radius);
    expectCall(calls[51], GlOp::End, {});
}

TEST(FillRect, IsOneQuadFromTheTopLeftCornerClockwise) {
    clearGlRecording();
    // These numbers and their sums, 10.25 + 3.5 = 13.75 and 20.5 + 0.75 = 21.25, are exact in
    // binary, so the corners can be compared without a tolerance.
    fillRect(10.25f, 20.5f, 3.5f, 0.75f, kTeal);

    const std::vector<GlCall>& calls = recordedGlCalls();
    ASSERT_EQ(calls.size(), 7u);
    expectCall(calls[0], GlOp::Color, {kTeal.r, kTeal.g, kTeal.b});
    expectCall(calls[1], GlOp::Begin, {GL_QUADS});
    expectCall(calls[2], GlOp::Vertex, {10.25, 20.5});
    expectCall(calls[3], GlOp::Vertex, {13.75, 20.5});
    expectCall(calls[4], GlOp::Vertex, {13.75, 21.25});
    expectCall(calls[5], GlOp::Vertex, {10.25, 21.25});
    expectCall(calls[6], GlOp::End, {});
}

TEST(FillTriangle, IsOneBatchOfItsThreeCornersInTheGivenOrder) {
    clearGlRecording();
    fillTriangle(436.0f, 25.0f, 464.0f, 25.0f, 450.0f, 44.5f, kTeal);

    const std::vector<GlCall>& calls = recordedGlCalls();
    ASSERT_EQ(calls.size(), 6u);
    expectCall(calls[0], GlOp::Color, {kTeal.r, kTeal.g, kTeal.b});
    expectCall(calls[1], GlOp::Begin, {GL_TRIANGLES});
    expectCall(calls[2], GlOp::Vertex, {436.0, 25.0});
    expectCall(calls[3], GlOp::Vertex, {464.0, 25.0});
    expectCall(calls[4], GlOp::Vertex, {450.0, 44.5});
    expectCall(calls[5], GlOp::End, {});
}

// Neighbouring shapes differ in colour, so one that relied on the colour left by the shape before
// it would be read back wrong. The reads below must follow the drawing order.
TEST(Primitives, EveryShapeSetsItsOwnColour) {
    const Rgb red{1.0f, 0.0f, 0.0f};
    const Rgb green{0.0f, 1.0f, 0.0f};
    const Rgb blue{0.0f, 0.0f, 1.0f};
    clearGlRecording();
    fillRect(0.0f, 0.0f, 10.0f, 10.0f, red);
    drawDisc(5.0f, 5.0f, 3.0f, green);
    drawRing(5.0f, 5.0f, 3.0f, blue);
    fillTriangle(0.0f, 0.0f, 4.0f, 0.0f, 2.0f, 3.0f, red);
    // A rectangle of zero width is still recorded as a quad and is expected back like the others.
    fillRect(1.0f, 2.0f, 0.0f, 4.0f, green);

    ShapeCursor cursor = recordedCursor();
    EXPECT_TRUE(nextRect(cursor, 0.0f, 0.0f, 10.0f, 10.0f, red));
    EXPECT_TRUE(nextDisc(cursor, 5.0f, 5.0f, 3.0f, green));
    EXPECT_TRUE(nextRing(cursor, 5.0f, 5.0f, 3.0f, blue));
    EXPECT_TRUE(nextTriangle(cursor, {0.0f, 0.0f}, {4.0f, 0.0f}, {2.0f, 3.0f}, red));
    EXPECT_TRUE(nextRect(cursor, 1.0f, 2.0f, 0.0f, 4.0f, green));
    EXPECT_TRUE(atEnd(cursor));
}

}  // namespace
