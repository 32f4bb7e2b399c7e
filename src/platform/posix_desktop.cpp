// SPDX-License-Identifier: MIT
// Linux's desktops, X11 and Wayland.
#include "platform/desktop_environment.h"
#include "platform/platform.h"
#include "platform/posix_steps.h"

void prepareProcessForStart() {
    openClosedStandardStreams();
    skipUnreachableWayland();
    prepareEnvironmentBeforeSdl();
}

void reportStartupFailure(const char* call) {
    logStartupFailure(call);
}

// The desktop scales windows itself.
OpeningSize openingWindowSize() {
    return kViewSizedOpening;
}

// A window manager's or the system's refusal comes as the window's own
// answer, which the frame loop takes.
void takeBackRefusedFullscreen(GameState&, WindowRequests&, SDL_Window*) {}

// Mesa reads the window's size at its first drawing call: the size is looked
// at as late as can be, with whatever the X server or compositor has told us
// by now.
void takeInLatestWindowSize(SDL_Window*) {
    pumpEventsForLatestSize();
}

void followFullscreenLeftOnItsOwn(GameState&, SDL_Window*, WindowRequests&) {}

void prepareWindowForClosing(SDL_Window*) {}
