// Start-up, the frame loop and shutdown.
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "audio/cues.h"
#include "core/game_state.h"
#include "frame_loop.h"

int main(int /*argc*/, char** /*argv*/) {
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        SDL_Log("SDL_Init failed: %s", SDL_GetError());
        return 1;
    }
    const bool bounceFilePresent = soundFilePresent(kBounceFile);
    const bool hitFilePresent = soundFilePresent(kHitFile);

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window =
        SDL_CreateWindow("Quarmel Dodge", static_cast<int>(kViewWidth),
                         static_cast<int>(kViewHeight), SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        SDL_Log("SDL_CreateWindow failed: %s", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        SDL_Log("SDL_GL_CreateContext failed: %s", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    SDL_GL_MakeCurrent(window, context);
    // The swap then waits for the display's refresh: that wait paces the loop.
    SDL_GL_SetSwapInterval(1);

    GameState state;
    state.bounceFilePresent = bounceFilePresent;
    state.hitFilePresent = hitFilePresent;
    state.lastCounter = SDL_GetPerformanceCounter();
    state.counterFrequency = static_cast<float>(SDL_GetPerformanceFrequency());

    runFrame(state, window);
    // Opening a sound device can take a tenth of a second, more on a machine
    // without one: after the first frame, so that the window shows at once.
    openSoundPlayer();
    while (state.running) {
        runFrame(state, window);
    }

    SDL_GL_DestroyContext(context);
    SDL_DestroyWindow(window);
    stopSounds();
    closeSoundPlayer();
    SDL_Quit();
    return 0;
}
