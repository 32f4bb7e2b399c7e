/* SPDX-License-Identifier: Zlib
 *
 * Plays silence on PulseAudio, keeping the stream fed, until the device is
 * lost, then closes it. Kill the PulseAudio server while it plays: the
 * device must be reported lost and closing it must return.
 *
 *   cc pulseaudio_gone_while_playing.c $(pkg-config --cflags --libs sdl3) -o repro
 *   pulseaudio --daemonize=no --exit-idle-time=-1 -n \
 *       --load=module-null-sink --load=module-native-protocol-unix &
 *   sleep 1; SDL_AUDIO_DRIVER=pulseaudio ./repro &
 *   sleep 2; kill -9 %1
 *
 * The playback thread of 3.2.10 checks the connection only after a wake-up
 * in PULSEAUDIO_WaitDevice. When the server dies while that thread is busy
 * mixing or writing, the one signal of the failed context comes while nobody
 * waits; the thread then waits for room in the stream for ever, and
 * SDL_DestroyAudioStream (which joins it) never returns. It is a race:
 * run it a few times, killing the server at other moments.
 *
 * Fixed: each try ends with "lost and closed", status 0.
 * Broken: a try hangs; after 15 seconds the watchdog says so, status 1.
 */
#include <SDL3/SDL.h>
#include <stdio.h>
#include <stdlib.h>

static SDL_AtomicInt closing;

static int SDLCALL watchdog(void *unused)
{
    (void)unused;
    for (;;) {
        SDL_Delay(15000);
        if (SDL_GetAtomicInt(&closing)) {
            fprintf(stderr, "closing the lost device hangs\n");
            _Exit(1);
        }
    }
}

int main(void)
{
    static Sint16 silence[4410 * 2];
    const SDL_AudioSpec spec = { SDL_AUDIO_S16, 2, 44100 };
    SDL_DetachThread(SDL_CreateThread(watchdog, "watchdog", NULL));
    if (!SDL_Init(SDL_INIT_AUDIO)) {
        fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_AudioStream *stream =
        SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, NULL, NULL);
    if (!stream) {
        fprintf(stderr, "no device: %s\n", SDL_GetError());
        return 1;
    }
    SDL_ResumeAudioStreamDevice(stream);
    bool lost = false;
    while (!lost) {
        if (SDL_GetAudioStreamQueued(stream) < (int)sizeof(silence)) {
            SDL_PutAudioStreamData(stream, silence, sizeof(silence));
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            lost = lost || event.type == SDL_EVENT_AUDIO_DEVICE_REMOVED;
        }
        SDL_Delay(5);
    }
    SDL_SetAtomicInt(&closing, 1);
    SDL_DestroyAudioStream(stream);
    printf("lost and closed\n");
    SDL_Quit();
    return 0;
}
