// SPDX-License-Identifier: MIT
#include "render/primitives.h"

#include <SDL3/SDL_video.h>

#include <cmath>

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

// Draws the view and its shapes straight through OpenGL's immediate mode, each shape setting its
// own colour and closing its own begin/end pair. setupView has to come before a frame's shapes:
// its projection stretches the logical space over the window, so the shapes can pass logical
// coordinates whatever the window's size. The calls share nothing but the GL's current state.
void setupView(SDL_Window* window) {
    int width = static_cast<int>(kViewWidth);
    int height = static_cast<int>(kViewHeight);
    SDL_GetWindowSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are handed over swapped, which puts y = 0 at the top edge and makes y grow
    // downwards.
    glOrtho(0.0, kViewWidth, kViewHeight, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void finishPicture() {}

void drawDisc(float cx, float cy, float radius, Rgb color) {
    glColor3f(color.r, color.g, color.b);
    glBegin(GL_TRIANGLE_FAN);
    glVertex2f(cx, cy);
    // The end is inclusive: the fan needs the rim's first point again to close its last wedge, so
    // 40 segments send 41 rim vertices.
    for (int i = 0; i <= kDiscSegments; ++i) {
        const float a = (static_cast<float>(i) / static_cast<float>(kDiscSegments)) * kFullTurn;
        glVertex2f(cx + std::cos(a) * radius, cy + std::sin(a) * radius);
    }
    glEnd();
}

void drawRing(float cx, float cy, float radius, Rgb color) {
    glColor3f(color.r, color.g, color.b);
    glLineWidth(kRingLineWidth);
    glBegin(GL_LINE_LOOP);
    // Stops short of the full turn, because GL_LINE_LOOP joins the last vertex to the first by
    // itself.
    for (int i = 0; i < kRingSegments; ++i) {
        const float a = (static_cast<float>(i) / static_cast<float>(kRingSegments)) * kFullTurn;
        glVertex2f(cx + std::cos(a) * radius, cy + std::sin(a) * radius);
    }
    glEnd();
}

void fillRect(float x, float y, float w, float h, Rgb color) {
    glColor3f(color.r, color.g, color.b);
    glBegin(GL_QUADS);
    glVertex2f(x, y);
    glVertex2f(x + w, y);
    glVertex2f(x + w, y + h);
    glVertex2f(x, y + h);
    glEnd();
}

void fillTriangle(float x1, float y1, float x2, float y2, float x3, float y3, Rgb color) {
    glColor3f(color.r, color.g, color.b);
    glBegin(GL_TRIANGLES);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glVertex2f(x3, y3);
    glEnd();
}
