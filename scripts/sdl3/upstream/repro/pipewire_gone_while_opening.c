/* SPDX-License-Identifier: Zlib
 *
 * Opens the default playback device on PipeWire and reports how the opening
 * ended. Kill the PipeWire server while the opening waits, and it must end.
 *
 *   cc pipewire_gone_while_opening.c $(pkg-config --cflags --libs sdl3) -o repro
 *   export XDG_RUNTIME_DIR=$(mktemp -d)
 *   pipewire & sleep 1                 # a server of its own, no session manager
 *   SDL_AUDIO_DRIVER=pipewire ./repro &
 *   sleep 1; kill %1                    # the server goes while the device opens
 *
 * With no session manager (wireplumber) the stream never starts and the
 * device list never completes, so the opening waits on the server; killing
 * the server then makes the stream fall back to PW_STREAM_STATE_UNCONNECTED
 * and the core report -EPIPE.
 *
 * Fixed: "the opening ended: ..." within a moment of the kill, status 0.
 * Broken (3.2.10, 3.4.18): nothing; after 20 seconds the watchdog says
 * "still opening", status 1.
 */
#include <SDL3/SDL.h>
#include <stdio.h>
#include <stdlib.h>

static int SDLCALL watchdog(void *unused)
{
    (void)unused;
    SDL_Delay(20000);
    fprintf(stderr, "still opening after 20 s\n");
    _Exit(1);
}

int main(void)
{
    SDL_DetachThread(SDL_CreateThread(watchdog, "watchdog", NULL));
    const SDL_AudioSpec spec = { SDL_AUDIO_S16, 2, 44100 };
    SDL_AudioStream *stream = NULL;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO)) {
        stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, NULL, NULL);
    }
    printf("the opening ended: %s\n", stream ? "a stream" : SDL_GetError());
    SDL_DestroyAudioStream(stream);
    SDL_Quit();
    return 0;
}
