// SPDX-License-Identifier: MIT
// What the Windows sound player needs of a cue's path beyond the shared
// lookup (sound_files.h).
#pragma once

#include "audio/sound_files.h"

// The path as the system resolves it, absolute; "" when it cannot.
CuePath fullCuePath(const CuePath& path);

// The player hands a path on in the ANSI code page, so a path with letters
// that page lacks is silence, though the file is there. A UTF-8 code page
// says every path (and takes no question about default characters).
bool sayableInAnsiCodePage(const CuePath& path);
