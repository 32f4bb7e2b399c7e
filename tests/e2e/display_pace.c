// SPDX-License-Identifier: MIT
/* Preloaded into every game the tests put on Xvfb: paces its buffer swaps
 * as a 60 Hz display does.
 *
 * The game asks for swaps in step with the display, but Xvfb has no refresh
 * to wait for and swaps at once, so there the game draws as fast as software
 * OpenGL can, a core's worth of work per game for nothing a player sees, and
 * the suite's games crowd each other off a small machine. A real display
 * holds each swap until its next refresh; so does this, after the real swap:
 * a frame that takes longer than a refresh waits for the one after. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdbool.h>
#include <time.h>

typedef struct SDL_Window SDL_Window;
typedef bool (*SwapFunction)(SDL_Window*);

static const long long kRefreshNs = 1000000000LL / 60;

static long long nowNs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

bool SDL_GL_SwapWindow(SDL_Window* window) {
    static SwapFunction realSwap;
    static long long firstRefresh;
    if (realSwap == NULL) {
        realSwap = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
        if (realSwap == NULL) {
            return false;
        }
    }
    const bool swapped = realSwap(window);
    const long long now = nowNs();
    if (firstRefresh == 0) {
        firstRefresh = now;
    }
    const long long next = firstRefresh + ((now - firstRefresh) / kRefreshNs + 1) * kRefreshNs;
    const struct timespec at = {(time_t)(next / 1000000000LL), (long)(next % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, NULL) == EINTR) {
    }
    return swapped;
}
