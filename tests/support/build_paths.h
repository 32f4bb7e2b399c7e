// SPDX-License-Identifier: MIT
// Paths of this build and its checkout, for the tests that need them: each
// test target has its own defined by CMake (quarmel_build_paths in
// tests/CMakeLists.txt) in a file of the build folder. Kept out of the
// tests' sources and flags, where a path would keep the compiler cache from
// serving a checkout at another path.
#pragma once

extern const char kSourceDir[];     // the checkout
extern const char kDisplayPace[];   // tests/e2e/display_pace.c, built
extern const char kFrameGaps[];     // tests/e2e/frame_gaps.c, built
extern const char kAnsweringWm[];   // tests/e2e/answering_wm.c, built
extern const char kCloseWindow[];   // tests/e2e/close_window.c, built
extern const char kFakeEvdev[];     // tests/e2e/fake_evdev.c, built
extern const char kResizeShim[];    // tests/wayland/resize_shim.c, built
extern const char kPumpStop[];      // tests/wayland/pump_stop.c, built
extern const char kOpeningHold[];   // tests/pulse/opening_hold.c, built
extern const char kMinimalRoot[];   // the minimal Debian's tree (tests/package)
extern const char kSdl3Package[];   // the package whose SDL3 the game there loads
extern const char kWineSdl2[];      // tests/windows/wine_sdl2.sh
extern const char kWindowsDist[];   // the Windows build's player's folder
extern const char kWindowsZip[];    // the Windows release's .zip
extern const char kExitWatchExe[];  // tests/windows/exit_watch.cpp, cross-built
extern const char kNoContextGlDll[];  // tests/windows/no_context_gl.cpp, cross-built
