// SPDX-License-Identifier: MIT
// The Linux desktop's environment made safe for the libraries SDL loads,
// before SDL or any of them reads it (and before any thread runs).
#pragma once

// Quiet but for one line per refused setting.
void prepareEnvironmentBeforeSdl();
