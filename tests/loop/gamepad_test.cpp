// SPDX-License-Identifier: MIT
// Pads and fingers through the events phase into the world: SDL's virtual
// joystick stands in for the pad, with SDL's own gamepad mapping, events and
// hot-plug, against a real window with a real OpenGL context.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "audio/cues.h"
#include "core/game_state.h"
#include "core/spawning.h"
#include "core/world.h"
#include "frame_loop.h"
#include "input/player_input.h"
#include "sound_recorder.h"

namespace {

constexpr float kStepped = 0.05f;  // the capped step of a stalled frame
constexpr float kLeftOfStart = kPlayerStartX - kPlayerSpeed * kStepped;
constexpr float kRightOfStart = kPlayerStartX + kPlayerSpeed * kStepped;

class GamepadTest : public testing::Test {
   protected:
    static void SetUpTestSuite() {
        // The pads are SDL's virtual ones alone: no device of the machine's
        // through udev (a package build's chroot may have no udev at all).
        SDL_setenv_unsafe("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window_ =
            SDL_CreateWindow("Quarmel Dodge", 900, 700, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(context_, nullptr) << SDL_GetError();
        SDL_GL_MakeCurrent(window_, context_);
        openGamepads();
    }
    static void TearDownTestSuite() {
        SDL_GL_DestroyContext(context_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }
    void SetUp() override {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
        clearSoundRecording();
        state_.counterFrequency = static_cast<float>(SDL_GetPerformanceFrequency());
    }
    void TearDown() override {
        for (SDL_JoystickID pad : attached_) {
            SDL_DetachVirtualJoystick(pad);
        }
        handleEvents(state_, requests_, input_);
        closePlayerInput(input_);
    }

    // A pad as SDL maps a virtual gamepad: its buttons and axes in the order
    // of SDL's gamepad buttons and axes.
    SDL_JoystickID plugIn() {
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.name = "Test pad";
        const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
        EXPECT_NE(id, 0u) << SDL_GetError();
        attached_.push_back(id);
        return id;
    }
    void pullOut(SDL_JoystickID id) {
        SDL_DetachVirtualJoystick(id);
        std::erase(attached_, id);
    }
    static SDL_Joystick* joystick(SDL_JoystickID id) { return SDL_GetJoystickFromID(id); }
    static void press(SDL_JoystickID id, SDL_GamepadButton button, bool down = true) {
        ASSERT_TRUE(SDL_SetJoystickVirtualButton(joystick(id), button, down)) << SDL_GetError();
    }
    static void tilt(SDL_JoystickID id, Sint16 x) {
        ASSERT_TRUE(SDL_SetJoystickVirtualAxis(joystick(id), SDL_GAMEPAD_AXIS_LEFTX, x))
            << SDL_GetError();
    }
    bool isOpen(SDL_JoystickID id) const {
        return std::any_of(input_.pads.begin(), input_.pads.end(),
                           [id](const OpenPad& pad) { return pad.id == id; });
    }
    // One frame from the start position that advances the world by a whole
    // capped step, so that a move shows in the player's place.
    float frameFromStart() {
        state_.player.x = kPlayerStartX;
        state_.lastCounter = SDL_GetPerformanceCounter() - SDL_GetPerformanceFrequency();
        runFrame(state_, window_, requests_, input_);
        return state_.player.x;
    }
    static void pushFinger(Uint32 type, SDL_FingerID finger, float x) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.touchID = 1;
        event.tfinger.fingerID = finger;
        event.tfinger.x = x;
        event.tfinger.y = 0.5f;
        ASSERT_TRUE(SDL_PushEvent(&event));
    }

    static inline SDL_Window* window_ = nullptr;
    static inline SDL_GLContext context_ = nullptr;
    GameState state_;
    WindowRequests requests_;
    PlayerInput input_;
    std::vector<SDL_JoystickID> attached_;
};

TEST_F(GamepadTest, StartIsANewGameAndBackMutesWithTheCueStopped) {
    const SDL_JoystickID pad = plugIn();
    handleEvents(state_, requests_, input_);
    ASSERT_TRUE(isOpen(pad));
    for (int i = 0; i < 3; ++i) {
        state_.balls.push_back(spawnBall(state_.rng, i, kWallLeft, kWallRight, kCeilingY));
    }
    state_.spawnCount = 3;
    state_.lives = 0;
    state_.gameOver = true;
    state_.score = 77.0f;
    state_.player.x = 90.0f;

    press(pad, SDL_GAMEPAD_BUTTON_START);
    handleEvents(state_, requests_, input_);
    EXPECT_FALSE(state_.gameOver);
    EXPECT_TRUE(state_.balls.empty());
    EXPECT_EQ(state_.lives, kStartLives);
    EXPECT_EQ(state_.score, 0.0f);
    EXPECT_EQ(state_.player.x, kPlayerStartX);
    EXPECT_EQ(recordedSounds(), std::vector<SoundEvent>{stopped()});
    // Held, it does nothing more: a button has no repeats.
    clearSoundRecording();
    handleEvents(state_, requests_, input_);
    EXPECT_TRUE(recordedSounds().empty());

    press(pad, SDL_GAMEPAD_BUTTON_START, false);
    press(pad, SDL_GAMEPAD_BUTTON_BACK);
    handleEvents(state_, requests_, input_);
    EXPECT_TRUE(state_.muted);
    EXPECT_EQ(recordedSounds(), std::vector<SoundEvent>{stopped()});
    press(pad, SDL_GAMEPAD_BUTTON_BACK, false);
    handleEvents(state_, requests_, input_);
    press(pad, SDL_GAMEPAD_BUTTON_BACK);
    handleEvents(state_, requests_, input_);
    EXPECT_FALSE(state_.muted);
    EXPECT_EQ(recordedSounds(), std::vector<SoundEvent>{stopped()}) << "unmuting starts nothing";

    // No other button stands for a key: the guide button is the system's.
    clearSoundRecording();
    for (const SDL_GamepadButton button :
         {SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_EAST, SDL_GAMEPAD_BUTTON_WEST,
          SDL_GAMEPAD_BUTTON_NORTH, SDL_GAMEPAD_BUTTON_GUIDE, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER,
          SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER}) {
        press(pad, button);
    }
    state_.score = 5.0f;
    handleEvents(state_, requests_, input_);
    EXPECT_EQ(state_.score, 5.0f);
    EXPECT_FALSE(state_.muted);
    EXPECT_TRUE(state_.running);
    EXPECT_FALSE(state_.fullscreen);
    EXPECT_TRUE(recordedSounds().empty());
}

TEST_F(GamepadTest, ASecondAddedForOnePadOpensItOnce) {
    const SDL_JoystickID pad = plugIn();
    SDL_Event again{};
    again.type = SDL_EVENT_GAMEPAD_ADDED;
    again.gdevice.which = pad;
    ASSERT_TRUE(SDL_PushEvent(&again));
    handleEvents(state_, requests_, input_);
    EXPECT_EQ(std::count_if(input_.pads.begin(), input_.pads.end(),
                            [pad](const OpenPad& open) { return open.id == pad; }),
              1);

    pullOut(pad);
    handleEvents(state_, requests_, input_);
    EXPECT_FALSE(isOpen(pad));
    // Nothing of it is left open inside SDL either.
    EXPECT_EQ(SDL_GetGamepadFromID(pad), nullptr);
}

// The left stick's dead zone and the D-pad, on one pad or two.
TEST_F(GamepadTest, StickPastTheDeadZoneAndDPadMoveAsAHeldArrow) {
    const SDL_JoystickID pad = plugIn();
    const SDL_JoystickID second = plugIn();
    handleEvents(state_, requests_, input_);
    ASSERT_TRUE(isOpen(pad));
    ASSERT_TRUE(isOpen(second));

    struct Case {
        Sint16 stick;
        bool dpadLeft;
        bool dpadRight;
        Sint16 secondStick;
        float x;
    };
    const Case cases[] = {
        {-32768, false, false, 0, kLeftOfStart},
        {-8001, false, false, 0, kLeftOfStart},
        {-8000, false, false, 0, kPlayerStartX},
        {0, false, false, 0, kPlayerStartX},
        {8000, false, false, 0, kPlayerStartX},
        {8001, false, false, 0, kRightOfStart},
        {32767, false, false, 0, kRightOfStart},
        {0, true, false, 0, kLeftOfStart},
        {0, false, true, 0, kRightOfStart},
        {0, true, true, 0, kPlayerStartX},          // both held: standing still
        {-20000, false, true, 0, kPlayerStartX},    // stick one way, D-pad the other
        {0, false, false, 32767, kRightOfStart},    // the second pad alone
        {-32768, false, false, 32767, kPlayerStartX},  // the two pads against each other
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick " << c.stick << " left " << c.dpadLeft
                                        << " right " << c.dpadRight << " second "
                                        << c.secondStick);
        tilt(pad, c.stick);
        press(pad, SDL_GAMEPAD_BUTTON_DPAD_LEFT, c.dpadLeft);
        press(pad, SDL_GAMEPAD_BUTTON_DPAD_RIGHT, c.dpadRight);
        tilt(second, c.secondStick);
        EXPECT_EQ(frameFromStart(), c.x);
    }
}

TEST_F(GamepadTest, APadPulledOutWhileHeldLetsGo) {
    const SDL_JoystickID pad = plugIn();
    handleEvents(state_, requests_, input_);
    press(pad, SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    tilt(pad, 32767);
    ASSERT_EQ(frameFromStart(), kRightOfStart);

    pullOut(pad);
    EXPECT_EQ(frameFromStart(), kPlayerStartX);
    EXPECT_FALSE(isOpen(pad));

    // Plugged in again mid-game, a pad works at once.
    const SDL_JoystickID again = plugIn();
    handleEvents(state_, requests_, input_);
    press(again, SDL_GAMEPAD_BUTTON_DPAD_LEFT);
    EXPECT_EQ(frameFromStart(), kLeftOfStart);
}

// With nothing held by a pad or a finger the world reads SDL's own array, as
// it did before pads: the keyboard game is the same to the byte.
TEST_F(GamepadTest, AnIdlePadLeavesTheWorldSdlsOwnKeyboardState) {
    std::array<bool, SDL_SCANCODE_COUNT> keys{};
    keys[SDL_SCANCODE_D] = true;
    keys[SDL_SCANCODE_SPACE] = true;
    const bool* keyboard = keys.data();
    EXPECT_EQ(heldKeys(input_, keyboard), keyboard);
    const SDL_JoystickID pad = plugIn();
    handleEvents(state_, requests_, input_);
    ASSERT_TRUE(isOpen(pad));
    EXPECT_EQ(heldKeys(input_, keyboard), keyboard);
    press(pad, SDL_GAMEPAD_BUTTON_DPAD_LEFT);
    handleEvents(state_, requests_, input_);
    const bool* held = heldKeys(input_, keyboard);
    ASSERT_NE(held, keyboard);
    EXPECT_TRUE(held[SDL_SCANCODE_LEFT]);
    EXPECT_FALSE(held[SDL_SCANCODE_RIGHT]);
    for (int code = 0; code < SDL_SCANCODE_COUNT; ++code) {
        if (code != SDL_SCANCODE_LEFT) {
            EXPECT_EQ(held[code], keyboard[code]) << "scancode " << code;
        }
    }
}

// Each step's fingers, then where one frame takes the player.
TEST_F(GamepadTest, FingersHoldTheHalfTheyAreOn) {
    struct Step {
        Uint32 type;
        SDL_FingerID finger;
        float x;
        float expected;
    };
    const Step steps[] = {
        {SDL_EVENT_FINGER_DOWN, 1, 0.2f, kLeftOfStart},
        {SDL_EVENT_FINGER_DOWN, 2, 0.8f, kPlayerStartX},  // both halves: standing still
        {SDL_EVENT_FINGER_UP, 1, 0.2f, kRightOfStart},
        {SDL_EVENT_FINGER_MOTION, 2, 0.3f, kLeftOfStart},  // slid over to the left
        {SDL_EVENT_FINGER_MOTION, 2, 0.5f, kRightOfStart},
        {SDL_EVENT_FINGER_CANCELED, 2, 0.5f, kPlayerStartX},
        {SDL_EVENT_FINGER_DOWN, 3, 0.0f, kLeftOfStart},
        {SDL_EVENT_FINGER_UP, 3, 0.0f, kPlayerStartX},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "event " << step.type << " finger " << step.finger);
        pushFinger(step.type, step.finger, step.x);
        EXPECT_EQ(frameFromStart(), step.expected);
    }
    EXPECT_TRUE(input_.fingers.empty());
}

}  // namespace
