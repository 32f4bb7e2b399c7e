// SPDX-License-Identifier: MIT
// Sound cues through SDL's own audio. A start returns at once, one cue plays
// at a time and a new one cuts off the old, and a file that cannot be played
// is silence without a word. Each file is decoded once, as the first device
// opens; a lost device is opened again.
#include <SDL3/SDL.h>
#include <string>
#include <vector>

#include "audio/cue_decoder.h"
#include "audio/sdl_sound.h"
#include "audio/sound_backend.h"
#include "audio/sound_files.h"

namespace {

// A device that opens or closes at all does so in milliseconds; a hung one
// never does.
constexpr Uint64 kShutdownWaitMs = 250;
// Between tries at a new device once the old one is lost: a restarting
// sound server is back within a second or two, and a try costs a server
// connection.
constexpr Sint32 kReopenIntervalMs = 1000;
// A working device takes some of a cue within a few hundredths of a second;
// one that has taken nothing of it for this long is gone.
constexpr Uint64 kStalledDeviceMs = 1000;
// SDL's back-ends for sound servers, whose device may fail to open only
// because its server went away in the middle.
constexpr const char* kSoundServerDrivers[] = {"pipewire", "pulseaudio"};

struct DecodedCue {
    std::string name;
    std::vector<std::uint8_t> samples;  // in kPlaybackSpec; empty when unplayable
};

// One run's sound device, shared by the sound thread and the game's thread.
//
// Opening a device can hang: a sound server that accepts and never answers
// keeps SDL_InitSubSystem waiting for half a minute, a disk device writing to
// an unread FIFO for ever. Closing one can hang as well: a frozen server
// keeps SDL_CloseAudioDevice waiting for its device thread. So the cues are
// decoded and the device opened, reopened and closed on a thread of SDL's own
// (the sound thread), never on the frame loop's unless no thread can be made.
// SDL asks only video (and its events) to live on the main thread; audio may
// be initialised and its streams opened on any thread, and every audio stream
// call takes the stream's own lock, so the frame loop may queue and clear a
// stream that the sound thread made.
//
// The stream is published in `stream` under `streamLock`, which either side
// holds only for a pointer swap or one queue call, so the frame loop never
// waits on the sound thread's slow work; until a stream is published every
// cue is silence, as without a device. A lost device raises `lost` and wakes
// the sound thread, which then lets the old device go and tries a new one
// every kReopenIntervalMs. PulseAudio's back-end tells a dead server as a
// removed device, seen through an event watch; PipeWire's tells nothing and
// its stream simply stops, which the next cue finds out: the one before it is
// still queued whole. A server that dies while its device opens makes the
// opening fail, which is a loss as well (in the SDL we build: SDL 3.2.10
// itself waits there for ever, and the thread is left at shutdown as any
// stuck opening is).
//
// The sound thread's very last step sets `done`: shutdown waits for it a
// bounded time, and if it never comes the thread is still inside SDL's audio
// calls, SDL_Quit must not run under it, and the job is kept for ever, so the
// thread never touches freed memory.
struct SoundJob {
    std::vector<DecodedCue> cues;  // written before the first stream is published
    SDL_Mutex* streamLock = nullptr;
    SDL_AudioStream* stream = nullptr;
    int lastCueBytes = 0;  // what the frame loop last queued on `stream`, and when
    Uint64 lastCueTicks = 0;
    SDL_Semaphore* wake = nullptr;  // a lost device, or shutdown
    SDL_AtomicInt lost{};
    SDL_AtomicInt closing{};
    SDL_AtomicInt firstOpeningDone{};
    SDL_AtomicInt devicesOpened{};
    SDL_AtomicInt done{};
    SoundJob* nextAbandoned = nullptr;
};

// The sound thread and its job, one per run, reached only from the game's own
// thread. Plain pointers, so nothing is torn down at exit under a thread that
// is still running; jobs left to a stuck thread stay listed, never freed.
struct SoundOpener {
    SDL_Thread* thread = nullptr;
    SoundJob* job = nullptr;
    SoundJob* abandoned = nullptr;
};

SoundOpener& soundOpener() {
    static SoundOpener opener;
    return opener;
}

std::vector<std::uint8_t> decodeCue(const char* name) {
    const FoundCue found = findCue(name);
    return decodeCueBytes(found.bytes.data(), found.bytes.size());
}

void markLost(SoundJob& job) {
    SDL_SetAtomicInt(&job.lost, 1);
    SDL_SignalSemaphore(job.wake);
}

bool SDLCALL noticeRemovedDevice(void* data, SDL_Event* event) {
    if (event->type == SDL_EVENT_AUDIO_DEVICE_REMOVED && !event->adevice.recording) {
        markLost(*static_cast<SoundJob*>(data));
    }
    return true;
}

void publishStream(SoundJob& job, SDL_AudioStream* stream) {
    SDL_LockMutex(job.streamLock);
    job.stream = stream;
    job.lastCueBytes = 0;
    SDL_UnlockMutex(job.streamLock);
}

bool onSoundServer() {
    const char* driver = SDL_GetCurrentAudioDriver();
    for (const char* server : kSoundServerDrivers) {
        if (driver != nullptr && SDL_strcmp(driver, server) == 0) {
            return true;
        }
    }
    return false;
}

// Apart from video, so that a machine without sound still gets a game. A
// server that was reached but gave no device may have died in the middle
// (or still be on its way up): lost, and tried again. Any other device that
// does not open (ALSA without a card, say) stays so, and its complaints are
// heard once.
bool openDevice(SoundJob& job) {
    SDL_SetAtomicInt(&job.lost, 0);
    if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
        return false;
    }
    SDL_AudioStream* stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK,
                                                        &kPlaybackSpec, nullptr, nullptr);
    if (stream == nullptr) {
        if (onSoundServer()) {
            markLost(job);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_AddEventWatch(noticeRemovedDevice, &job);
    SDL_ResumeAudioStreamDevice(stream);
    publishStream(job, stream);
    SDL_AddAtomicInt(&job.devicesOpened, 1);
    return true;
}

// The whole audio subsystem goes: SDL's sound server back-ends do not
// reconnect, so a new device needs a fresh start of it.
void closeDevice(SoundJob& job) {
    SDL_AudioStream* stream = job.stream;  // written only by this thread
    if (stream == nullptr) {
        return;
    }
    publishStream(job, nullptr);
    SDL_RemoveEventWatch(noticeRemovedDevice, &job);
    SDL_DestroyAudioStream(stream);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool closing(SoundJob& job) {
    return SDL_GetAtomicInt(&job.closing) != 0;
}

// After a loss: the old device let go, then a try every kReopenIntervalMs
// until one opens or shutdown comes.
void reopenDevice(SoundJob& job) {
    closeDevice(job);
    while (!closing(job)) {
        // Only shutdown cuts the pause short; a late word of the old
        // device's loss does not.
        const Uint64 next = SDL_GetTicks() + kReopenIntervalMs;
        for (Uint64 now = SDL_GetTicks(); now < next && !closing(job); now = SDL_GetTicks()) {
            SDL_WaitSemaphoreTimeout(job.wake, static_cast<Sint32>(next - now));
        }
        if (!closing(job) && openDevice(job)) {
            return;
        }
    }
}

void startDevice(SoundJob& job) {
    job.cues.push_back({kBounceFile, decodeCue(kBounceFile)});
    job.cues.push_back({kHitFile, decodeCue(kHitFile)});
    openDevice(job);
    SDL_SetAtomicInt(&job.firstOpeningDone, 1);
}

int SDLCALL runSoundThread(void* data) {
    SoundJob& job = *static_cast<SoundJob*>(data);
    startDevice(job);
    // A machine with no device at all is not asked again.
    while ((job.stream != nullptr || SDL_GetAtomicInt(&job.lost) != 0) && !closing(job)) {
        SDL_WaitSemaphore(job.wake);
        if (!closing(job) && SDL_GetAtomicInt(&job.lost) != 0) {
            reopenDevice(job);
        }
    }
    closeDevice(job);
    SDL_SetAtomicInt(&job.done, 1);
    return 0;
}

void destroyJob(SoundJob* job) {
    SDL_DestroySemaphore(job->wake);
    SDL_DestroyMutex(job->streamLock);
    delete job;
}

}  // namespace

void startOpeningSoundDevice() {
    SoundOpener& opener = soundOpener();
    if (opener.job != nullptr) {
        return;
    }
    auto* job = new SoundJob;
    job->streamLock = SDL_CreateMutex();
    job->wake = SDL_CreateSemaphore(0);
    if (job->wake != nullptr) {
        opener.thread = SDL_CreateThread(runSoundThread, "quarmel-sound", job);
    }
    if (opener.thread == nullptr) {
        // An SDL without threads (a browser's): opened here instead, where
        // opening does not block, and never again; better than never a sound.
        startDevice(*job);
    }
    opener.job = job;
}

bool soundOpenerFinished() {
    SoundJob* job = soundOpener().job;
    return job == nullptr || SDL_GetAtomicInt(&job->firstOpeningDone) != 0;
}

int soundDevicesOpened() {
    SoundJob* job = soundOpener().job;
    return job == nullptr ? 0 : SDL_GetAtomicInt(&job->devicesOpened);
}

bool closeSoundDeviceLetsSdlQuit() {
    SoundOpener& opener = soundOpener();
    SoundJob* job = opener.job;
    if (job == nullptr) {
        return true;
    }
    SDL_SetAtomicInt(&job->closing, 1);
    if (opener.thread == nullptr) {
        closeDevice(*job);
        destroyJob(job);
        opener.job = nullptr;
        return true;
    }
    SDL_SignalSemaphore(job->wake);
    const Uint64 deadline = SDL_GetTicks() + kShutdownWaitMs;
    while (SDL_GetAtomicInt(&job->done) == 0 && SDL_GetTicks() < deadline) {
        SDL_Delay(1);
    }
    if (SDL_GetAtomicInt(&job->done) == 0) {
        // Still inside SDL's audio calls (a start or a close that hangs):
        // left to the process's end.
        SDL_DetachThread(opener.thread);
        job->nextAbandoned = opener.abandoned;
        opener.abandoned = job;
        opener.thread = nullptr;
        opener.job = nullptr;
        return false;
    }
    SDL_WaitThread(opener.thread, nullptr);
    destroyJob(job);
    opener.thread = nullptr;
    opener.job = nullptr;
    return true;
}

void playCue(CueName name) {
    SoundJob* job = soundOpener().job;
    if (job == nullptr) {
        return;
    }
    SDL_LockMutex(job->streamLock);
    if (job->stream != nullptr) {
        const Uint64 now = SDL_GetTicks();
        if (job->lastCueBytes > 0 && now - job->lastCueTicks >= kStalledDeviceMs &&
            SDL_GetAudioStreamQueued(job->stream) == job->lastCueBytes) {
            markLost(*job);
        }
        SDL_ClearAudioStream(job->stream);
        job->lastCueBytes = 0;
        for (const DecodedCue& cue : job->cues) {
            if (cue.name == name && !cue.samples.empty()) {
                job->lastCueBytes = static_cast<int>(cue.samples.size());
                job->lastCueTicks = now;
                SDL_PutAudioStreamData(job->stream, cue.samples.data(), job->lastCueBytes);
                break;
            }
        }
    }
    SDL_UnlockMutex(job->streamLock);
}

void stopSounds() {
    SoundJob* job = soundOpener().job;
    if (job == nullptr) {
        return;
    }
    SDL_LockMutex(job->streamLock);
    if (job->stream != nullptr) {
        SDL_ClearAudioStream(job->stream);
    }
    SDL_UnlockMutex(job->streamLock);
}
