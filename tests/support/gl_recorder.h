// SPDX-License-Identifier: MIT
// A stand-in for the OpenGL entry points the game uses. Linked instead of the
// real library, it records every call so a test can check the exact stream.
#pragma once

#include <array>
#include <vector>

#include "core/game_state.h"

enum class GlOp {
    Viewport,
    MatrixMode,
    LoadIdentity,
    Ortho,
    ClearColor,
    Clear,
    Color,
    Begin,
    Vertex,
    End,
    LineWidth
};

struct GlCall {
    GlOp op;
    std::array<double, 6> args;  // in the order of the entry point's parameters
};

struct Vertex2 {
    float x;
    float y;
};

// One glBegin/glEnd pair with what was in force for it.
struct GlShape {
    unsigned mode;
    Rgb color;            // current colour at glBegin
    bool colorSetBefore;  // a glColor3f came after the previous glEnd
    float lineWidth;      // current line width at glBegin (1 until set)
    std::vector<Vertex2> vertices;
};

std::vector<GlCall>& recordedGlCalls();
void clearGlRecording();
// Groups the recorded stream into shapes; fails the current test on a
// vertex outside a pair or a pair left open.
std::vector<GlShape> recordedShapes();
