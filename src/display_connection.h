// SPDX-License-Identifier: MIT
// The display's connection lost during play. Under X11, Xlib says so in a
// line of its own and ends the process with status 1. SDL's Wayland back-end
// logs a line and hands the game an ordinary quit instead; the connection
// itself tells the two apart.
#pragma once

#include "core/game_state.h"

// From here on SDL's own line about a lost Wayland connection is held back:
// the game says it in the words of its other failures. Every other line goes
// out as before.
void holdBackSdlDisplayLossLine();

// The error number that ended SDL's Wayland connection; 0 while it stands,
// and on any other display.
int displayConnectionError();

// Before SDL's event pump and before its swap: a lost Wayland connection
// ends the game there (running false, true returned). SDL 3.2 spins for ever
// in either once the connection is lost with its last events still queued
// (wayland-display-lost-spins.patch mends that in our SDL); the game itself
// reads the connection nowhere else, so whichever of the two read the
// hang-up, the other is not reached.
bool endsOnALostDisplay(GameState& state);
