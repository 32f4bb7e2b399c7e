// SPDX-License-Identifier: MIT
// A program's own time on a machine that may be busy: the wall time less
// what the kernel counts as run-queue wait (runnable, but not running) of the
// threads it waits on. A program that blocks, on a socket or a sleep, waits
// on no run queue, so its own time keeps every blocked moment; one that the
// machine keeps from running gets that time back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "child_process.h"

// Run-queue wait so far, in nanoseconds, of each thread of a process.
using ThreadWaits = std::map<pid_t, long long>;
ThreadWaits threadWaits(pid_t pid);

// The run-queue wait that lay in a program's way between two readings of it
// and of the servers it waits on: of each process, its main thread's and the
// most any other of its threads waited (helpers such as Mesa's rasterizers,
// which work side by side). A thread that is new counts from zero.
std::chrono::microseconds runQueueWait(pid_t pid, const ThreadWaits& before, const ThreadWaits& now,
                                       const std::vector<pid_t>& servers,
                                       const std::vector<ThreadWaits>& serversBefore,
                                       const std::vector<ThreadWaits>& serversNow);

// A program's own time since the watch began, read again at each look. The
// program may be none (-1): then only the servers' wait is taken off.
struct OwnTimeWatch {
    pid_t pid = -1;
    std::vector<pid_t> servers;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ThreadWaits before;
    ThreadWaits now;
    std::vector<ThreadWaits> serversBefore;
    std::vector<ThreadWaits> serversNow;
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
