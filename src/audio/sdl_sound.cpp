// SPDX-License-Identifier: MIT
// Sound cues through SDL's own audio. A start returns at once, one cue plays
// at a time and a new one cuts off the old, and a file that cannot be played
// is silence without a word. Each file is decoded once, as the device opens.
#include <SDL3/SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "audio/cue_decoder.h"
#include "audio/sdl_sound.h"
#include "audio/sound_backend.h"
#include "audio/sound_files.h"

namespace {

// A device that opens at all opens in milliseconds; a hung one never does.
constexpr Uint64 kShutdownWaitMs = 250;

struct DecodedCue {
    std::string name;
    std::vector<std::uint8_t> samples;  // in kPlaybackSpec; empty when unplayable
};

// Made by the opener; the frame loop only reads it once it is published.
struct OpenedDevice {
    SDL_AudioStream* stream = nullptr;
    std::vector<DecodedCue> cues;
};

// One opening, shared by the opener and the game's thread through atomics
// only.
//
// Opening a device can hang: a sound server that accepts and never answers
// keeps SDL_InitSubSystem waiting for half a minute, a disk device writing to
// an unread FIFO for ever. So the cues are decoded and the device opened on
// a thread of SDL's own (the opener), never on the frame loop's unless no
// thread can be made. SDL asks only video (and its events) to live on the
// main thread; audio may be initialised and its streams opened on any
// thread, and every audio stream call takes the stream's own lock, so the
// frame loop may queue and clear a stream that the opener made.
//
// The opener builds the OpenedDevice privately and publishes it in `opened`
// with one atomic pointer store, its last step but one; until then every cue
// is silence, as without a device. Its very last step sets `done`: shutdown
// waits for it a bounded time, and if it never comes the opener is still
// inside SDL's audio start, SDL_Quit must not run under it, and the job is
// kept for ever, so the opener never writes to freed memory.
struct OpenerJob {
    SDL_AtomicInt done{};
    void* opened = nullptr;  // OpenedDevice*, through SDL's atomic pointer calls
};

// The opener thread and its job, one per process, reached only from the
// game's own thread. Plain pointers, so nothing is torn down at exit under an
// opener that is still running.
struct SoundOpener {
    SDL_Thread* thread = nullptr;
    OpenerJob* job = nullptr;
};

SoundOpener& soundOpener() {
    static SoundOpener opener;
    return opener;
}

// The file's bytes, or nothing: opened once and without blocking (a FIFO or
// a device then cannot hold us up), checked on the opened descriptor, so a
// swap of the path between the check and the read changes nothing.
std::vector<std::uint8_t> readCueFile(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::vector<std::uint8_t> bytes;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
        static_cast<std::uint64_t>(info.st_size) <= kMaxCueFileBytes) {
        // One byte more than the cap: a file that grew since fstat is refused.
        bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                got = bytes.size();  // an error: refused below
                break;
            }
        }
        bytes.resize(got > kMaxCueFileBytes || got > static_cast<std::size_t>(info.st_size) ? 0
                                                                                            : got);
    }
    close(fd);
    return bytes;
}

std::vector<std::uint8_t> decodeCue(const char* name) {
    const CuePath found = findCuePath(name);
    if (found.empty()) {
        return {};
    }
    const std::vector<std::uint8_t> bytes = readCueFile(found.c_str());
    return decodeCueBytes(bytes.data(), bytes.size());
}

int SDLCALL runOpener(void* data) {
    OpenerJob* job = static_cast<OpenerJob*>(data);
    auto* device = new OpenedDevice;
    device->cues.push_back({kBounceFile, decodeCue(kBounceFile)});
    device->cues.push_back({kHitFile, decodeCue(kHitFile)});
    // Apart from video, so that a machine without sound still gets a game.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO)) {
        device->stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK,
                                                   &kPlaybackSpec, nullptr, nullptr);
        if (device->stream == nullptr) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        } else {
            SDL_ResumeAudioStreamDevice(device->stream);
        }
    }
    if (device->stream != nullptr) {
        SDL_SetAtomicPointer(&job->opened, device);
    } else {
        delete device;
    }
    SDL_SetAtomicInt(&job->done, 1);
    return 0;
}

OpenedDevice* openedDevice() {
    OpenerJob* job = soundOpener().job;
    return job == nullptr ? nullptr
                          : static_cast<OpenedDevice*>(SDL_GetAtomicPointer(&job->opened));
}

bool openerDone(OpenerJob& job) {
    return SDL_GetAtomicInt(&job.done) != 0;
}

}  // namespace

void startOpeningSoundDevice() {
    SoundOpener& opener = soundOpener();
    if (opener.job != nullptr) {
        return;
    }
    auto* job = new OpenerJob;
    opener.thread = SDL_CreateThread(runOpener, "quarmel-sound", job);
    if (opener.thread == nullptr) {
        // An SDL without threads (a browser's): opened here instead, where
        // opening does not block; better than never a sound.
        runOpener(job);
    }
    opener.job = job;
}

bool soundOpenerFinished() {
    OpenerJob* job = soundOpener().job;
    return job == nullptr || openerDone(*job);
}

bool closeSoundDeviceLetsSdlQuit() {
    SoundOpener& opener = soundOpener();
    OpenerJob* job = opener.job;
    if (job == nullptr) {
        return true;
    }
    const Uint64 deadline = SDL_GetTicks() + kShutdownWaitMs;
    while (!openerDone(*job) && SDL_GetTicks() < deadline) {
        SDL_Delay(1);
    }
    if (!openerDone(*job)) {
        // Still inside SDL's audio start: left to the process's end.
        SDL_DetachThread(opener.thread);
        opener = {};
        return false;
    }
    SDL_WaitThread(opener.thread, nullptr);
    auto* device = static_cast<OpenedDevice*>(SDL_GetAtomicPointer(&job->opened));
    if (device != nullptr) {
        SDL_DestroyAudioStream(device->stream);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        delete device;
    }
    delete job;
    opener = {};
    return true;
}

void playCue(CueName name) {
    OpenedDevice* device = openedDevice();
    if (device == nullptr) {
        return;
    }
    SDL_ClearAudioStream(device->stream);
    for (const DecodedCue& cue : device->cues) {
        if (cue.name == name && !cue.samples.empty()) {
            SDL_PutAudioStreamData(device->stream, cue.samples.data(),
                                   static_cast<int>(cue.samples.size()));
            return;
        }
    }
}

void stopSounds() {
    OpenedDevice* device = openedDevice();
    if (device != nullptr) {
        SDL_ClearAudioStream(device->stream);
    }
}
