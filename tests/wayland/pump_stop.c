// SPDX-License-Identifier: MIT
/* Preloaded into the game by the Wayland tests. On SIGUSR2 the game stops
 * itself (SIGSTOP) at its next explicit event pump, between a frame's first
 * pump and its swap: what a busy machine may do to it at any moment, held
 * at the one moment where the compositor's last events and its hang-up are
 * read by the pump, not by the swap that waits for them. SIGCONT goes on. */
#define _GNU_SOURCE
#include <SDL3/SDL.h>
#include <dlfcn.h>
#include <signal.h>

typedef void (*PumpFunction)(void);

static volatile sig_atomic_t stopAsked;

static void askStop(int signal) {
    (void)signal;
    stopAsked = 1;
}

__attribute__((constructor)) static void installHandler(void) {
    struct sigaction action = {0};
    action.sa_handler = askStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR2, &action, NULL);
}

void SDL_PumpEvents(void) {
    static PumpFunction realPump;
    if (realPump == NULL) {
        realPump = (PumpFunction)dlsym(RTLD_NEXT, "SDL_PumpEvents");
    }
    if (stopAsked) {
        stopAsked = 0;
        raise(SIGSTOP);
    }
    realPump();
}
