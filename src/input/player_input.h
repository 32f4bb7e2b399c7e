// SPDX-License-Identifier: MIT
// The ways in besides the keyboard: open gamepads and fingers held on the
// window. Kept beside the window's requests for the whole run, fed from the
// events phase, and turned into the held directions the world reads.
#pragma once

#include <SDL3/SDL.h>

#include <array>
#include <vector>

// SDL's usual dead zone: a stick closer to its centre than this is at rest.
constexpr Sint16 kStickDeadZone = 8000;

struct OpenPad {
    SDL_JoystickID id = 0;
    SDL_Gamepad* gamepad = nullptr;
};

struct HeldFinger {
    SDL_FingerID finger = 0;
    bool left = false;  // on the window's left half
};

struct PlayerInput {
    std::vector<OpenPad> pads;
    std::vector<HeldFinger> fingers;
    // SDL's keyboard state with the pads' and fingers' directions added, for
    // the frames in which one of them holds a direction.
    std::array<bool, SDL_SCANCODE_COUNT> keys{};
};

// Opens the gamepad subsystem. Pads already plugged in then announce
// themselves with the next events.
void openGamepads();

// One event of the events phase. A pad's Start and Back stand for the keys R
// and M: the key the event stands for is returned, to be acted on as that
// key's press; SDLK_UNKNOWN for every other event.
SDL_Keycode handlePlayerInputEvent(PlayerInput& input, const SDL_Event& event);

// Where a stick's horizontal position points: -1 left, 1 right, 0 at rest.
int stickDirection(Sint16 x);

// The held keys for the world: SDL's own array while no pad or finger holds a
// direction, otherwise a copy with Left or Right (or both) held.
const bool* heldKeys(PlayerInput& input, const bool* keyboard);

// Shutdown: every pad is closed.
void closePlayerInput(PlayerInput& input);
