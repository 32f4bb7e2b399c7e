// SPDX-License-Identifier: MIT
// A program's own time on a machine that may be busy: the wall time less
// what the kernel counts as run-queue wait (runnable, but not running) of the
// threads it waits on, counted or still under way. A program that blocks, on
// a socket or a sleep, waits on no run queue, so its own time keeps every
// blocked moment; one that the machine keeps from running gets that time
// back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "child_process.h"

// What one look saw of a thread.
struct ThreadLook {
    long long runningNs = 0;  // time on a CPU so far
    long long waitedNs = 0;   // run-queue wait so far, as the kernel counts it
    bool runnable = false;
};
using ThreadLooks = std::map<pid_t, ThreadLook>;

// The kernel counts a run-queue wait only once the thread runs again, so a
// thread kept waiting at a look has a wait it has not counted yet: at least
// the time since the first look that found it runnable, run no more since.
struct KeptWaiting {
    ThreadLook look;
    std::chrono::steady_clock::time_point since;
};

// One process as watched: its threads at the start and at the latest look
// (a thread that has ended keeps its last), and those kept waiting.
struct ProcessWatch {
    pid_t pid = -1;
    ThreadLooks before;
    ThreadLooks now;
    std::map<pid_t, KeptWaiting> waiting;
};

// A program's own time since the watch began, read again at each look. The
// program may be none (-1): then only the servers' wait is taken off. Of
// each process counts its main thread's wait and the most any other of its
// threads waited (helpers such as Mesa's rasterizers, which work side by
// side); a thread that is new counts from zero.
struct OwnTimeWatch {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::vector<ProcessWatch> processes;  // the program first, then its servers
};
OwnTimeWatch watchOwnTime(pid_t pid, const std::vector<pid_t>& servers);

struct OwnTime {
    std::chrono::microseconds wall{};
    std::chrono::microseconds own{};  // wall less the run-queue wait
};
// So far; a thread that has ended keeps its last reading.
OwnTime lookAgain(OwnTimeWatch& watch);

struct TimedExit {
    int status = -1;  // as waitForExit
    std::chrono::microseconds wall{};
    std::chrono::microseconds own{};  // wall less the run-queue wait
};

// Polls until the predicate holds (true) or `limit` of the program's own
// time has passed (false); on any machine it gives up after a minute.
bool waitUntilInOwnTime(const std::function<bool()>& predicate, std::chrono::milliseconds limit,
                        pid_t pid, const std::vector<pid_t>& servers);

// Waits for the child's exit until `limit` of its own time has passed (or,
// on any machine, a minute); then, as waitForExit, it is killed and the
// status is -1. The servers are processes it waits on (its X server).
TimedExit waitForExitInOwnTime(ChildProcess& child, std::chrono::milliseconds limit,
                               const std::vector<pid_t>& servers);
