// SPDX-License-Identifier: MIT
// Where the cue files are looked for.
#pragma once

#include <string>
#include <vector>

#include "audio/cues.h"

#ifdef _WIN32
using SoundFileName = std::wstring;
#else
using SoundFileName = std::string;
#endif

// The places a cue's file may be, in the order they are tried: as named,
// under the working directory; in sounds/ beside the executable (an unpacked
// folder); in the data folder of an installed copy, ../share/quarmel-dodge
// from bin/. Nothing is compiled in, so a copy works wherever it is put.
std::vector<SoundFileName> soundFileCandidates(SoundPath name);

// The first candidate that the back-end's own test finds present, or "" when
// there is none: each cue is looked up on its own.
SoundFileName findSoundFile(SoundPath name, bool (*isPresent)(const SoundFileName& file));
