// SPDX-License-Identifier: MIT
// Windows. The game is a GUI program there (no console), DPI-aware by its
// manifest.
#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/platform.h"

namespace {

// What the player is told, for each start-up step that can fail.
struct StartupStep {
    const char* call;
    const char* forPlayer;
};
constexpr StartupStep kStartupSteps[] = {
    {"SDL_Init", "Quarmel Dodge could not start: it could not set up the display."},
    {"SDL_CreateWindow",
     "Quarmel Dodge could not start: it could not open its window. It needs OpenGL, which "
     "comes with the graphics card's driver; installing or updating that driver may help."},
    {"SDL_GL_CreateContext",
     "Quarmel Dodge could not start: it could not draw in its window with OpenGL. Installing "
     "or updating the graphics card's driver may help."},
};

const char* forPlayer(const char* call) {
    for (const StartupStep& step : kStartupSteps) {
        if (SDL_strcmp(step.call, call) == 0) {
            return step.forPlayer;
        }
    }
    return "Quarmel Dodge could not start.";
}

// Room for the title bar and the borders around the window's inside, at 100%.
constexpr float kFrameAllowanceWidth = 16.0f;
constexpr float kFrameAllowanceHeight = 40.0f;

}  // namespace

// Neither POSIX descriptors to fill in nor a Wayland to skip.
void prepareProcessForStart() {}

// A GUI program has no console to show the line in: the player reads why in
// a message box, with SDL's own words below for whoever helps. They are kept
// first, as showing the box may set an error of its own.
void reportStartupFailure(const char* call) {
    char* reason = SDL_strdup(SDL_GetError());
    SDL_Log("%s failed: %s", call, reason != nullptr ? reason : "");
    char* text = nullptr;
    if (reason != nullptr &&
        SDL_asprintf(&text, "%s\n\nDetails: %s", forPlayer(call), reason) >= 0) {
        // SDL shows a box only through the video driver its hint names, so
        // a name that is no driver (why SDL_Init failed, say) would show
        // none; Windows has but the one.
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "windows", SDL_HINT_OVERRIDE);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Quarmel Dodge", text, nullptr);
        SDL_free(text);
    }
    SDL_free(reason);
}

// Windows hands a DPI-aware program physical pixels, so the window is the
// view's 900 by 700 times the display's scale, to look as big at 200% as at
// 100%; never more than the display's work area holds, frame and all, in the
// same shape. SDL centres a new window on the primary display, so that is
// the display asked.
OpeningSize openingWindowSize() {
    const SDL_DisplayID display = SDL_GetPrimaryDisplay();
    const float scale = SDL_GetDisplayContentScale(display);
    if (!(scale > 0.0f) || scale == 1.0f) {
        return kViewSizedOpening;
    }
    float factor = scale;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display, &usable)) {
        const float fitsWidth =
            (static_cast<float>(usable.w) - kFrameAllowanceWidth * scale) / kViewWidth;
        const float fitsHeight =
            (static_cast<float>(usable.h) - kFrameAllowanceHeight * scale) / kViewHeight;
        factor = std::min({factor, fitsWidth, fitsHeight});
    }
    if (!(factor > 0.0f)) {
        return kViewSizedOpening;
    }
    return {static_cast<int>(std::lround(kViewWidth * factor)),
            static_cast<int>(std::lround(kViewHeight * factor))};
}

// A window manager's or the system's refusal comes as the window's own
// answer, which the frame loop takes.
void takeBackRefusedFullscreen(GameState&, WindowRequests&, SDL_Window*) {}

// Windows itself holds a window to its maximum size: the late look at the
// size, which the other platforms take before that size is checked, is not
// needed.
void takeInLatestWindowSize(SDL_Window*) {}

void followFullscreenLeftOnItsOwn(GameState&, SDL_Window*, WindowRequests&) {}

void prepareWindowForClosing(SDL_Window*) {}
