// Sound cues through SDL's own audio, for every platform but Windows.
//
// It behaves like the Windows sound player it stands in for: a start returns
// at once, one cue plays at a time and a new one cuts off the old, and a file
// that cannot be played is silence without a word. Each file is decoded once
// per run, so a start costs a queue copy and never touches the disk.
#include <SDL3/SDL.h>

#include <string>
#include <vector>

#include "audio/cues.h"
#include "audio/sound_files.h"

namespace {

// Anything bigger or longer is not a cue: refusing it keeps a stray file from
// filling memory, and every start a quick copy.
constexpr Sint64 kMaxCueFileBytes = Sint64{8} * 1024 * 1024;
constexpr Uint32 kMaxCueSeconds = 10;
constexpr SDL_AudioSpec kPlaybackSpec{SDL_AUDIO_S16, 1, 44100};

struct DecodedCue {
    std::string path;
    std::vector<Uint8> samples;  // in kPlaybackSpec; empty when unplayable
};

// Like the platform player it replaces, the player is one per process; this
// is its state, reached only from the game's own thread.
struct SoundPlayer {
    SDL_AudioStream* stream = nullptr;
    std::vector<DecodedCue> cues;
};

SoundPlayer& soundPlayer() {
    static SoundPlayer player;
    return player;
}

bool presentAt(const SoundFileName& file) {
    SDL_PathInfo info;
    return SDL_GetPathInfo(file.c_str(), &info) && info.type != SDL_PATHTYPE_DIRECTORY;
}

std::vector<Uint8> decodeCue(const char* name) {
    const SoundFileName found = findSoundFile(name, presentAt);
    const char* path = found.c_str();
    SDL_PathInfo info;
    if (found.empty() || !SDL_GetPathInfo(path, &info) || info.type != SDL_PATHTYPE_FILE ||
        info.size > static_cast<Uint64>(kMaxCueFileBytes)) {
        return {};
    }
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path, &spec, &data, &length)) {
        return {};
    }
    const Uint32 frameBytes = static_cast<Uint32>(SDL_AUDIO_FRAMESIZE(spec));
    if (frameBytes == 0 || length / frameBytes > kMaxCueSeconds * static_cast<Uint32>(spec.freq)) {
        SDL_free(data);
        return {};
    }
    Uint8* converted = nullptr;
    int convertedLength = 0;
    std::vector<Uint8> samples;
    if (SDL_ConvertAudioSamples(&spec, data, static_cast<int>(length), &kPlaybackSpec, &converted,
                                &convertedLength)) {
        samples.assign(converted, converted + convertedLength);
    }
    SDL_free(converted);
    SDL_free(data);
    return samples;
}

const DecodedCue& cueFor(SoundPlayer& player, const char* path) {
    for (const DecodedCue& cue : player.cues) {
        if (cue.path == path) {
            return cue;
        }
    }
    player.cues.push_back({path, decodeCue(path)});
    return player.cues.back();
}

}  // namespace

bool soundFilePresent(SoundPath path) {
    return !findSoundFile(path, presentAt).empty();
}

void openSoundPlayer() {
    SoundPlayer& player = soundPlayer();
    if (player.stream != nullptr) {
        return;
    }
    // Apart from video, so that a machine without sound still gets a game.
    if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
        return;
    }
    player.stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &kPlaybackSpec,
                                              nullptr, nullptr);
    if (player.stream == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    cueFor(player, kBounceFile);
    cueFor(player, kHitFile);
    SDL_ResumeAudioStreamDevice(player.stream);
}

void closeSoundPlayer() {
    SoundPlayer& player = soundPlayer();
    if (player.stream != nullptr) {
        SDL_DestroyAudioStream(player.stream);
        player.stream = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    player.cues.clear();
}

void playCue(SoundPath path) {
    SoundPlayer& player = soundPlayer();
    if (player.stream == nullptr) {
        return;
    }
    const DecodedCue& cue = cueFor(player, path);
    SDL_ClearAudioStream(player.stream);
    if (!cue.samples.empty()) {
        SDL_PutAudioStreamData(player.stream, cue.samples.data(),
                               static_cast<int>(cue.samples.size()));
    }
}

void stopSounds() {
    SoundPlayer& player = soundPlayer();
    if (player.stream != nullptr) {
        SDL_ClearAudioStream(player.stream);
    }
}
