// SPDX-License-Identifier: MIT
// Where the cue files are looked for, and whether they are there.
#pragma once

#include <string>
#include <vector>

#include "audio/cues.h"

// The full path of a cue's file, as the platform's file calls take it.
#ifdef _WIN32
using CuePath = std::wstring;
#else
using CuePath = std::string;
#endif

// The places a cue's file may be, in the order they are tried: as named,
// under the working directory; in sounds/ beside the executable (an unpacked
// folder); in the data folder of an installed copy, ../share/quarmel-dodge
// from bin/. Nothing is compiled in, so a copy works wherever it is put.
std::vector<CuePath> cuePathCandidates(CueName name);

// The first candidate that exists and is not a directory, or "" when there
// is none: each cue is looked up on its own.
CuePath findCuePath(CueName name);

// Whether the cue's file is found at all; what it holds is not looked at.
bool soundFilePresent(CueName name);
