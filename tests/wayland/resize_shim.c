// SPDX-License-Identifier: MIT
/* Preloaded into the game by the Wayland tests: a Wayland client picks its
 * own size and no compositor resizes it from outside, so the resize comes
 * from inside, as a player's drag would end. On SIGUSR1 the next buffer swap
 * first asks SDL for the size in QUARMEL_RESIZE_TO ("WIDTHxHEIGHT"). */
#define _GNU_SOURCE
#include <SDL3/SDL.h>
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

typedef bool (*SwapFunction)(SDL_Window*);

static volatile sig_atomic_t resizeAsked;

static void askResize(int signal) {
    (void)signal;
    resizeAsked = 1;
}

__attribute__((constructor)) static void installHandler(void) {
    struct sigaction action = {0};
    action.sa_handler = askResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, NULL);
}

bool SDL_GL_SwapWindow(SDL_Window* window) {
    static SwapFunction realSwap;
    if (realSwap == NULL) {
        realSwap = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    }
    if (resizeAsked) {
        resizeAsked = 0;
        int width = 0;
        int height = 0;
        const char* size = getenv("QUARMEL_RESIZE_TO");
        if (size != NULL && sscanf(size, "%dx%d", &width, &height) == 2) {
            SDL_SetWindowSize(window, width, height);
        }
    }
    return realSwap(window);
}
