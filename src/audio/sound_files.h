// SPDX-License-Identifier: MIT
// Where the cue files are looked for, and whether they hold a cue. The order
// of the places and the checks are every platform's (sound_files.cpp); how a
// path is spelt and a file read is each platform's half
// (sound_files_posix.cpp, sound_files_windows.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "audio/cues.h"

// The full path of a cue's file, as the platform's file calls take it: of
// the cue names' own characters (wide on Windows).
using CuePath = std::basic_string<std::remove_const_t<std::remove_pointer_t<CueName>>>;

// The places a cue's file may be, in the order they are tried: as named,
// under the working directory; in sounds/ beside the executable (an unpacked
// folder); in the data folder of an installed copy, ../share/quarmel-dodge
// from bin/. Nothing is compiled in, so a copy works wherever it is put.
std::vector<CuePath> cuePathCandidates(CueName name);

// A cue's file as it was found: where, and what it held then.
struct FoundCue {
    CuePath path;                     // "" when no place holds a cue
    std::vector<std::uint8_t> bytes;  // a WAV whose layout checked out
};

// The first candidate whose bytes pass the decoder's layout check: a file
// that is missing, special, over-large or no WAV gives way to the next
// place, so a broken copy in the working directory cannot hide a good one.
// Each cue is looked up on its own.
FoundCue findCue(CueName name);

// Whether any place holds a file that passes that check.
bool soundFilePresent(CueName name);

// Each platform's half:

// The file's bytes, or nothing when it is no regular file, is bigger than
// any cue or cannot be read. Opened once and without blocking, so a FIFO or
// a device cannot hold the game up.
std::vector<std::uint8_t> readCueFile(const CuePath& path);

// A folder SDL names (UTF-8, as SDL's base path is) as a cue path.
CuePath cuePathFromUtf8(const char* text);

// The installed copy's data folder, from its bin/, with the separator after.
CueName installedDataFolder();
