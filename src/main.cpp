// SPDX-License-Identifier: MIT
// Start-up, the frame loop and shutdown.
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/cues.h"
#include "audio/sound_backend.h"
#include "audio/sound_files.h"
#include "command_line.h"
#include "core/game_state.h"
#include "display_connection.h"
#include "frame_loop.h"
#include "platform/platform.h"
#include "render/icon_image.h"

namespace {

// Big enough for a task switcher; drawn in a few milliseconds.
constexpr int kWindowIconSize = 64;

// The icon of the installed files, drawn from the same code. A desktop that
// takes no icon keeps its own, and the game goes on.
void setWindowIcon(SDL_Window* window) {
    std::vector<std::uint8_t> pixels = drawIconImage(kWindowIconSize);
    SDL_Surface* icon =
        SDL_CreateSurfaceFrom(kWindowIconSize, kWindowIconSize, SDL_PIXELFORMAT_RGBA32,
                              pixels.data(), kWindowIconSize * 4);
    if (icon != nullptr) {
        SDL_SetWindowIcon(window, icon);
        SDL_DestroySurface(icon);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The options first: an answer into a closed stream must fail as one
    // into a full disk does, not vanish into /dev/null. They open nothing.
    const CommandLineOutcome outcome = handleCommandLine(argc, argv);
    if (!outcome.play) {
        return outcome.exitStatus;
    }
    prepareProcessForStart();
    // The desktop's mixer and window list then show the game by name.
    SDL_SetAppMetadata(kGameName, kGameVersion, kGameId);
    SDL_SetAppMetadataProperty(SDL_PROP_APP_METADATA_TYPE_STRING, "game");
    holdBackSdlDisplayLossLine();
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        reportStartupFailure("SDL_Init");
        return 1;
    }
    const bool bounceFilePresent = soundFilePresent(kBounceFile);
    const bool hitFilePresent = soundFilePresent(kHitFile);

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const OpeningSize opening = openingWindowSize();
    SDL_Window* window = SDL_CreateWindow("Quarmel Dodge", opening.width, opening.height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        reportStartupFailure("SDL_CreateWindow");
        SDL_Quit();
        return 1;
    }
    setWindowIcon(window);
    SDL_SetWindowMaximumSize(window, kMaxWindowSide, kMaxWindowSide);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        reportStartupFailure("SDL_GL_CreateContext");
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    SDL_GL_MakeCurrent(window, context);
    // The swap then waits for the display's refresh: that wait paces the loop.
    SDL_GL_SetSwapInterval(1);

    WindowRequests windowRequests;  // beside the window, for the whole run
    GameState state;
    state.bounceFilePresent = bounceFilePresent;
    state.hitFilePresent = hitFilePresent;
    state.lastCounter = SDL_GetPerformanceCounter();
    state.counterFrequency = static_cast<float>(SDL_GetPerformanceFrequency());

    // Opening a sound device can take a tenth of a second, or for ever with a
    // sound server that does not answer: it opens beside the loop, which
    // never waits for it.
    startOpeningSoundDevice();
    while (state.running) {
        runFrame(state, window, windowRequests);
    }
    // A display lost mid-game may end the loop as an ordinary quit does: its
    // connection's error tells the two apart.
    const int displayError = displayConnectionError();
    prepareWindowForClosing(window);

    SDL_GL_DestroyContext(context);
    SDL_DestroyWindow(window);
    stopSounds();
    // A device still stuck in its opening must not have SDL shut down under
    // it; the process's end takes it instead.
    if (closeSoundDeviceLetsSdlQuit()) {
        SDL_Quit();
    }
    if (displayError != 0) {
        SDL_Log("Display connection lost: %s", std::strerror(displayError));
        return 1;
    }
    return 0;
}
