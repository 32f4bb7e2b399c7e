// SPDX-License-Identifier: MIT
// The game's window in a web page: the canvas, which the page sizes.
#pragma once

struct SDL_Window;
struct GameState;
struct WindowRequests;

// Before drawing: the window takes the canvas's size on the page in the
// display's pixels (its CSS size times devicePixelRatio), so that the
// picture is drawn as sharp as the screen shows it and the view, which
// covers the window, covers every pixel.
void followCanvasSize(SDL_Window* window);

// After the frame's requests: the browser leaves full screen on its own (on
// Escape, or on the player's leaving by its own controls), and refuses
// requests; what F11 asks next then starts from where the canvas is, so
// that every press of F11 or the page's button acts.
void followBrowserFullscreen(GameState& state, SDL_Window* window, WindowRequests& requests);

// Before the window closes: out of full screen, and the browser's answer
// awaited, as the browser's handling of that answer still uses the window.
void leaveFullscreenBeforeClosing(SDL_Window* window);
