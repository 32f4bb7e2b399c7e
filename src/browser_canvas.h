// SPDX-License-Identifier: MIT
// The game's window in a web page: the canvas, which the page sizes.
#pragma once

struct GameState;
struct SDL_Window;
struct WindowRequests;

// Before drawing: the window takes the canvas's size on the page in the
// display's pixels (its CSS size times devicePixelRatio), so that the
// picture is drawn as sharp as the screen shows it and the view, which
// covers the window, covers every pixel.
void followCanvasSize(SDL_Window* window);

// After the events: a full-screen request that the browser refused (the
// page counts them; SDL hears of none, and would wait for its answer for
// ever) leaves the window as it is, and F11 free to ask again.
void takeRefusedFullscreen(GameState& state, WindowRequests& requests, SDL_Window* window);

// Before the window closes: out of full screen, and the browser's answer
// awaited, as the browser's handling of that answer still uses the window.
void leaveFullscreenBeforeClosing(SDL_Window* window);
