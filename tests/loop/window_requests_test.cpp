// SPDX-License-Identifier: MIT
// F11 against a real window: however many presses a frame holds, the window
// is asked once, after the events, to follow the state they leave.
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

TEST(WindowRequests, TheWindowFollowsTheLastPressOfEachFrameOnce) {
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_Window* window =
        SDL_CreateWindow("Quarmel Dodge", 900, 700, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    SDL_AddEventWatch(countFullscreenChanges, nullptr);
    GameState state;
    state.lastCounter = SDL_GetPerformanceCounter();
    state.counterFrequency = static_cast<float>(SDL_GetPerformanceFrequency());
    WindowRequests requests;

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
        runFrame(state, window, requests);
        SDL_PumpEvents();
        EXPECT_EQ(state.fullscreen, step.fullscreen);
        EXPECT_EQ(windowFullscreen(window), step.fullscreen);
        EXPECT_EQ(fullscreenChanges, step.changes);
    }

    SDL_RemoveEventWatch(countFullscreenChanges, nullptr);
    SDL_GL_DestroyContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

void pushWindowEvent(SDL_Window* window, SDL_EventType type) {
    SDL_Event event{};
    event.type = type;
    event.window.windowID = SDL_GetWindowID(window);
    ASSERT_TRUE(SDL_PushEvent(&event));
}

TEST(WindowRequests, NoNewRequestUntilTheWindowAnswersTheLastOne) {
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_Window* window =
        SDL_CreateWindow("Quarmel Dodge", 900, 700, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    GameState state;
    state.fullscreen = true;
    // Asked for full screen, and the windowed window has not said so yet.
    WindowRequests requests;
    requests.fullscreenAsked = true;

    followFullscreen(state, window, requests);
    SDL_PumpEvents();
    EXPECT_FALSE(windowFullscreen(window)) << "asked again before the answer";
    EXPECT_TRUE(requests.fullscreenAsked);

    // The answer: the window stays windowed. Now the next request goes out.
    pushWindowEvent(window, SDL_EVENT_WINDOW_LEAVE_FULLSCREEN);
    handleEvents(state, requests);
    EXPECT_FALSE(requests.fullscreenAsked);
    followFullscreen(state, window, requests);
    SDL_PumpEvents();
    EXPECT_TRUE(windowFullscreen(window));
    EXPECT_TRUE(requests.fullscreenAsked);

    SDL_DestroyWindow(window);
    SDL_Quit();
}

}  // namespace
