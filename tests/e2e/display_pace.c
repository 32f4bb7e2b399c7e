// SPDX-License-Identifier: MIT
/* Preloaded into every game the tests put on Xvfb: paces its buffer swaps
 * as a 60 Hz display does.
 *
 * The game asks for swaps in step with the display, but Xvfb has no refresh
 * to wait for and swaps at once, so there the game draws as fast as software
 * OpenGL can, a core's worth of work per game for nothing a player sees, and
 * the suite's games crowd each other off a small machine. A real display
 * holds each swap until its next refresh; so does this, after the real swap:
 * a frame that takes longer than a refresh waits for the one after.
 *
 * The game for Windows, under Wine, swaps through Wine's own handle on the
 * system's OpenGL, out of a preload's reach; there the pace is kept where
 * Mesa puts the finished frame on the X server (XShmPutImage). A put inside
 * a swap that is paced already is left alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdbool.h>
#include <time.h>

typedef struct SDL_Window SDL_Window;
typedef bool (*SwapFunction)(SDL_Window*);
typedef int (*ShmPutFunction)(void*, unsigned long, void*, void*, int, int, int, int,
                              unsigned int, unsigned int, int);

static const long long kRefreshNs = 1000000000LL / 60;

static __thread bool inPacedSwap;

static long long nowNs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

static void waitForNextRefresh(void) {
    static long long firstRefresh;
    const long long now = nowNs();
    if (firstRefresh == 0) {
        firstRefresh = now;
    }
    const long long next = firstRefresh + ((now - firstRefresh) / kRefreshNs + 1) * kRefreshNs;
    const struct timespec at = {(time_t)(next / 1000000000LL), (long)(next % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, NULL) == EINTR) {
    }
}

bool SDL_GL_SwapWindow(SDL_Window* window) {
    static SwapFunction realSwap;
    if (realSwap == NULL) {
        realSwap = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
        if (realSwap == NULL) {
            return false;
        }
    }
    inPacedSwap = true;
    const bool swapped = realSwap(window);
    inPacedSwap = false;
    waitForNextRefresh();
    return swapped;
}

int XShmPutImage(void* display, unsigned long drawable, void* gc, void* image, int srcX, int srcY,
                 int dstX, int dstY, unsigned int width, unsigned int height, int sendEvent) {
    static ShmPutFunction realPut;
    if (realPut == NULL) {
        realPut = (ShmPutFunction)dlsym(RTLD_NEXT, "XShmPutImage");
        if (realPut == NULL) {
            return 0;
        }
    }
    const int put = realPut(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height,
                            sendEvent);
    if (!inPacedSwap) {
        waitForNextRefresh();
    }
    return put;
}
