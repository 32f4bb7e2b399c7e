// SPDX-License-Identifier: MIT
// Sound cues through SDL's own audio. A start returns at once, one cue plays
// at a time and a new one cuts off the old, and a file that cannot be played
// is silence without a word. Each file is decoded once, as the first device
// opens; a lost device is opened again.
#include <SDL3/SDL.h>
#include <span>
#include <string>
#include <vector>

#include "audio/audio_state_guard.h"
#include "audio/cue_decoder.h"
#include "audio/descriptor_room.h"
#include "audio/reopen_pause.h"
#include "audio/sdl_sound.h"
#include "audio/sound_backend.h"
#include "audio/sound_files.h"

namespace {

// A device that opens or closes at all does so in milliseconds; a hung one
// never does.
constexpr Uint64 kShutdownWaitMs = 250;
// A working device takes some of a cue within a few hundredths of a second;
// one that has taken nothing of the cues queued for this long is gone.
constexpr Uint64 kStalledDeviceMs = 1000;
// A stream that has not yet begun to play is no lost device: PulseAudio may
// start a new stream on an idle sink only some two seconds after its
// opening, holding the cues queued before then. Only one that stays so
// this long is given up.
constexpr Uint64 kNotYetPlayingMs = 5000;
// A device that has asked for sound this often plays, if only silence;
// PulseAudio asks only for a new stream's first fill before it starts.
constexpr int kPlayingAsks = 8;
// How often the sound thread looks at a playing device: for that, and for
// a removal SDL told.
constexpr Sint32 kLookMs = 250;
// Device removals told between two looks of the sound thread; more than
// that, and one of them is taken for ours.
constexpr int kRemovalsKept = 16;
// What a device's opening may need of new descriptors, with room to spare:
// SDL's PipeWire back-end, denied one midway, waits for ever on a stream
// that can never start (even once descriptors are free again).
constexpr int kDescriptorsForATry = 64;
// SDL's back-ends for sound servers, whose device may fail to open only
// because its server went away in the middle.
constexpr const char* kSoundServerDrivers[] = {"pipewire", "pulseaudio"};
// SDL's back-ends that tell a lost server as a removed device. On these a
// device that takes nothing is only a server kept from running a while (a
// crowded machine keeps one so for a second and more), and is waited for.
constexpr const char* kDriversTellingALoss[] = {"pulseaudio"};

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
// stream that the sound thread made. Our SDL's event pump leaves the audio
// state alone while another thread starts or stops it (SDL 3.2.10 itself
// reads it unguarded, which corrupts the heap), and never waits for that;
// on any other SDL the frame loop does so itself (audio_state_guard.h).
//
// The stream is published in `stream` under `streamLock`, which either side
// holds only for a pointer swap or one queue call, so the frame loop never
// waits on the sound thread's slow work; until a stream is published every
// cue is silence, as without a device. The sound thread looks at a playing
// device every kLookMs and lets it go as lost when SDL has told it
// removed or, on a back-end that tells no loss, when it has taken nothing of
// the cues queued on it for kStalledDeviceMs (kNotYetPlayingMs until it has
// taken some of a cue or asked for sound kPlayingAsks times), however often
// new ones came meanwhile: PulseAudio's back-end tells a dead server as a
// removed device, PipeWire's tells nothing and its stream simply stops. A
// device that only stalls with nothing to play is left alone. A server that
// dies while its device opens makes the opening fail, which is a loss as well
// (in the SDL we build: SDL 3.2.10 itself waits there for ever, and the
// thread is left at shutdown as any stuck opening is).
//
// A lost device is tried again on the same driver alone, after a pause that
// doubles from kFirstReopenPauseMs to kLongestReopenPauseMs while the tries
// fail (a process with fewer than kDescriptorsForATry descriptors left below
// its limit makes no try, which counts as a failed one); a driver that needs
// no server gets one try, a sound server's as many as it takes. SDL's own
// choice of driver is made only for the first opening: with the server gone
// it would go on to ALSA, which, without a card, complains on every try.
//
// The sound thread's very last step sets `done`: shutdown waits for it a
// bounded time, and if it never comes the thread is still inside SDL's audio
// calls, SDL_Quit must not run under it, and the job is kept for ever, so the
// thread never touches freed memory.
struct SoundJob {
    std::vector<DecodedCue> cues;  // written before the first stream is published
    SDL_Mutex* streamLock = nullptr;
    // Under streamLock: the stream, what the frame loop last queued on it,
    // and since when the device has taken nothing of what it queued.
    SDL_AudioStream* stream = nullptr;
    int lastCueBytes = 0;
    Uint64 unplayedSince = 0;
    // Under streamLock too: the device has taken some of a cue.
    bool playing = false;
    // Counted by SDL's device thread: its asks for sound, up to kPlayingAsks.
    SDL_AtomicInt asks{};
    // Under streamLock too: devices SDL told removed since the last look.
    SDL_AudioDeviceID removed[kRemovalsKept] = {};
    int removedCount = 0;
    bool removedOverflow = false;
    // The sound thread's own: the stream's device and driver, and the driver
    // to try again after a loss (empty: none).
    SDL_AudioDeviceID device = 0;
    std::string driver;
    std::string retryDriver;
    SDL_Semaphore* wake = nullptr;  // shutdown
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

bool closing(SoundJob& job) {
    return SDL_GetAtomicInt(&job.closing) != 0;
}

// On the thread that pumps SDL's events: only noted here, as asking SDL
// about the device would take locks that a device's own thread may hold.
// The sound thread's next look asks: SDL tells a removal a moment before it
// lets go of a device that nothing holds, and a look at once could find
// any removed device still there.
bool SDLCALL noticeRemovedDevice(void* data, SDL_Event* event) {
    if (event->type == SDL_EVENT_AUDIO_DEVICE_REMOVED && !event->adevice.recording) {
        SoundJob& job = *static_cast<SoundJob*>(data);
        SDL_LockMutex(job.streamLock);
        if (job.removedCount < kRemovalsKept) {
            job.removed[job.removedCount++] = event->adevice.which;
        } else {
            job.removedOverflow = true;
        }
        SDL_UnlockMutex(job.streamLock);
    }
    return true;
}

// Our stream's device is a logical one on the default device, and SDL names
// it in a removal only when it sat on some other device. Mostly SDL names
// the physical device under it, which it keeps past its removal for the
// stream that is still on it (or for being the default), while any other
// device it lets go at once: a removed device that SDL still knows, by the
// name of ours, is ours.
bool isOurDevice(SDL_AudioDeviceID removed, SDL_AudioDeviceID ours) {
    if (removed == ours) {
        return true;
    }
    const char* removedName = SDL_GetAudioDeviceName(removed);
    const char* ourName = SDL_GetAudioDeviceName(ours);
    return removedName != nullptr && ourName != nullptr && SDL_strcmp(removedName, ourName) == 0;
}

bool ourDeviceRemoved(SoundJob& job) {
    SDL_AudioDeviceID removed[kRemovalsKept];
    SDL_LockMutex(job.streamLock);
    const int count = job.removedCount;
    const bool overflow = job.removedOverflow;
    SDL_memcpy(removed, job.removed, sizeof(removed));
    job.removedCount = 0;
    job.removedOverflow = false;
    SDL_UnlockMutex(job.streamLock);
    if (overflow) {
        return true;
    }
    for (int i = 0; i < count; ++i) {
        if (isOurDevice(removed[i], job.device)) {
            return true;
        }
    }
    return false;
}

// Under streamLock. Whether the cue last queued is still all there; a cue
// of which anything went shows the device playing.
bool lastCueUntouched(SoundJob& job) {
    if (job.stream == nullptr || job.lastCueBytes <= 0) {
        return false;
    }
    const bool untouched = SDL_GetAudioStreamQueued(job.stream) == job.lastCueBytes;
    job.playing = job.playing || !untouched;
    return untouched;
}

// On SDL's device thread, under the stream's own lock: only noted.
void SDLCALL noticeDeviceAsking(void* data, SDL_AudioStream*, int, int) {
    SoundJob& job = *static_cast<SoundJob*>(data);
    if (SDL_GetAtomicInt(&job.asks) < kPlayingAsks) {
        SDL_AddAtomicInt(&job.asks, 1);
    }
}

bool cueLeftUnplayed(SoundJob& job) {
    SDL_LockMutex(job.streamLock);
    const bool untouched = lastCueUntouched(job);
    const bool playing = job.playing || SDL_GetAtomicInt(&job.asks) >= kPlayingAsks;
    const Uint64 stalledMs = playing ? kStalledDeviceMs : kNotYetPlayingMs;
    const bool unplayed = untouched && SDL_GetTicks() - job.unplayedSince >= stalledMs;
    SDL_UnlockMutex(job.streamLock);
    return unplayed;
}

void publishStream(SoundJob& job, SDL_AudioStream* stream) {
    SDL_LockMutex(job.streamLock);
    job.stream = stream;
    job.lastCueBytes = 0;
    job.playing = false;
    SDL_UnlockMutex(job.streamLock);
}

bool isOneOf(const std::string& driver, std::span<const char* const> drivers) {
    for (const char* named : drivers) {
        if (driver == named) {
            return true;
        }
    }
    return false;
}

bool needsServer(const std::string& driver) {
    return isOneOf(driver, kSoundServerDrivers);
}

// SDL's audio on the one driver given, or on SDL's own choice when none is.
// A driver the player named (SDL_AUDIO_DRIVER) is the player's choice, and
// stands. The hint is SDL's only way to name one.
bool startAudio(const std::string& driver) {
    const char* named = SDL_GetHint(SDL_HINT_AUDIO_DRIVER);
    if (driver.empty() || (named != nullptr && *named != '\0')) {
        return startSdlAudio();
    }
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    const bool started = startSdlAudio();
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
    return started;
}

// Apart from video, so that a machine without sound still gets a game. A
// server that was reached but gave no device may have died in the middle
// (or still be on its way up): tried again. Any other device that does not
// open (ALSA without a card, say) stays so, and its complaints are heard
// once.
bool openDevice(SoundJob& job, const std::string& driver) {
    if (!startAudio(driver)) {
        return false;
    }
    const char* current = SDL_GetCurrentAudioDriver();
    job.driver = current != nullptr ? current : "";
    SDL_AudioStream* stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK,
                                                        &kPlaybackSpec, nullptr, nullptr);
    if (stream == nullptr) {
        stopSdlAudio();
        return false;
    }
    job.device = SDL_GetAudioStreamDevice(stream);
    // Before the device runs: it is paused until resumed below.
    SDL_SetAtomicInt(&job.asks, 0);
    SDL_SetAudioStreamGetCallback(stream, noticeDeviceAsking, &job);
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
    // Once it returns, the watch runs no more.
    SDL_RemoveEventWatch(noticeRemovedDevice, &job);
    job.removedCount = 0;
    job.removedOverflow = false;
    SDL_DestroyAudioStream(stream);
    stopSdlAudio();
    job.device = 0;
}

// Only shutdown cuts the pause short; a late word of the old device's loss
// does not.
void pauseBeforeATry(SoundJob& job, Uint32 pauseMs) {
    const Uint64 next = SDL_GetTicks() + pauseMs;
    for (Uint64 now = SDL_GetTicks(); now < next && !closing(job); now = SDL_GetTicks()) {
        SDL_WaitSemaphoreTimeout(job.wake, static_cast<Sint32>(next - now));
    }
}

void startDevice(SoundJob& job) {
    job.cues.push_back({kBounceFile, decodeCue(kBounceFile)});
    job.cues.push_back({kHitFile, decodeCue(kHitFile)});
    if (!openDevice(job, "") && needsServer(job.driver)) {
        job.retryDriver = job.driver;
    }
    SDL_SetAtomicInt(&job.firstOpeningDone, 1);
}

int SDLCALL runSoundThread(void* data) {
    SoundJob& job = *static_cast<SoundJob*>(data);
    startDevice(job);
    Uint32 pauseMs = kFirstReopenPauseMs;
    while (!closing(job)) {
        if (job.stream != nullptr) {
            SDL_WaitSemaphoreTimeout(job.wake, kLookMs);
            const bool stallIsLoss = !isOneOf(job.driver, kDriversTellingALoss);
            if (!closing(job) &&
                (ourDeviceRemoved(job) || (stallIsLoss && cueLeftUnplayed(job)))) {
                job.retryDriver = job.driver;
                closeDevice(job);
                pauseMs = kFirstReopenPauseMs;
            }
            continue;
        }
        // A machine with no device at all is not asked again, nor a driver
        // that needs no server more than once.
        if (job.retryDriver.empty()) {
            break;
        }
        const std::string driver = job.retryDriver;
        if (!needsServer(driver)) {
            job.retryDriver.clear();
        }
        pauseBeforeATry(job, pauseMs);
        // Too few descriptors left is a failed try, without the try.
        if (!closing(job) &&
            !(descriptorsToSpare(kDescriptorsForATry) && openDevice(job, driver))) {
            pauseMs = nextReopenPauseMs(pauseMs);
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
        // Nothing taken of the cue before: the device's wait goes on from
        // then, a new cue does not start it again.
        if (!lastCueUntouched(*job)) {
            job->unplayedSince = SDL_GetTicks();
        }
        // The cut and the new cue in one step: a device that asks between
        // the two would play a period of silence after the cut.
        SDL_LockAudioStream(job->stream);
        SDL_ClearAudioStream(job->stream);
        job->lastCueBytes = 0;
        for (const DecodedCue& cue : job->cues) {
            if (cue.name == name && !cue.samples.empty()) {
                job->lastCueBytes = static_cast<int>(cue.samples.size());
                SDL_PutAudioStreamData(job->stream, cue.samples.data(), job->lastCueBytes);
                break;
            }
        }
        SDL_UnlockAudioStream(job->stream);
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
    job->lastCueBytes = 0;
    SDL_UnlockMutex(job->streamLock);
}
