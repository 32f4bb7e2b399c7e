// SPDX-License-Identifier: MIT
#include <windows.h>

#include "input/player_input.h"

void openGamepads() {
    // A game without the subsystem is still played by the keys.
    SDL_InitSubSystem(SDL_INIT_GAMEPAD);
    // SDL gives XInput's library back at its quit, and Wine's XInput keeps
    // a thread of its own running in it: that thread then faults in the
    // freed code (seen under load at the game's Escape). Held until the
    // process ends, the library outlives every thread that runs in it.
    for (const wchar_t* name : {L"XInput1_4.dll", L"XInput1_3.dll", L"XInput9_1_0.dll"}) {
        HMODULE module = nullptr;
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &module)) {
            break;
        }
    }
}
