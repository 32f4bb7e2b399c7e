/* SPDX-License-Identifier: Zlib
 *
 * Starts and stops the audio subsystem on one thread while the main thread
 * pumps events. SDL_PumpEvents calls SDL_UpdateAudio, which reads
 * current_audio's device lock and pending device events with no guard
 * against SDL_InitAudio or SDL_QuitAudio running at the same time.
 *
 *   cc audio_state_beside_pump.c $(pkg-config --cflags --libs sdl3) -o repro
 *   ./repro
 *
 * Fixed: "5000 starts beside N pumps", exit status 0, in well under a second.
 * Broken (3.2.10, 3.4.18): within a few hundred starts glibc aborts with
 * "malloc(): unaligned tcache chunk detected" (or "unaligned fastbin chunk"),
 * or one side waits for ever on a lock torn down under it, which the
 * watchdog reports after 30 seconds.
 */
#include <SDL3/SDL.h>
#include <stdio.h>
#include <stdlib.h>

#define STARTS 5000

static SDL_AtomicInt started;

static int SDLCALL starter(void *unused)
{
    (void)unused;
    for (int i = 0; i < STARTS; ++i) {
        if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
            fprintf(stderr, "SDL_InitSubSystem failed: %s\n", SDL_GetError());
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_AddAtomicInt(&started, 1);
    }
    return 0;
}

static int SDLCALL watchdog(void *unused)
{
    (void)unused;
    SDL_Delay(30000);
    fprintf(stderr, "hung after %d starts\n", SDL_GetAtomicInt(&started));
    _Exit(1);
}

int main(void)
{
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    if (!SDL_Init(SDL_INIT_EVENTS)) {
        fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_DetachThread(SDL_CreateThread(watchdog, "watchdog", NULL));
    SDL_Thread *thread = SDL_CreateThread(starter, "starter", NULL);
    long pumps = 0;
    while (SDL_GetAtomicInt(&started) < STARTS) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        ++pumps;
    }
    SDL_WaitThread(thread, NULL);
    printf("%d starts beside %ld pumps\n", STARTS, pumps);
    SDL_Quit();
    return 0;
}
