// SPDX-License-Identifier: MIT
#include "platform/posix_steps.h"

#include <SDL3/SDL.h>
#include <fcntl.h>

#include <cerrno>

#include "audio/audio_state_guard.h"

// open takes the lowest free descriptor, so each closed one is filled in
// this order.
void openClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            open("/dev/null", O_RDWR);
        }
    }
}

// A shell with no desktop, or a service, has none of these; SDL skips
// Wayland outside a Wayland session.
void skipUnreachableWayland() {
    if (SDL_getenv("WAYLAND_DISPLAY") == nullptr && SDL_getenv("WAYLAND_SOCKET") == nullptr &&
        SDL_getenv("XDG_RUNTIME_DIR") == nullptr) {
        SDL_setenv_unsafe("XDG_SESSION_TYPE", "tty", 0);
    }
}

void logStartupFailure(const char* call) {
    SDL_Log("%s failed: %s", call, SDL_GetError());
}

// Beside a start or stop of SDL's audio on an SDL that does not guard its
// pump against that, left to the next frame (audio_state_guard.h).
void pumpEventsForLatestSize() {
    pumpEventsInTurn();
}
