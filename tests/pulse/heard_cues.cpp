// SPDX-License-Identifier: MIT
#include "heard_cues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "harness.h"

namespace {

// A shorter exact run could be chance; our cues' runs are thousands long.
constexpr std::size_t kMinRun = 32;
// But a dropout can leave just a cue's last few samples, too few to be told
// from chance anywhere in any cue, yet not at the end of the cue just heard,
// after where it stopped: there as few as this are its tail.
constexpr std::size_t kMinTail = 8;

// Builds the value from the highest byte down, so the bytes 44 AC 00 00 give 0xAC44, that is
// 44100. The caller must have checked that at + size lies within bytes, and size may be at most 4.
std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        // The cast keeps a byte of 0x80 or more from being sign-extended and setting all the
        // higher bits.
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return value;
}

// Index of the first non-zero sample, or samples.size() when all are silent.
std::size_t firstSound(const std::vector<std::int16_t>& samples) {
    const auto it = std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return s; });
    return static_cast<std::size_t>(it - samples.begin());
}

// One past the last non-zero sample, so {0, 5, 7, 0} gives 3; an all-silent or empty vector gives
// 0.
std::size_t endOfSound(const std::vector<std::int16_t>& samples) {
    const auto it =
        std::find_if(samples.rbegin(), samples.rend(), [](std::int16_t s) { return s; });
    return static_cast<std::size_t>(samples.rend() - it);
}

}  // namespace

std::vector<std::int16_t> wavSamples(const std::string& path) {
    const std::string wav = readFile(path);
    std::vector<std::int16_t> samples;
    if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) {
        ADD_FAILURE() << path << " is no WAV file";
        return samples;
    }
    bool plainMono = false;
    // Walks the RIFF chunks after the 12-byte header. Chunks with other ids are stepped over, and
    // one that claims more bytes than the file holds is not read and ends the walk.
    for (std::size_t at = 12; at + 8 <= wav.size();) {
        const std::string id = wav.substr(at, 4);
        const std::size_t size = littleEndian(wav, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= wav.size()) {
            plainMono = littleEndian(wav, body, 2) == 1 && littleEndian(wav, body + 2, 2) == 1 &&
                        littleEndian(wav, body + 4, 4) == 44100 &&
                        littleEndian(wav, body + 14, 2) == 16;
        } else if (id == "data" && body + size <= wav.size()) {
            // A data chunk of odd size leaves its last lone byte out: with 5 bytes, two samples
            // are read.
            for (std::size_t i = body; i + 1 < body + size; i += 2) {
                samples.push_back(static_cast<std::int16_t>(littleEndian(wav, i, 2)));
            }
        }
        // RIFF pads a chunk of odd size with one byte that its size does not count; without this
        // step the next id would be read one byte early.
        at = body + size + (size & 1);
    }
    if (!plainMono || samples.empty()) {
        ADD_FAILURE() << path << ": expected 16-bit mono PCM at 44.1 kHz";
    }
    return samples;
}

// The order matters: heardCues reports a cue by its index here, and the tests' kBounce (0) and
// kHit (1) rely on it.
std::vector<CueFile> ourCues() {
    return {{"bounce", wavSamples(soundsDir() + "/bounce.wav")},
            {"hit", wavSamples(soundsDir() + "/Hit_01.wav")}};
}

std::vector<HeardCue> heardCues(const std::vector<std::int16_t>& recorded,
                                const std::vector<CueFile>& cues, std::size_t begin,
                                std::size_t end) {
    end = std::min(end, recorded.size());
    std::vector<HeardCue> heard;
    std::size_t p = begin;
    while (p < end) {
        // Silence only separates stretches here; zeros inside a cue are matched as part of its run
        // below. So a stretch starts on a non-zero sample, even when its cue opens with silence.
        if (recorded[p] == 0) {
            ++p;
            continue;
        }
        // The longest exact run from here against any place in any cue.
        HeardCue best;
        best.at = p;
        std::size_t bestLength = 0;
        for (std::size_t c = 0; c < cues.size(); ++c) {
            const std::vector<std::int16_t>& cue = cues[c].samples;
            for (std::size_t k = 0; k < cue.size(); ++k) {
                if (cue[k] != recorded[p]) {
                    continue;
                }
                std::size_t m = 0;
                while (p + m < end && k + m < cue.size() && cue[k + m] == recorded[p + m]) {
                    ++m;
                }
                // Strictly longer, so of equal runs the first cue and the earliest place in it
                // win.
                if (m > bestLength) {
                    best.cue = static_cast<int>(c);
                    best.from = k;
                    bestLength = m;
                }
            }
        }
        bool told = bestLength >= kMinRun;
        // Too short a run may still be the tail of the cue just heard. If that stretch stopped at
        // 3900 of 3969 samples and the last 20 come after a silence, k = 3949 matches with m = 20
        // and reaches the cue's end. Sound of no cue in between rules this out.
        if (!told && !heard.empty() && heard.back().cue >= 0) {
            const HeardCue& last = heard.back();
            const std::vector<std::int16_t>& cue = cues[static_cast<std::size_t>(last.cue)].samples;
            for (std::size_t k = last.to; k < cue.size(); ++k) {
                std::size_t m = 0;
                while (p + m < end && k + m < cue.size() && cue[k + m] == recorded[p + m]) {
                    ++m;
                }
                if (m >= kMinTail && k + m == cue.size()) {
                    best.cue = last.cue;
                    best.from = k;
                    bestLength = m;
                    told = true;
                    break;
                }
            }
        }
        if (told) {
            best.end = p + bestLength;
            best.to = best.from + bestLength;
            // Widened to int before abs, as -32768 has no positive counterpart in 16 bits.
            for (std::size_t i = p; i < best.end; ++i) {
                best.peak = std::max(best.peak, std::abs(static_cast<int>(recorded[i])));
            }
            heard.push_back(best);
            p = best.end;
            continue;
        }
        // Sound that is no cue: gathered into one stretch per run.
        if (heard.empty() || heard.back().cue != -1 || heard.back().end != p) {
            heard.push_back({});
            heard.back().at = p;
        }
        heard.back().end = p + 1;
        heard.back().peak = std::max(heard.back().peak, std::abs(static_cast<int>(recorded[p])));
        ++p;
    }
    return heard;
}

std::vector<HeardCue> joinDropouts(const std::vector<HeardCue>& heard, std::size_t maxSkip,
                                   const MachineWaits& machineWaits) {
    // Only a stall goes on from further in the same cue; on a machine as busy
    // as a test run's it has lasted over a tenth of a second. Longer silences
    // are taken for the cue's end.
    constexpr std::size_t kMaxSilence = 22050;
    std::vector<HeardCue> joined;
    for (const HeardCue& next : heard) {
        if (!joined.empty()) {
            HeardCue& last = joined.back();
            const std::size_t waited = machineWaits ? machineWaits(last.end, next.at) : 0;
            // The order of the tests matters: from >= to keeps the unsigned difference from
            // wrapping, and tells a cue going on from one started anew. With last.to 1000 and
            // maxSkip 1024, a next.from of 1500 joins with 500 lost, while 2100 needs a wait of at
            // least 76.
            if (next.cue >= 0 && next.cue == last.cue && next.from >= last.to &&
                next.from - last.to <= maxSkip + waited &&
                next.at - last.end <= kMaxSilence + waited) {
                last.lost += next.from - last.to;
                last.waited += waited;
                last.dropouts++;
                // at and from stay those of the first part, so a further stretch is compared with
                // the end of all joined so far.
                last.end = next.end;
                last.to = next.to;
                last.peak = std::max(last.peak, next.peak);
                continue;
            }
        }
        joined.push_back(next);
    }
    return joined;
}

// Counted from the first non-zero sample, since heardCues never starts a stretch on silence. Sound
// of no cue gives 0, so callers must check the cue itself.
std::size_t lostAtStart(const HeardCue& heard, const std::vector<CueFile>& cues) {
    if (heard.cue < 0) {
        return 0;
    }
    const std::size_t first = firstSound(cues[static_cast<std::size_t>(heard.cue)].samples);
    return heard.from > first ? heard.from - first : 0;
}

std::size_t lostAtEnd(const HeardCue& heard, const std::vector<CueFile>& cues) {
    if (heard.cue < 0) {
        return 0;
    }
    const std::size_t last = endOfSound(cues[static_cast<std::size_t>(heard.cue)].samples);
    // Matching runs on through a cue's trailing zeros, so to may lie past the last sound; the test
    // keeps the subtraction from wrapping.
    return heard.to < last ? last - heard.to : 0;
}

// Unlike lostAtEnd, which gives 0 for sound of no cue, this is false for it.
bool reachesItsEnd(const HeardCue& heard, const std::vector<CueFile>& cues) {
    return heard.cue >= 0 &&
           heard.to >= endOfSound(cues[static_cast<std::size_t>(heard.cue)].samples);
}

// Needs the cue list that heardCues was given, as each stretch holds only an index into it.
std::string describe(const std::vector<HeardCue>& heard, const std::vector<CueFile>& cues) {
    std::ostringstream text;
    for (const HeardCue& h : heard) {
        text << "  " << (h.cue < 0 ? std::string("no cue") : cues[h.cue].name) << " at " << h.at
             << ": ";
        if (h.cue >= 0) {
            text << "cue samples " << h.from << ".." << h.to << " of " << cues[h.cue].samples.size()
                 << (lostAtStart(h, cues) == 0 && reachesItsEnd(h, cues) && h.lost == 0 ? " (whole)"
                                                                                        : "");
            if (h.dropouts > 0) {
                text << " over " << h.dropouts << " dropout(s), " << h.lost << " lost";
                if (h.waited > 0) {
                    text << " while the machine kept the sound waiting " << h.waited;
                }
            }
            text << ", ";
        } else {
            text << h.end - h.at << " samples, ";
        }
        text << "peak " << h.peak << "\n";
    }
    return heard.empty() ? "  silence\n" : text.str();
}
