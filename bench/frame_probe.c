// SPDX-License-Identifier: MIT
/* Preloaded into a program under measurement: watches its buffer swaps.
 * At the first swap it notes the wall-clock time; after QUARMEL_PROBE_FRAMES
 * swaps it writes one line to QUARMEL_PROBE_OUT and ends the process:
 *   first_swap_ns cpu_ns_per_frame peak_rss_kb wall_ns_per_frame
 * The last is the real time between swaps: the frame rate's inverse.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;
typedef bool (*SwapFunction)(SDL_Window*);

static long long wallNanoseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

static long long cpuNanoseconds(void) {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000000LL +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1000LL;
}

bool SDL_GL_SwapWindow(SDL_Window* window) {
    static SwapFunction realSwap;
    static long frames;
    static long long firstSwapNs;
    static long long firstCpuNs;
    if (realSwap == NULL) {
        realSwap = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    }
    const bool result = realSwap(window);
    ++frames;
    if (frames == 1) {
        firstSwapNs = wallNanoseconds();
        firstCpuNs = cpuNanoseconds();
    }
    const char* wanted = getenv("QUARMEL_PROBE_FRAMES");
    const long total = wanted ? atol(wanted) : 300;
    if (frames == total) {
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        const char* path = getenv("QUARMEL_PROBE_OUT");
        FILE* out = path ? fopen(path, "w") : stderr;
        if (out != NULL) {
            const long long intervals = total > 1 ? total - 1 : 1;
            fprintf(out, "%lld %lld %ld %lld\n", firstSwapNs,
                    (cpuNanoseconds() - firstCpuNs) / intervals, usage.ru_maxrss,
                    (wallNanoseconds() - firstSwapNs) / intervals);
            fclose(out);
        }
        _exit(0);
    }
    return result;
}
