// SPDX-License-Identifier: MIT
// The process's environment made safe for the libraries SDL loads, before
// SDL or any of them reads it (and before any thread runs). One .cpp per
// platform defines it.
#pragma once

// Quiet but for one line per refused setting.
void prepareEnvironmentBeforeSdl();
