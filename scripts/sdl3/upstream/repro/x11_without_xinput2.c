/* SPDX-License-Identifier: Zlib
 *
 * Starts SDL's video on X11 where libXi cannot be loaded (an SDL that loads
 * its X11 libraries at run time, SDL_X11_SHARED, as the default build does).
 *
 *   cc x11_without_xinput2.c $(pkg-config --cflags --libs sdl3) -o repro
 *   # on an X11 desktop or Xvfb, in a system or container without libXi.so.6
 *   # (Debian: dpkg --remove --force-depends libxi6)
 *   SDL_VIDEO_DRIVER=x11 ./repro
 *
 * X11_InitPen asks XInput2 for its devices through X11_XIQueryDevice, which
 * is NULL when libXi was not loaded.
 *
 * Fixed: "video started on x11", status 0.
 * Broken (3.2.10): SIGSEGV inside SDL_Init.
 */
#include <SDL3/SDL.h>
#include <stdio.h>

int main(void)
{
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    printf("video started on %s\n", SDL_GetCurrentVideoDriver());
    SDL_Quit();
    return 0;
}
