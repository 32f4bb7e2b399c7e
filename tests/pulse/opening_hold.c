// SPDX-License-Identifier: MIT
/* Preloaded into the game by the sound server tests, to hold its first
 * opening of a sound device where a server may die under it. The first
 * SDL_OpenAudioDeviceStream, which the game makes once SDL's audio has
 * reached the server, first makes the file QUARMEL_OPENING_HOLD names with
 * ".reached" added, then waits until the test makes it with ".go" added,
 * then makes it with ".opening" added and opens. The frame loop is not held:
 * the game opens its device on a thread of its own. */
#define _GNU_SOURCE
#include <SDL3/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef SDL_AudioStream* (*OpenFunction)(SDL_AudioDeviceID, const SDL_AudioSpec*,
                                         SDL_AudioStreamCallback, void*);

static void makeFile(const char* base, const char* suffix) {
    char path[4096];
    snprintf(path, sizeof path, "%s%s", base, suffix);
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        close(fd);
    }
}

static int fileThere(const char* base, const char* suffix) {
    char path[4096];
    snprintf(path, sizeof path, "%s%s", base, suffix);
    return access(path, F_OK) == 0;
}

SDL_AudioStream* SDL_OpenAudioDeviceStream(SDL_AudioDeviceID device, const SDL_AudioSpec* spec,
                                           SDL_AudioStreamCallback callback, void* userdata) {
    static OpenFunction realOpen;
    static int held;
    if (realOpen == NULL) {
        realOpen = (OpenFunction)dlsym(RTLD_NEXT, "SDL_OpenAudioDeviceStream");
    }
    const char* hold = getenv("QUARMEL_OPENING_HOLD");
    if (hold != NULL && !held) {
        held = 1;
        makeFile(hold, ".reached");
        const struct timespec pause = {0, 5 * 1000 * 1000};
        while (!fileThere(hold, ".go")) {
            nanosleep(&pause, NULL);
        }
        makeFile(hold, ".opening");
    }
    return realOpen(device, spec, callback, userdata);
}
