// SPDX-License-Identifier: MIT
// The harness of the tests that run the real game (library
// quarmel_e2e_harness), one small header a part:
//   child_process.h   start, wait for, stop any program: ChildProcess
//   wait_until.h      poll until something holds, up to a deadline
//   own_time.h        a program's own time, less what a busy machine took
//   test_files.h      fresh folders, the cue files, files read whole
//   game.h            the game under test (QUARMEL_GAME), its sound device
//                     and its start-up log
//   status_line.h     the window title: its prefix, parsed, waited for
//   x_server.h        Xvfb, and keys, titles and pictures of its windows
//   xvfb_test.h       the fixture: an X server a test, the game killed after
//   screenshot.h      8-bit RGB pictures and PPM
//   pcm_samples.h     recorded sound and the cue files, sample by sample
//   picture_points.h  the game's colours and where they are drawn
//   running_game.h    the picture and play tests' fixture, included on its own
// Other parts build on it: tests/wayland (weston), tests/pulse (sound
// servers), tests/windows (Wine).
#pragma once

#include "child_process.h"
#include "game.h"
#include "own_time.h"
#include "pcm_samples.h"
#include "picture_points.h"
#include "screenshot.h"
#include "status_line.h"
#include "test_files.h"
#include "wait_until.h"
#include "x_server.h"
#include "xvfb_test.h"
