// SPDX-License-Identifier: MIT
// The game under test. CTest names it in QUARMEL_GAME for each case: the
// game of this build, or the one unpacked from its package.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "child_process.h"

// Who the game tells the desktop it is: the name of its desktop entry and
// icon, which the window must carry to be matched to them, and the name a
// sound server lists it under.
inline const std::string kDesktopId = "io.github.quarmeldodge.QuarmelDodge";
inline const std::string kListedName = "Quarmel Dodge";

// A failure is added when QUARMEL_GAME is not set.
std::string gamePath();
// Starts the game in workDir; env as for startProgram.
ChildProcess startGame(const std::string& workDir, const std::vector<std::string>& env);

// SDL's disk driver in place of a sound card: what the game plays goes to
// path as 16-bit stereo at 44.1 kHz, or nowhere. A test machine need not have
// a sound card, and the system's sound library chats on stderr without one.
std::vector<std::string> soundToFile(const std::string& path);
std::vector<std::string> soundToNowhere();
// No sound server to be found, the system's own included, and no sound card:
// SDL tries PulseAudio and PipeWire and ends at ALSA, which complains on
// stderr. ALSA is given a configuration of its own in dir that names no
// device, so that it does so on any machine.
std::vector<std::string> noSoundServer(const std::string& dir);

// The game started by a shell that first applies these redirections
// ("2>&-", "<&- >&-"), which may close the standard streams the game gets.
std::vector<std::string> gameWithRedirections(const std::string& redirections);

// Frames the disk device has written to path so far.
std::size_t writtenFrames(const std::string& path);
// Waits by what the disk device has written, not by the clock, for on a busy
// machine it may write late: until it has written `length` past frame
// `mark`, or, when untilSound, sooner once a sample past mark is not silent.
void waitForDevice(const std::string& path, std::size_t mark, std::chrono::milliseconds length,
                   bool untilSound);

// What a failed start-up leaves on stderr: exactly one line, which starts
// with start and goes on with SDL's reason.
void expectOneLogLine(const std::string& log, const std::string& start);
