// SPDX-License-Identifier: MIT
// The game's window in a web page: the canvas, which the page sizes.
#pragma once

struct SDL_Window;

// Before drawing: the window takes the canvas's size on the page in the
// display's pixels (its CSS size times devicePixelRatio), so that the
// picture is drawn as sharp as the screen shows it and the view, which
// covers the window, covers every pixel.
void followCanvasSize(SDL_Window* window);

// Before the window closes: out of full screen, and the browser's answer
// awaited, as the browser's handling of that answer still uses the window.
void leaveFullscreenBeforeClosing(SDL_Window* window);
