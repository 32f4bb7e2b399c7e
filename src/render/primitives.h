// SPDX-License-Identifier: MIT
// The view and the shapes every picture is made of, in the 900 by 700 logical
// space. The rest of the drawing goes through these; nothing else calls the
// GL. Each platform links one room of them: primitives.cpp on the desktop
// (OpenGL 1.x immediate mode, one begin/end pair per shape, nothing cached),
// primitives_webgl.cpp in the browser (WebGL, the frame's shapes gathered).
#pragma once

#include "core/game_state.h"

struct SDL_Window;

constexpr int kDiscSegments = 40;
constexpr int kRingSegments = 48;
constexpr float kRingLineWidth = 2.0f;
constexpr float kFullTurn = 6.2831855f;

// Stretches the logical view over the whole window and clears it to black.
void setupView(SDL_Window* window);
// After the last shape of a frame, before the swap: whatever is still
// gathered goes to the GL. Immediate mode has nothing left to send.
void finishPicture();
void drawDisc(float cx, float cy, float radius, Rgb color);
void drawRing(float cx, float cy, float radius, Rgb color);
void fillRect(float x, float y, float w, float h, Rgb color);
// The corners are sent in the order given.
void fillTriangle(float x1, float y1, float x2, float y2, float x3, float y3, Rgb color);
