// SPDX-License-Identifier: MIT
// Writes the game's two sound cues as 16-bit mono WAV files:
//   make_cues <folder>   -> <folder>/bounce.wav and <folder>/Hit_01.wav
// The bounce is a bright rising blip, the hit a low falling thud with a
// little grit; both fade out fast so that cutting one off sounds clean.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct Tone {
    double seconds;
    double startHz;
    double endHz;
    double decayPerSecond;  // exponential fade
    double noise;           // share of white noise, 0..1
    double gain;
};

constexpr Tone kBounceTone{0.09, 1250.0, 1900.0, 38.0, 0.0, 0.55};
constexpr Tone kHitTone{0.30, 150.0, 55.0, 11.0, 0.25, 0.85};

std::vector<std::int16_t> synthesize(const Tone& tone) {
    const int count = static_cast<int>(tone.seconds * kSampleRate);
    std::vector<std::int16_t> samples(count);
    double phase = 0.0;
    std::uint32_t noiseState = 0x1234567u;
    double rumble = 0.0;  // low-passed noise: grit without hiss
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double progress = static_cast<double>(i) / count;
        const double hz = tone.startHz + (tone.endHz - tone.startHz) * progress;
        phase += 2.0 * kPi * hz / kSampleRate;
        noiseState = noiseState * 1664525u + 1013904223u;
        const double white = static_cast<double>(noiseState >> 8) / 8388608.0 - 1.0;
        rumble += 0.08 * (white - rumble);
        const double attack = std::fmin(1.0, t / 0.003);  // no click at the start
        const double tail = std::fmin(1.0, (count - i) / (0.004 * kSampleRate));  // nor at the end
        const double envelope = attack * tail * std::exp(-tone.decayPerSecond * t);
        const double value = tone.gain * envelope *
                             ((1.0 - tone.noise) * std::sin(phase) + tone.noise * 4.0 * rumble);
        samples[i] = static_cast<std::int16_t>(std::lround(value * 32767.0));
    }
    return samples;
}

void putU32(std::FILE* f, std::uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16),
                                static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void putU16(std::FILE* f, std::uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    putU32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    putU32(f, 16);
    putU16(f, 1);  // PCM
    putU16(f, 1);  // mono
    putU32(f, kSampleRate);
    putU32(f, kSampleRate * 2);
    putU16(f, 2);
    putU16(f, 16);
    std::fwrite("data", 1, 4, f);
    putU32(f, dataBytes);
    for (std::int16_t s : samples) {
        putU16(f, static_cast<std::uint16_t>(s));
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = writeWav(folder + "/bounce.wav", synthesize(kBounceTone)) &&
                    writeWav(folder + "/Hit_01.wav", synthesize(kHitTone));
    return ok ? 0 : 1;
}
