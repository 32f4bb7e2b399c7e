// SPDX-License-Identifier: MIT
// The steps the Linux desktop and the browser share: emscripten's process is
// a POSIX one too, and its SDL pumps events as the desktop's does.
#pragma once

// Started with a standard stream closed, the game would hand its descriptor
// to the first file it opened, the display's connection say, and the sound
// library's complaints would be written into that. Each closed one is given
// /dev/null first.
void openClosedStandardStreams();

// Without any of the variables that lead to one, no Wayland compositor can be
// reached: SDL is told this is no Wayland session, so that it does not try
// and leave libwayland's complaint on stderr.
void skipUnreachableWayland();

// The one line of a failed start-up step: what failed, and SDL's reason.
void logStartupFailure(const char* call);

// The events pumped, not handled (they stay queued for the next frame), so
// that the window's size is whatever the display has told SDL by now.
void pumpEventsForLatestSize();
