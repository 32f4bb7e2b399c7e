// SPDX-License-Identifier: MIT
// The shapes on WebGL, for the browser: WebGL has neither immediate mode nor
// wide lines. Every shape becomes triangles with their colour in each vertex,
// gathered over the frame and handed to the GL in one draw call when the
// picture is finished (or the gathering is full). The picture is the
// desktop's: the same vertices, discs as fans, rectangles as two triangles,
// and rings as the bands that the desktop's 2-wide lines cover.
#include "render/primitives.h"

#include <GLES2/gl2.h>
#include <emscripten/html5_webgl.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// x, y in view units, then r, g, b.
constexpr int kFloatsPerVertex = 5;
// A frame of 30 balls takes some 19,000 vertices; a flush before that many
// keeps one buffer's size for the whole run.
constexpr std::size_t kBatchVertices = 32768;

constexpr const char* kVertexShader = R"(
attribute vec2 position;
attribute vec3 color;
uniform vec2 view;
varying vec3 shade;
void main() {
    // (0, 0) at the top-left corner, (view.x, view.y) at the bottom-right.
    gl_Position = vec4(position.x * 2.0 / view.x - 1.0, 1.0 - position.y * 2.0 / view.y, 0.0, 1.0);
    shade = color;
}
)";

constexpr const char* kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec3 shade;
void main() {
    gl_FragColor = vec4(shade, 1.0);
}
)";

// What the GL context holds for the drawing, and the frame's vertices so far:
// state that the shapes' calls do not carry, kept beside the one GL context
// (made once by the frame loop's caller) for as long, and made when the
// first view is set up in it.
struct WebglRoom {
    bool ready = false;
    GLuint program = 0;
    GLuint buffer = 0;
    GLint position = -1;
    GLint color = -1;
    std::vector<float> vertices;
    // The picture is cleared when its first shapes go to the GL, in the
    // colour of a rectangle over the whole view drawn before any of them:
    // the same pixels, without filling every one of them twice.
    bool clearPending = false;
    Rgb clearColor{0.0f, 0.0f, 0.0f};
};

WebglRoom& room() {
    static WebglRoom theRoom;
    return theRoom;
}

GLuint compiledShader(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

void makeRoom(WebglRoom& r) {
    const GLuint vertexShader = compiledShader(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragmentShader = compiledShader(GL_FRAGMENT_SHADER, kFragmentShader);
    r.program = glCreateProgram();
    glAttachShader(r.program, vertexShader);
    glAttachShader(r.program, fragmentShader);
    glLinkProgram(r.program);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    glUseProgram(r.program);
    r.position = glGetAttribLocation(r.program, "position");
    r.color = glGetAttribLocation(r.program, "color");
    glUniform2f(glGetUniformLocation(r.program, "view"), kViewWidth, kViewHeight);

    glGenBuffers(1, &r.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, r.buffer);
    glBufferData(GL_ARRAY_BUFFER, kBatchVertices * kFloatsPerVertex * sizeof(float), nullptr,
                 GL_STREAM_DRAW);
    constexpr GLsizei kStride = kFloatsPerVertex * sizeof(float);
    if (r.position >= 0) {
        glEnableVertexAttribArray(static_cast<GLuint>(r.position));
        glVertexAttribPointer(static_cast<GLuint>(r.position), 2, GL_FLOAT, GL_FALSE, kStride,
                              nullptr);
    }
    if (r.color >= 0) {
        glEnableVertexAttribArray(static_cast<GLuint>(r.color));
        glVertexAttribPointer(static_cast<GLuint>(r.color), 3, GL_FLOAT, GL_FALSE, kStride,
                              reinterpret_cast<const void*>(2 * sizeof(float)));
    }
    r.vertices.reserve(kBatchVertices * kFloatsPerVertex);
    r.ready = true;
}

void flush(WebglRoom& r) {
    if (r.clearPending) {
        glClearColor(r.clearColor.r, r.clearColor.g, r.clearColor.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        r.clearPending = false;
    }
    if (r.vertices.empty()) {
        return;
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(r.vertices.size() * sizeof(float)),
                    r.vertices.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(r.vertices.size() / kFloatsPerVertex));
    r.vertices.clear();
}

// Room for this many more vertices, flushing what is gathered when it would
// not fit: the shapes keep their painter's order either way.
WebglRoom& roomFor(std::size_t count) {
    WebglRoom& r = room();
    if (r.vertices.size() / kFloatsPerVertex + count > kBatchVertices) {
        flush(r);
    }
    return r;
}

struct Point {
    float x;
    float y;
};

void addVertex(WebglRoom& r, Point p, Rgb color) {
    r.vertices.insert(r.vertices.end(), {p.x, p.y, color.r, color.g, color.b});
}

void addTriangle(WebglRoom& r, Point a, Point b, Point c, Rgb color) {
    addVertex(r, a, color);
    addVertex(r, b, color);
    addVertex(r, c, color);
}

void addQuad(WebglRoom& r, Point a, Point b, Point c, Point d, Rgb color) {
    addTriangle(r, a, b, c, color);
    addTriangle(r, a, c, d, color);
}

Point rimPoint(float cx, float cy, float radius, int i, int segments) {
    const float a = (static_cast<float>(i) / static_cast<float>(segments)) * kFullTurn;
    return {cx + std::cos(a) * radius, cy + std::sin(a) * radius};
}

}  // namespace

void setupView(SDL_Window*) {
    WebglRoom& r = room();
    if (!r.ready) {
        makeRoom(r);
    }
    r.vertices.clear();
    // The drawing buffer's own pixels: the canvas's backing store, whatever
    // its CSS size.
    int width = static_cast<int>(kViewWidth);
    int height = static_cast<int>(kViewHeight);
    emscripten_webgl_get_drawing_buffer_size(emscripten_webgl_get_current_context(), &width,
                                             &height);
    glViewport(0, 0, width, height);
    r.clearColor = {0.0f, 0.0f, 0.0f};
    r.clearPending = true;
}

void finishPicture() {
    flush(room());
}

void drawDisc(float cx, float cy, float radius, Rgb color) {
    WebglRoom& r = roomFor(kDiscSegments * 3);
    const Point centre{cx, cy};
    Point last = rimPoint(cx, cy, radius, 0, kDiscSegments);
    for (int i = 1; i <= kDiscSegments; ++i) {
        const Point next = rimPoint(cx, cy, radius, i, kDiscSegments);
        addTriangle(r, centre, last, next, color);
        last = next;
    }
}

// Each side of the loop as the GL widens a line that is not smoothed: by half
// the width to either side across its major axis, up and down for a line
// that runs more across than down, left and right otherwise.
void drawRing(float cx, float cy, float radius, Rgb color) {
    WebglRoom& r = roomFor(kRingSegments * 6);
    constexpr float kHalf = kRingLineWidth * 0.5f;
    for (int i = 0; i < kRingSegments; ++i) {
        const Point a = rimPoint(cx, cy, radius, i, kRingSegments);
        const Point b = rimPoint(cx, cy, radius, (i + 1) % kRingSegments, kRingSegments);
        const bool across = std::fabs(b.x - a.x) >= std::fabs(b.y - a.y);
        const float dx = across ? 0.0f : kHalf;
        const float dy = across ? kHalf : 0.0f;
        addQuad(r, {a.x - dx, a.y - dy}, {b.x - dx, b.y - dy}, {b.x + dx, b.y + dy},
                {a.x + dx, a.y + dy}, color);
    }
}

void fillRect(float x, float y, float w, float h, Rgb color) {
    WebglRoom& r = roomFor(6);
    if (r.clearPending && r.vertices.empty() && x <= 0.0f && y <= 0.0f && x + w >= kViewWidth &&
        y + h >= kViewHeight) {
        r.clearColor = color;
        return;
    }
    addQuad(r, {x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, color);
}

void fillTriangle(float x1, float y1, float x2, float y2, float x3, float y3, Rgb color) {
    WebglRoom& r = roomFor(3);
    addTriangle(r, {x1, y1}, {x2, y2}, {x3, y3}, color);
}
