// SPDX-License-Identifier: MIT
// The places a cue's file is looked for, in the order they are tried: the
// working folder, then sounds/ beside the executable, then the installed data
// folder. Which one wins on the real game: tests/e2e (SoundLookupTest).
#include "audio/sound_files.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CuePathCandidates, WorkingFolderThenBesideTheGameThenInstalledData) {
    const char* base = SDL_GetBasePath();
    ASSERT_NE(base, nullptr);
    const struct {
        CueName cue;
        std::vector<CuePath> tried;
    } cases[] = {
        {kBounceFile,
         {"sounds/bounce.wav", base + std::string("sounds/bounce.wav"),
          base + std::string("../share/quarmel-dodge/sounds/bounce.wav")}},
        {kHitFile,
         {"sounds/Hit_01.wav", base + std::string("sounds/Hit_01.wav"),
          base + std::string("../share/quarmel-dodge/sounds/Hit_01.wav")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cuePathCandidates(c.cue), c.tried) << c.cue;
    }
}

}  // namespace
