// SPDX-License-Identifier: MIT
// The SDL back-end beyond what every back-end provides (sound_backend.h).
#pragma once

// True once the first opening that startOpeningSoundDevice started has
// opened the device or given up, and when none was started.
bool soundOpenerFinished();
// Devices opened since startOpeningSoundDevice, those opened again after a
// lost one included.
int soundDevicesOpened();
