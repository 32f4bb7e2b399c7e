// SPDX-License-Identifier: MIT
/* Preloaded into the game by the robustness tests: times its buffer swaps.
 * From the first swap on it keeps the longest gap between two swaps and
 * rewrites QUARMEL_GAPS_OUT with one line, "frames longest_gap_us", whenever
 * that grows and every 16 frames, so a game that hangs or is killed still
 * leaves its figures. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;
typedef bool (*SwapFunction)(SDL_Window*);

static long long nowMicroseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

bool SDL_GL_SwapWindow(SDL_Window* window) {
    static SwapFunction realSwap;
    static int out = -1;
    static long long frames;
    static long long lastSwap;
    static long long longestGap;
    if (realSwap == NULL) {
        realSwap = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
        const char* path = getenv("QUARMEL_GAPS_OUT");
        if (path != NULL) {
            out = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        }
    }
    const bool result = realSwap(window);
    const long long now = nowMicroseconds();
    bool grew = false;
    if (frames > 0 && now - lastSwap > longestGap) {
        longestGap = now - lastSwap;
        grew = true;
    }
    lastSwap = now;
    ++frames;
    if (out >= 0 && (grew || frames % 16 == 1)) {
        char line[64];
        const int length = snprintf(line, sizeof line, "%20lld %20lld\n", frames, longestGap);
        if (pwrite(out, line, (size_t)length, 0) < 0) {
            out = -1;
        }
    }
    return result;
}
