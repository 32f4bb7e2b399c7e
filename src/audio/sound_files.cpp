// SPDX-License-Identifier: MIT
#include "audio/sound_files.h"

#include <SDL3/SDL.h>

#include <utility>

#include "audio/cue_decoder.h"

std::vector<CuePath> cuePathCandidates(CueName name) {
    std::vector<CuePath> candidates{name};
    // SDL keeps the base path for the whole run; it ends with a separator.
    const char* base = SDL_GetBasePath();
    if (base != nullptr) {
        const CuePath dir = cuePathFromUtf8(base);
        // An empty folder, as from a failed UTF-8 conversion, would make both joins below relative
        // to the working directory.
        if (!dir.empty()) {
            candidates.push_back(dir + name);
            // From /opt/game/bin/ this gives /opt/game/bin/../share/quarmel-dodge/ plus the name;
            // the file calls resolve the "..".
            candidates.push_back(dir + installedDataFolder() + name);
        }
    }
    return candidates;
}

FoundCue findCue(CueName name) {
    for (const CuePath& candidate : cuePathCandidates(name)) {
        std::vector<std::uint8_t> bytes = readCueFile(candidate);
        if (wavLayoutValid(bytes.data(), bytes.size())) {
            // The very bytes that were checked go to the caller, so nothing is read twice.
            return {candidate, std::move(bytes)};
        }
    }
    return {};
}

bool soundFilePresent(CueName name) {
    // Reads and checks the files anew at each call; nothing is cached.
    return !findCue(name).path.empty();
}
