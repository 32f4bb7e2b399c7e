// SPDX-License-Identifier: MIT
// What start-up, the frame and shutdown do differently on each platform. One
// file per platform defines all six, picked by the build: posix_desktop.cpp
// (Linux, X11 and Wayland), windows_desktop.cpp, browser.cpp. The desktop
// and the browser, both POSIX processes, share some steps (posix_steps.h).
#pragma once

#include "core/game_state.h"

struct SDL_Window;
struct WindowRequests;

struct OpeningSize {
    int width;
    int height;
};

// The view's 900 by 700, as most platforms open the window.
constexpr OpeningSize kViewSizedOpening{static_cast<int>(kViewWidth),
                                        static_cast<int>(kViewHeight)};

// Before SDL starts (the options already answered): the process made fit for
// what SDL and its libraries do at start.
void prepareProcessForStart();

// A failed start-up step (the SDL call's name), reported at once, while
// SDL's error is still that call's: the one line it leaves, what failed and
// SDL's reason, and where no console shows that line, the player told in
// plain words.
void reportStartupFailure(const char* call);

// The window's size as it opens, video started.
OpeningSize openingWindowSize();

// Before the events: where the platform left full screen on its own since
// the last frame, F11's next press, even in this frame's events, starts from
// the window's state (the browser; the desktops leave the request as it is).
void followFullscreenLeftOnItsOwn(GameState& state, SDL_Window* window, WindowRequests& requests);

// After the events, before the window is asked for full screen: a request
// the platform refused without telling SDL (the browser's, which the page
// counts) given up, the window left as it is and F11 free to ask again.
void takeBackRefusedFullscreen(GameState& state, WindowRequests& requests, SDL_Window* window);

// Just before drawing, after the title: the window's latest size taken in,
// so that the picture is drawn for the size it is shown at.
void takeInLatestWindowSize(SDL_Window* window);

// Once the loop has ended, before the GL context and the window go: what the
// platform must still do with the window (the browser leaves full screen).
void prepareWindowForClosing(SDL_Window* window);
