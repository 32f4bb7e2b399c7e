// SPDX-License-Identifier: MIT
// The SDL back-end beyond what every back-end provides (sound_backend.h).
#pragma once

// True once the opener that startOpeningSoundDevice started has opened the
// device or given up, and when none was started.
bool soundOpenerFinished();
