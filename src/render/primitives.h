// SPDX-License-Identifier: MIT
// The view and the shapes every picture is made of, in the 900 by 700 logical
// space. Immediate mode: one begin/end pair per shape, nothing cached. The
// rest of the drawing goes through these; nothing else calls OpenGL.
#pragma once

#include "core/game_state.h"

struct SDL_Window;

constexpr int kDiscSegments = 40;
constexpr int kRingSegments = 48;
constexpr float kRingLineWidth = 2.0f;
constexpr float kFullTurn = 6.2831855f;

// Stretches the logical view over the whole window and clears it to black.
void setupView(SDL_Window* window);
void drawDisc(float cx, float cy, float radius, Rgb color);
void drawRing(float cx, float cy, float radius, Rgb color);
void fillRect(float x, float y, float w, float h, Rgb color);
// The corners are sent in the order given.
void fillTriangle(float x1, float y1, float x2, float y2, float x3, float y3, Rgb color);
