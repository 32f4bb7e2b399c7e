/* SPDX-License-Identifier: Zlib
 *
 * An OpenGL window on Wayland with a paced swap (swap interval 1), which on
 * SIGUSR1 stops itself (SIGSTOP) right before its SDL_PumpEvents, as a busy
 * machine may hold a program there. Kill or end the compositor while it is
 * held, then let it go on: it must get SDL_EVENT_QUIT and end.
 *
 *   cc wayland_display_lost.c $(pkg-config --cflags --libs sdl3) -o repro
 *   weston --backend=headless-backend.so --use-gl --socket=repro-0 & sleep 1
 *   WAYLAND_DISPLAY=repro-0 SDL_VIDEO_DRIVER=wayland ./repro &
 *   sleep 1; kill -USR1 %2; sleep 0.5; kill %1; sleep 0.5; kill -CONT %2
 *
 * The pump then reads the compositor's last events and its hang-up. Once
 * the connection is lost, libwayland dispatches nothing more and reports an
 * error, but the events already read stay queued: the swap's wait for its
 * frame callback (Wayland_GLES_SwapWindow), and libdecor's dispatch in the
 * next pump, go round a dispatch of a non-empty queue that fails, for ever.
 *
 * Fixed: "quit after the display was lost", status 0.
 * Broken (3.2.10; 3.4.18 in about one run of five, inside libdecor's
 * dispatch): a core at 100% for ever; after 10 seconds the watchdog says
 * "spinning", status 1.
 */
#include <SDL3/SDL.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

static volatile sig_atomic_t stop_asked;
static SDL_AtomicInt lost;

static void ask_stop(int signal_number)
{
    (void)signal_number;
    stop_asked = 1;
}

static int SDLCALL watchdog(void *unused)
{
    (void)unused;
    while (!SDL_GetAtomicInt(&lost)) {
        SDL_Delay(100);
    }
    SDL_Delay(10000);
    fprintf(stderr, "spinning 10 s after the display was lost\n");
    _Exit(1);
}

int main(void)
{
    signal(SIGUSR1, ask_stop);
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window *window = SDL_CreateWindow("repro", 320, 240, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (!context) {
        fprintf(stderr, "no window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(1);
    SDL_DetachThread(SDL_CreateThread(watchdog, "watchdog", NULL));
    for (bool running = true; running;) {
        if (stop_asked) {
            stop_asked = 0;
            SDL_SetAtomicInt(&lost, 1);  /* from here on the watchdog counts */
            raise(SIGSTOP);
        }
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            running = running && event.type != SDL_EVENT_QUIT;
        }
        SDL_GL_SwapWindow(window);
    }
    printf("quit after the display was lost\n");
    SDL_GL_DestroyContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
