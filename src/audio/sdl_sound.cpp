// SPDX-License-Identifier: MIT
// Sound cues through SDL's own audio, for every platform but Windows.
//
// It behaves like the Windows sound player it stands in for: a start returns
// at once, one cue plays at a time and a new one cuts off the old, and a file
// that cannot be played is silence without a word. Each file is decoded once
// per run, so a start costs a queue copy and never touches the disk.
//
// Opening a device can hang: a sound server that accepts and never answers
// keeps SDL_InitSubSystem waiting for half a minute, a disk device writing to
// an unread FIFO for ever. So the device is opened, and the cues decoded, on
// a thread of SDL's own (the opener), never on the frame loop's unless no
// thread can be made. SDL asks only video (and its events) to live on the
// main thread; audio may be initialised and its streams opened on any
// thread, and every audio stream call takes the stream's own lock, so the
// frame loop may queue and clear a stream that the opener made. The opener
// builds the whole player privately
// and publishes it with one atomic pointer store as its last step but one;
// until then every cue is silence, as without a device. Its very last step
// is an atomic "done" flag: shutdown waits for it a bounded time, and if it
// never comes the opener is still inside SDL's audio start and SDL_Quit must
// not run under it, so the caller leaves without it.
#include <SDL3/SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "audio/cue_decoder.h"
#include "audio/cues.h"
#include "audio/sound_files.h"

namespace {

// A device that opens at all opens in milliseconds; a hung one never does.
constexpr Uint64 kShutdownWaitMs = 250;

struct DecodedCue {
    std::string path;
    std::vector<std::uint8_t> samples;  // in kPlaybackSpec; empty when unplayable
};

// Made by the opener; the frame loop only reads it once it is published.
struct ReadyPlayer {
    SDL_AudioStream* stream = nullptr;
    std::vector<DecodedCue> cues;
};

// One opening: shared by the opener and the game's thread through atomics
// only. A hung opener keeps its job for ever, so it never writes to freed
// memory.
struct OpenerJob {
    SDL_AtomicInt done{};
    void* ready = nullptr;  // ReadyPlayer*, through SDL's atomic pointer calls
};

// Like the platform player it replaces, the player is one per process; this
// is its state, reached only from the game's own thread. Plain pointers, so
// nothing is torn down at exit under an opener that is still running.
struct SoundPlayer {
    SDL_Thread* opener = nullptr;
    OpenerJob* job = nullptr;
};

SoundPlayer& soundPlayer() {
    static SoundPlayer player;
    return player;
}

bool presentAt(const SoundFileName& file) {
    SDL_PathInfo info;
    return SDL_GetPathInfo(file.c_str(), &info) && info.type != SDL_PATHTYPE_DIRECTORY;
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
    const SoundFileName found = findSoundFile(name, presentAt);
    if (found.empty()) {
        return {};
    }
    const std::vector<std::uint8_t> bytes = readCueFile(found.c_str());
    return decodeCueBytes(bytes.data(), bytes.size());
}

int SDLCALL runOpener(void* data) {
    OpenerJob* job = static_cast<OpenerJob*>(data);
    auto* player = new ReadyPlayer;
    player->cues.push_back({kBounceFile, decodeCue(kBounceFile)});
    player->cues.push_back({kHitFile, decodeCue(kHitFile)});
    // Apart from video, so that a machine without sound still gets a game.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO)) {
        player->stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK,
                                                   &kPlaybackSpec, nullptr, nullptr);
        if (player->stream == nullptr) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        } else {
            SDL_ResumeAudioStreamDevice(player->stream);
        }
    }
    if (player->stream != nullptr) {
        SDL_SetAtomicPointer(&job->ready, player);
    } else {
        delete player;
    }
    SDL_SetAtomicInt(&job->done, 1);
    return 0;
}

ReadyPlayer* readyPlayer() {
    OpenerJob* job = soundPlayer().job;
    return job == nullptr ? nullptr : static_cast<ReadyPlayer*>(SDL_GetAtomicPointer(&job->ready));
}

bool openerDone(OpenerJob& job) {
    return SDL_GetAtomicInt(&job.done) != 0;
}

}  // namespace

bool soundFilePresent(SoundPath path) {
    return !findSoundFile(path, presentAt).empty();
}

void startSoundPlayer() {
    SoundPlayer& player = soundPlayer();
    if (player.job != nullptr) {
        return;
    }
    auto* job = new OpenerJob;
    player.opener = SDL_CreateThread(runOpener, "quarmel-sound", job);
    if (player.opener == nullptr) {
        // An SDL without threads (a browser's): opened here instead, where
        // opening does not block; better than never a sound.
        runOpener(job);
    }
    player.job = job;
}

void openSoundPlayer() {
    startSoundPlayer();
    const SoundPlayer& player = soundPlayer();
    while (player.job != nullptr && !openerDone(*player.job)) {
        SDL_Delay(1);
    }
}

bool closeSoundPlayer() {
    SoundPlayer& player = soundPlayer();
    OpenerJob* job = player.job;
    if (job == nullptr) {
        return true;
    }
    const Uint64 deadline = SDL_GetTicks() + kShutdownWaitMs;
    while (!openerDone(*job) && SDL_GetTicks() < deadline) {
        SDL_Delay(1);
    }
    if (!openerDone(*job)) {
        // Still inside SDL's audio start: left to the process's end.
        SDL_DetachThread(player.opener);
        player = {};
        return false;
    }
    SDL_WaitThread(player.opener, nullptr);
    auto* ready = static_cast<ReadyPlayer*>(SDL_GetAtomicPointer(&job->ready));
    if (ready != nullptr) {
        SDL_DestroyAudioStream(ready->stream);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        delete ready;
    }
    delete job;
    player = {};
    return true;
}

void playCue(SoundPath path) {
    ReadyPlayer* player = readyPlayer();
    if (player == nullptr) {
        return;
    }
    SDL_ClearAudioStream(player->stream);
    for (const DecodedCue& cue : player->cues) {
        if (cue.path == path && !cue.samples.empty()) {
            SDL_PutAudioStreamData(player->stream, cue.samples.data(),
                                   static_cast<int>(cue.samples.size()));
            return;
        }
    }
}

void stopSounds() {
    ReadyPlayer* player = readyPlayer();
    if (player != nullptr) {
        SDL_ClearAudioStream(player->stream);
    }
}
