// SPDX-License-Identifier: MIT
// A sound server of our own, never the machine's: PulseAudio, or PipeWire
// with its session manager and its PulseAudio service, each with one null
// sink named "cap" whose monitor is recorded with parec.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"

enum class ServerKind { pulseaudio, pipewire };

struct SoundServer {
    ServerKind kind = ServerKind::pulseaudio;
    std::string dir;
    std::vector<ChildProcess> processes;  // in the order started
    std::vector<std::string> names;       // of the processes, in the same order
    // What a client needs so that it finds this server and no other.
    std::vector<std::string> clientEnv;
};

// Starts the server in dir (its runtime folder, home and configuration live
// there) and waits until "cap" is its default sink. On failure it adds a
// test failure and returns a server without processes.
SoundServer startSoundServer(ServerKind kind, const std::string& dir);
void stopSoundServer(SoundServer& server);
// As a crash would: SIGKILL to every process of the server, its session bus
// included, which leaves its socket behind; that is cleared, so that the
// server can start again in the same folder.
void killSoundServer(SoundServer& server);
// SIGSTOP or SIGCONT to the processes that serve sound (not the bus).
void freezeSoundServer(const SoundServer& server, bool frozen);
// The same to PipeWire's session manager alone: while it is frozen nothing
// new is linked, and a client's opening waits on the server.
void freezeSessionManager(const SoundServer& server, bool frozen);
// A shell command run as a client of the server; its standard output.
std::string runClientCommand(const SoundServer& server, const std::string& command);

// How long a busy machine has kept the sound's processes waiting to run,
// looked at every few milliseconds against how much had been recorded.
struct MachineLog;

// A recording of the sink's monitor: 16-bit stereo at 44.1 kHz, in a file.
struct Recording {
    ChildProcess recorder;
    std::string path;
    std::shared_ptr<MachineLog> machine;  // the server and the recorder
    // When the first samples were seen in the file, and how many: from then
    // on the sink plays, and its monitor records, at its rate in real time.
    std::chrono::steady_clock::time_point firstSeen;
    std::size_t firstFrames = 0;
};

// Returns once the first samples are in the file.
Recording startRecording(const SoundServer& server, const std::string& path);
// The player's threads are watched too from here on.
void watchPlayer(Recording& recording, pid_t player);
// In samples, the time the machine kept the player, the server or the
// recorder waiting to run while the recording went from sample `from` to
// sample `to` (as far as its looks, every 10 ms, saw): a silence there, and
// what its end skips, of up to that long is the machine's.
std::size_t waitedBetween(const Recording& recording, std::size_t from, std::size_t to);
// Where the recording is once `frames` of the sound's own time have gone by
// from sample `from`: later by each wait, longer than the looks' own pace,
// that a busy machine kept the player, the server or the recorder waiting
// to run meanwhile (waits side by side count once). A thread's wait shows
// only once it runs again, so each is taken to lie just before the look
// that saw it: one that straddles the end still moves the end.
std::size_t ownTimeEnd(const Recording& recording, std::size_t from, std::size_t frames);
// Frames written so far.
std::size_t recordedFrames(const Recording& recording);
// Where in the recording the sound the sink plays now is, or will be: the
// recorder may not have written it yet.
std::size_t framePlayingNow(const Recording& recording);
// Waits until the recording holds what the sink played up to now, but for
// the recorder's own latency: on a busy machine the recorder may fall
// seconds behind. Then its length: where what happens next will be.
std::size_t recordedUpToNow(const Recording& recording);
// The sound so far, of either channel (the cues are mono, played alike on
// both; a server may drop a stretch of one).
std::vector<std::int16_t> recordedSoFar(const Recording& recording);
// Waits until the recording holds what was played up to now, and then until
// its last stretch of the given length is silent: a late cue, on a busy
// machine, is then all in. Silence while the machine kept the sound waiting
// does not count.
void waitForQuiet(const Recording& recording, std::chrono::milliseconds quiet);
// Stops the recorder, once it holds what was played up to now, and returns
// the sound as recordedSoFar; a failure is
// added if the two channels differ, but for a server's short one-sided drops.
std::vector<std::int16_t> stopRecording(Recording& recording);
