/* SPDX-License-Identifier: Zlib
 *
 * Prints every key event as the browser hands it to SDL, and the keys SDL
 * holds as pressed once a second.
 *
 *   emcc emscripten_keys.c --use-port=sdl3 -o repro.html   (or against an
 *                                          SDL3 built with emcmake)
 *   serve the folder, open repro.html
 *
 * 1. With a French (AZERTY) keyboard layout, press the key that reads M
 *    (where US keyboards have ';'). Fixed: key 'm'. Broken (3.2.10): ';',
 *    and 'm' comes from the key US keyboards have M on (AZERTY's ',').
 *    With Caps Lock on, press A: fixed 'a' with no modifiers, as elsewhere.
 * 2. Hold a key, and while holding it click outside the canvas (the page's
 *    keyboard element, SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, is "#canvas"
 *    here), or switch to another tab. Fixed: a key-up at once, and the
 *    held list empty. Broken (3.2.10): the key stays held for ever.
 */
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>
#include <emscripten.h>
#include <stdio.h>

static SDL_Window *window;
static Uint64 last_report;

static void report_held(void)
{
    int count = 0;
    const bool *held = SDL_GetKeyboardState(&count);
    printf("held:");
    for (int i = 0; i < count; ++i) {
        if (held[i]) {
            printf(" %s", SDL_GetScancodeName((SDL_Scancode)i));
        }
    }
    printf("\n");
}

static void frame(void)
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_EVENT_KEY_DOWN || event.type == SDL_EVENT_KEY_UP) {
            printf("%s key '%s' scancode %s mod 0x%x\n",
                   event.type == SDL_EVENT_KEY_DOWN ? "down" : "up",
                   SDL_GetKeyName(event.key.key), SDL_GetScancodeName(event.key.scancode),
                   (unsigned)event.key.mod);
        }
    }
    if (SDL_GetTicks() - last_report >= 1000) {
        last_report = SDL_GetTicks();
        report_held();
    }
}

int main(int argc, char **argv)
{
    (void)argc;
    (void)argv;
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        printf("SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    window = SDL_CreateWindow("repro", 320, 240, 0);
    emscripten_set_main_loop(frame, 0, true);
    return 0;
}
