// SPDX-License-Identifier: MIT
#include "gl_recorder.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

// Arguments not given are zero, so glClear fills args[0] and leaves the other five at 0.
void record(GlOp op, std::array<double, 6> args = {}) {
    recordedGlCalls().push_back({op, args});
}

}  // namespace

// A local static is built on first use, so recording works however early the first GL call comes.
// The one list is shared by all tests and grows until it is cleared.
std::vector<GlCall>& recordedGlCalls() {
    static std::vector<GlCall> calls;
    return calls;
}

void clearGlRecording() {
    recordedGlCalls().clear();
}

// Replays the calls while tracking colour and line width as GL would. The recording is left as it
// is, so a second call gives the same shapes.
std::vector<GlShape> recordedShapes() {
    std::vector<GlShape> shapes;
    // GL's own initial colour and line width. Each replay starts from them, so nothing set before
    // the last clear carries over.
    Rgb color{1.0f, 1.0f, 1.0f};
    float lineWidth = 1.0f;
    bool colorSinceEnd = false;
    bool open = false;
    for (const GlCall& call : recordedGlCalls()) {
        switch (call.op) {
            case GlOp::Color:
                // GL allows a colour change here, but a GlShape holds just one colour.
                EXPECT_FALSE(open) << "glColor3f inside a pair";
                color = {static_cast<float>(call.args[0]), static_cast<float>(call.args[1]),
                         static_cast<float>(call.args[2])};
                colorSinceEnd = true;
                break;
            case GlOp::LineWidth:
                EXPECT_FALSE(open) << "glLineWidth inside a pair";
                lineWidth = static_cast<float>(call.args[0]);
                break;
            case GlOp::Begin:
                EXPECT_FALSE(open) << "nested glBegin";
                // Colour and width are copied now, so later changes affect only later shapes.
                shapes.push_back(
                    {static_cast<unsigned>(call.args[0]), color, colorSinceEnd, lineWidth, {}});
                open = true;
                break;
            case GlOp::Vertex:
                EXPECT_TRUE(open) << "glVertex2f outside a pair";
                // The expectation above doesn't stop the function, and back() on an empty vector
                // would be undefined. A stray vertex is therefore reported and dropped.
                if (open) {
                    shapes.back().vertices.push_back(
                        {static_cast<float>(call.args[0]), static_cast<float>(call.args[1])});
                }
                break;
            case GlOp::End:
                EXPECT_TRUE(open) << "glEnd without glBegin";
                open = false;
                // The next shape needs a glColor3f of its own, although it would still inherit the
                // colour.
                colorSinceEnd = false;
                break;
            default:
                EXPECT_FALSE(open) << "state call inside a pair";
                break;
        }
    }
    EXPECT_FALSE(open) << "a pair was left open";
    return shapes;
}

extern "C" {

// C linkage gives these functions the library's symbol names, so the linker binds the game's calls
// to them.
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    record(GlOp::Viewport, {double(x), double(y), double(width), double(height)});
}
void glMatrixMode(GLenum mode) {
    record(GlOp::MatrixMode, {double(mode)});
}
void glLoadIdentity() {
    record(GlOp::LoadIdentity);
}
// The longest argument list here, which sets the six slots of GlCall.
void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
             GLdouble zFar) {
    record(GlOp::Ortho, {left, right, bottom, top, zNear, zFar});
}
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    record(GlOp::ClearColor, {double(r), double(g), double(b), double(a)});
}
void glClear(GLbitfield mask) {
    record(GlOp::Clear, {double(mask)});
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
    record(GlOp::Color, {double(r), double(g), double(b)});
}
void glBegin(GLenum mode) {
    record(GlOp::Begin, {double(mode)});
}
void glVertex2f(GLfloat x, GLfloat y) {
    record(GlOp::Vertex, {double(x), double(y)});
}
void glEnd() {
    record(GlOp::End);
}
void glLineWidth(GLfloat width) {
    record(GlOp::LineWidth, {double(width)});
}

}  // extern "C"
