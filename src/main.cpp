// SPDX-License-Identifier: MIT
// Start-up, the frame loop and shutdown.
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#ifndef _WIN32
#include <fcntl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/cues.h"
#ifdef __EMSCRIPTEN__
#include "browser_canvas.h"
#endif
#include "audio/sound_backend.h"
#include "audio/sound_files.h"
#include "command_line.h"
#include "core/game_state.h"
#include "display_connection.h"
#include "frame_loop.h"
#include "render/icon_image.h"
#include "startup_environment.h"

namespace {

#ifdef _WIN32
// What the player is told, for each start-up step that can fail.
struct StartupStep {
    const char* call;
    const char* forPlayer;
};
constexpr StartupStep kStartupSteps[] = {
    {"SDL_Init", "Quarmel Dodge could not start: it could not set up the display."},
    {"SDL_CreateWindow",
     "Quarmel Dodge could not start: it could not open its window. It needs OpenGL, which "
     "comes with the graphics card's driver; installing or updating that driver may help."},
    {"SDL_GL_CreateContext",
     "Quarmel Dodge could not start: it could not draw in its window with OpenGL. Installing "
     "or updating the graphics card's driver may help."},
};

const char* forPlayer(const char* call) {
    for (const StartupStep& step : kStartupSteps) {
        if (SDL_strcmp(step.call, call) == 0) {
            return step.forPlayer;
        }
    }
    return "Quarmel Dodge could not start.";
}
#endif

// The one line a failed start-up leaves: what failed, and SDL's reason.
void reportStartupFailure(const char* call) {
#ifdef _WIN32
    // A GUI program has no console to show the line in: the player reads why
    // in a message box, with SDL's own words below for whoever helps. They
    // are kept first, as showing the box may set an error of its own.
    char* reason = SDL_strdup(SDL_GetError());
    SDL_Log("%s failed: %s", call, reason != nullptr ? reason : "");
    char* text = nullptr;
    if (reason != nullptr &&
        SDL_asprintf(&text, "%s\n\nDetails: %s", forPlayer(call), reason) >= 0) {
        // SDL shows a box only through the video driver its hint names, so
        // a name that is no driver (why SDL_Init failed, say) would show
        // none; Windows has but the one.
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "windows", SDL_HINT_OVERRIDE);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Quarmel Dodge", text, nullptr);
        SDL_free(text);
    }
    SDL_free(reason);
#else
    SDL_Log("%s failed: %s", call, SDL_GetError());
#endif
}

#ifndef _WIN32
// Started with a standard stream closed, the game would hand its descriptor
// to the first file it opened, the display's connection say, and the sound
// library's complaints would be written into that. Each closed one is given
// /dev/null first; open takes the lowest free descriptor, in this order.
void openClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            open("/dev/null", O_RDWR);
        }
    }
}

// Without any of these no Wayland compositor can be reached, and SDL's try
// would only leave libwayland's complaint on stderr (a shell with no desktop,
// a service); SDL skips Wayland outside a Wayland session.
void skipUnreachableWayland() {
    if (SDL_getenv("WAYLAND_DISPLAY") == nullptr && SDL_getenv("WAYLAND_SOCKET") == nullptr &&
        SDL_getenv("XDG_RUNTIME_DIR") == nullptr) {
        SDL_setenv_unsafe("XDG_SESSION_TYPE", "tty", 0);
    }
}
#endif

struct OpeningSize {
    int width;
    int height;
};

#ifdef _WIN32
// Room for the title bar and the borders around the window's inside, at 100%.
constexpr float kFrameAllowanceWidth = 16.0f;
constexpr float kFrameAllowanceHeight = 40.0f;
#endif

// The view's 900 by 700. Windows hands a program that is DPI-aware (our
// manifest says so) physical pixels, so there it is that times the display's
// scale, to look as big at 200% as at 100%; never more than the display's
// work area holds, frame and all, in the same shape. SDL centres a new window
// on the primary display, so that is the display asked. Elsewhere the
// desktop scales windows itself.
OpeningSize openingWindowSize() {
    const OpeningSize view{static_cast<int>(kViewWidth), static_cast<int>(kViewHeight)};
#ifdef _WIN32
    const SDL_DisplayID display = SDL_GetPrimaryDisplay();
    const float scale = SDL_GetDisplayContentScale(display);
    if (!(scale > 0.0f) || scale == 1.0f) {
        return view;
    }
    float factor = scale;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display, &usable)) {
        const float fitsWidth =
            (static_cast<float>(usable.w) - kFrameAllowanceWidth * scale) / kViewWidth;
        const float fitsHeight =
            (static_cast<float>(usable.h) - kFrameAllowanceHeight * scale) / kViewHeight;
        factor = std::min({factor, fitsWidth, fitsHeight});
    }
    if (!(factor > 0.0f)) {
        return view;
    }
    return {static_cast<int>(std::lround(kViewWidth * factor)),
            static_cast<int>(std::lround(kViewHeight * factor))};
#else
    return view;
#endif
}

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
#ifndef _WIN32
    openClosedStandardStreams();
    skipUnreachableWayland();
#endif
    prepareEnvironmentBeforeSdl();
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
    // A lost Wayland display ends the loop with an ordinary quit.
    const int displayError = displayConnectionError();
#ifdef __EMSCRIPTEN__
    leaveFullscreenBeforeClosing(window);
#endif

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
