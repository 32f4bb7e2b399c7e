// SPDX-License-Identifier: MIT
#include "input/player_input.h"

#include <algorithm>

namespace {

bool isOpen(const PlayerInput& input, SDL_JoystickID id) {
    return std::any_of(input.pads.begin(), input.pads.end(),
                       [id](const OpenPad& pad) { return pad.id == id; });
}

void openPad(PlayerInput& input, SDL_JoystickID id) {
    // SDL may announce one pad twice (at start-up, and once more as its
    // driver settles): a second open would only count up SDL's own
    // reference, which the one close at its removal would not give back.
    if (isOpen(input, id)) {
        return;
    }
    SDL_Gamepad* gamepad = SDL_OpenGamepad(id);
    if (gamepad != nullptr) {
        input.pads.push_back({id, gamepad});
    }
}

void closePad(PlayerInput& input, SDL_JoystickID id) {
    const auto pad = std::find_if(input.pads.begin(), input.pads.end(),
                                  [id](const OpenPad& open) { return open.id == id; });
    if (pad != input.pads.end()) {
        SDL_CloseGamepad(pad->gamepad);
        input.pads.erase(pad);
    }
}

void holdFinger(PlayerInput& input, SDL_FingerID finger, float x) {
    const bool left = x < 0.5f;
    for (HeldFinger& held : input.fingers) {
        if (held.finger == finger) {
            held.left = left;  // slid over to the other half
            return;
        }
    }
    input.fingers.push_back({finger, left});
}

void liftFinger(PlayerInput& input, SDL_FingerID finger) {
    std::erase_if(input.fingers, [finger](const HeldFinger& held) { return held.finger == finger; });
}

SDL_Keycode keyOfButton(Uint8 button) {
    switch (button) {
        case SDL_GAMEPAD_BUTTON_START:
            return SDLK_R;
        case SDL_GAMEPAD_BUTTON_BACK:
            return SDLK_M;
        default:
            return SDLK_UNKNOWN;
    }
}

}  // namespace

SDL_Keycode handlePlayerInputEvent(PlayerInput& input, const SDL_Event& event) {
    switch (event.type) {
        case SDL_EVENT_GAMEPAD_ADDED:
            openPad(input, event.gdevice.which);
            break;
        case SDL_EVENT_GAMEPAD_REMOVED:
            // What it held is let go with it, as a released key.
            closePad(input, event.gdevice.which);
            break;
        case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
            return keyOfButton(event.gbutton.button);
        case SDL_EVENT_FINGER_DOWN:
        case SDL_EVENT_FINGER_MOTION:
            holdFinger(input, event.tfinger.fingerID, event.tfinger.x);
            break;
        case SDL_EVENT_FINGER_UP:
        case SDL_EVENT_FINGER_CANCELED:
            liftFinger(input, event.tfinger.fingerID);
            break;
        default:
            break;
    }
    return SDLK_UNKNOWN;
}

int stickDirection(Sint16 x) {
    if (x < -kStickDeadZone) {
        return -1;
    }
    if (x > kStickDeadZone) {
        return 1;
    }
    return 0;
}

const bool* heldKeys(PlayerInput& input, const bool* keyboard) {
    if (input.pads.empty() && input.fingers.empty()) {
        return keyboard;
    }
    bool left = false;
    bool right = false;
    // The pads' state is read, not followed through their events: in the
    // browser SDL sends no event for a stick's first move.
    for (const OpenPad& pad : input.pads) {
        const int stick = stickDirection(SDL_GetGamepadAxis(pad.gamepad, SDL_GAMEPAD_AXIS_LEFTX));
        left = left || stick < 0 || SDL_GetGamepadButton(pad.gamepad, SDL_GAMEPAD_BUTTON_DPAD_LEFT);
        right =
            right || stick > 0 || SDL_GetGamepadButton(pad.gamepad, SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    }
    for (const HeldFinger& held : input.fingers) {
        left = left || held.left;
        right = right || !held.left;
    }
    if (!left && !right) {
        return keyboard;
    }
    std::copy(keyboard, keyboard + SDL_SCANCODE_COUNT, input.keys.begin());
    input.keys[SDL_SCANCODE_LEFT] = input.keys[SDL_SCANCODE_LEFT] || left;
    input.keys[SDL_SCANCODE_RIGHT] = input.keys[SDL_SCANCODE_RIGHT] || right;
    return input.keys.data();
}

void closePlayerInput(PlayerInput& input) {
    for (const OpenPad& pad : input.pads) {
        SDL_CloseGamepad(pad.gamepad);
    }
    input.pads.clear();
    input.fingers.clear();
}
