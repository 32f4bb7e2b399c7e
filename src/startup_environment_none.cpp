// SPDX-License-Identifier: MIT
// Windows and the browser: their libraries need nothing of the environment
// mended before SDL starts.
#include "startup_environment.h"

void prepareEnvironmentBeforeSdl() {}
