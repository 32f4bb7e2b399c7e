// SPDX-License-Identifier: MIT
#include "display_connection.h"

#include <SDL3/SDL.h>

struct wl_display;

namespace {

using DisplayErrorFunction = int (*)(wl_display*);

void SDLCALL logUnlessDisplayLost(void* userdata, int category, SDL_LogPriority priority,
                                  const char* message) {
    if (category == SDL_LOG_CATEGORY_VIDEO && priority >= SDL_LOG_PRIORITY_ERROR &&
        displayConnectionError() != 0) {
        return;
    }
    SDL_GetDefaultLogOutputFunction()(userdata, category, priority, message);
}

}  // namespace

void holdBackSdlDisplayLossLine() {
    SDL_SetLogOutputFunction(logUnlessDisplayLost, nullptr);
}

int displayConnectionError() {
    auto* display = static_cast<wl_display*>(SDL_GetPointerProperty(
        SDL_GetGlobalProperties(), SDL_PROP_GLOBAL_VIDEO_WAYLAND_WL_DISPLAY_POINTER, nullptr));
    if (display == nullptr) {
        return 0;
    }
    // SDL has libwayland loaded, by its own choice of linking or loading:
    // this only finds it again, so the game needs no libwayland of its own.
    SDL_SharedObject* library = SDL_LoadObject("libwayland-client.so.0");
    if (library == nullptr) {
        return 0;
    }
    const auto displayError =
        reinterpret_cast<DisplayErrorFunction>(SDL_LoadFunction(library, "wl_display_get_error"));
    const int error = displayError != nullptr ? displayError(display) : 0;
    SDL_UnloadObject(library);
    return error;
}

bool endsOnALostDisplay(GameState& state) {
    if (displayConnectionError() == 0) {
        return false;
    }
    state.running = false;
    return true;
}
