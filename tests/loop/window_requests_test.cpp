// SPDX-License-Identifier: MIT
// F11 against a real window: however many presses a frame holds, the window
// is asked once, after the events, for the state they leave; one request at
// a time; and what the window does on its own is left until the next press.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "core/game_state.h"
#include "frame_loop.h"

namespace {

int fullscreenChanges = 0;

bool SDLCALL countFullscreenChanges(void*, SDL_Event* event) {
    if (event->type == SDL_EVENT_WINDOW_ENTER_FULLSCREEN ||
        event->type == SDL_EVENT_WINDOW_LEAVE_FULLSCREEN) {
        ++fullscreenChanges;
    }
    return true;
}

void pushF11() {
    SDL_Event event{};
    event.type = SDL_EVENT_KEY_DOWN;
    event.key.key = SDLK_F11;
    event.key.down = true;
    ASSERT_TRUE(SDL_PushEvent(&event));
}

bool windowFullscreen(SDL_Window* window) {
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// A real window with its OpenGL context, as the game has, for each case.
class WindowRequestsTest : public testing::Test {
   protected:
    void SetUp() override {
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window =
            SDL_CreateWindow("Quarmel Dodge", 900, 700, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (context != nullptr) {
            SDL_GL_DestroyContext(context);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

TEST_F(WindowRequestsTest, TheWindowFollowsTheLastPressOfEachFrameOnce) {
    SDL_AddEventWatch(countFullscreenChanges, nullptr);
    GameState state;
    state.lastCounter = SDL_GetPerformanceCounter();
    state.counterFrequency = static_cast<float>(SDL_GetPerformanceFrequency());
    WindowRequests requests;
    PlayerInput input;

    struct Step {
        int presses;
        bool fullscreen;  // what the presses leave, and the window follows
        int changes;
    };
    const Step steps[] = {{3, true, 1}, {2, true, 0}, {1, false, 1}, {4, false, 0}, {301, true, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.presses);
        fullscreenChanges = 0;
        for (int i = 0; i < step.presses; ++i) {
            pushF11();
        }
        runFrame(state, window, requests, input);
        SDL_PumpEvents();
        EXPECT_EQ(state.fullscreen, step.fullscreen);
        EXPECT_EQ(windowFullscreen(window), step.fullscreen);
        EXPECT_EQ(fullscreenChanges, step.changes);
    }

    SDL_RemoveEventWatch(countFullscreenChanges, nullptr);
}

void pushWindowEvent(SDL_Window* window, SDL_EventType type) {
    SDL_Event event{};
    event.type = type;
    event.window.windowID = SDL_GetWindowID(window);
    ASSERT_TRUE(SDL_PushEvent(&event));
}

TEST_F(WindowRequestsTest, NoNewRequestUntilTheWindowAnswersTheLastOne) {
    GameState state;
    state.fullscreen = true;
    // Asked to leave full screen: the window has left, and its news of that
    // is still on the way when F11 asks for full screen again.
    WindowRequests requests;
    PlayerInput input;
    requests.fullscreenAsked = false;
    requests.answerPending = true;

    followFullscreen(state, window, requests);
    SDL_PumpEvents();
    EXPECT_FALSE(windowFullscreen(window)) << "asked again before the answer";
    EXPECT_FALSE(requests.fullscreenAsked);

    // The answer. Now the next request goes out.
    pushWindowEvent(window, SDL_EVENT_WINDOW_LEAVE_FULLSCREEN);
    handleEvents(state, requests, input);
    EXPECT_FALSE(requests.answerPending);
    followFullscreen(state, window, requests);
    SDL_PumpEvents();
    EXPECT_TRUE(windowFullscreen(window));
    EXPECT_TRUE(requests.fullscreenAsked);
}

// The window manager or compositor changes full screen on its own, here as
// SDL would tell of it: the game leaves the window so, asking nothing until
// the next F11. That press asks for the state the game then wants even where
// the window already has it, and waits for no answer, so the press after it
// acts at once.
TEST_F(WindowRequestsTest, WhatTheWindowDoesOnItsOwnIsLeftUntilTheNextPress) {
    GameState state;
    state.lastCounter = SDL_GetPerformanceCounter();
    state.counterFrequency = static_cast<float>(SDL_GetPerformanceFrequency());
    WindowRequests requests;
    PlayerInput input;
    const auto frames = [&](int presses, int count) {
        for (int i = 0; i < presses; ++i) {
            pushF11();
        }
        for (int i = 0; i < count; ++i) {
            runFrame(state, window, requests, input);
            SDL_PumpEvents();
        }
    };

    struct Change {
        const char* name;
        bool fullscreenBefore;  // as F11 left it
        bool byTheWindow;       // what the window then does on its own
    };
    const Change changes[] = {{"taken out of full screen", true, false},
                              {"made full screen", false, true}};
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        if (state.fullscreen != change.fullscreenBefore) {
            frames(1, 3);
        }
        ASSERT_EQ(windowFullscreen(window), change.fullscreenBefore);

        ASSERT_TRUE(SDL_SetWindowFullscreen(window, change.byTheWindow));
        frames(0, 3);
        EXPECT_EQ(windowFullscreen(window), change.byTheWindow) << "asked back by the game";
        EXPECT_EQ(state.fullscreen, change.fullscreenBefore);

        frames(1, 3);  // asks for what the window already is
        EXPECT_EQ(state.fullscreen, change.byTheWindow);
        EXPECT_EQ(windowFullscreen(window), change.byTheWindow);
        frames(1, 1);
        EXPECT_EQ(windowFullscreen(window), change.fullscreenBefore)
            << "the press after it did not act at once";
    }
}

}  // namespace
