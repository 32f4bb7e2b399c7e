// SPDX-License-Identifier: MIT
#include "own_time.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Measures how long a program took by its own account: wall time less the run-queue wait that
// /proc reports for its threads and for the servers it relies on. watchOwnTime takes the first
// look at each process and keeps it as the baseline; every later lookAgain refreshes the same
// watch and works out the growth since then. The two waiting functions at the end poll on top of
// that, and give up on own time or, failing that, on this cap of wall time.
constexpr auto kLongestWall = 60s;

// Fields of schedstat: time on the CPU, time waiting on a run queue (ns),
// slices; of stat, the state follows the name in brackets.
ThreadLooks lookAtThreads(pid_t pid) {
    ThreadLooks looks;
    if (pid <= 0) {
        return looks;
    }
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        ThreadLook look;
        look.waitedNs = -1;
        // A thread may end between the listing and this read; it is then left out of the look
        // instead of being entered with zeros.
        if (!(schedstat >> look.runningNs >> look.waitedNs) || look.waitedNs < 0) {
            continue;
        }
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The name may itself hold brackets, so the last one is searched for: in "17 (a) b) R 1"
        // the first would give the wrong field. R covers both running and queued threads;
        // lookAgainAt tells them apart by their counters.
        const std::size_t name = line.rfind(')');
        look.runnable = name != std::string::npos && line.compare(name, 3, ") R") == 0;
        looks[static_cast<pid_t>(std::atol(task.path().filename().c_str()))] = look;
    }
    return looks;
}

void lookAgainAt(ProcessWatch& watch, Clock::time_point now) {
    const ThreadLooks looks = lookAtThreads(watch.pid);
    for (const auto& [tid, look] : looks) {
        watch.now[tid] = look;
        const auto kept = watch.waiting.find(tid);
        // Unchanged counters mean the thread has not run since the entry was made, so its older
        // start time stays. Found runnable at 100 ms and unchanged at 105 and 110, it has waited
        // 10 ms uncounted; any change starts the entry afresh.
        const bool stillKept = kept != watch.waiting.end() &&
                               kept->second.look.runningNs == look.runningNs &&
                               kept->second.look.waitedNs == look.waitedNs;
        if (!look.runnable) {
            watch.waiting.erase(tid);
        } else if (!stillKept) {
            watch.waiting[tid] = {look, now};
        }
    }
    // A thread that has ended waits no more.
    std::erase_if(watch.waiting, [&](const auto& kept) { return !looks.contains(kept.first); });
}

long long waitedSinceStartNs(const ProcessWatch& watch, pid_t tid, Clock::time_point now) {
    const long long waited = watch.now.at(tid).waitedNs;
    const auto before = watch.before.find(tid);
    // With 3 ms counted at the start, 8 ms now and an entry kept for 4 ms, the result is 5 + 4 = 9
    // ms.
    long long grown = before == watch.before.end() ? waited : waited - before->second.waitedNs;
    const auto kept = watch.waiting.find(tid);
    if (kept != watch.waiting.end()) {
        grown +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - kept->second.since).count();
    }
    return grown;
}

// The main thread's wait, and the most any other thread waited.
long long processWaitNs(const ProcessWatch& watch, Clock::time_point now) {
    long long mainNs = 0;
    long long otherNs = 0;
    for (const auto& [tid, look] : watch.now) {
        const long long grown = waitedSinceStartNs(watch, tid, now);
        if (tid == watch.pid) {
            mainNs = grown;
        } else {
            otherNs = std::max(otherNs, grown);
        }
    }
    return mainNs + otherNs;
}

}  // namespace

OwnTimeWatch watchOwnTime(pid_t pid, const std::vector<pid_t>& servers) {
    OwnTimeWatch watch;
    watch.processes.push_back({pid, {}, {}, {}});
    for (pid_t server : servers) {
        watch.processes.push_back({server, {}, {}, {}});
    }
    for (ProcessWatch& process : watch.processes) {
        lookAgainAt(process, watch.start);
        // The baseline is copied after the look, so growth starts at zero; threads already queued
        // are entered as waiting from watch.start, not earlier.
        process.before = process.now;
    }
    return watch;
}

OwnTime lookAgain(OwnTimeWatch& watch) {
    const Clock::time_point now = Clock::now();
    long long waitNs = 0;
    for (ProcessWatch& process : watch.processes) {
        lookAgainAt(process, now);
        waitNs += processWaitNs(process, now);
    }
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(now - watch.start);
    const auto wait = std::chrono::microseconds(waitNs / 1000);
    // Waits of several processes are added up and may overlap, so their sum can exceed the wall
    // time: 30 ms each for program and server in 50 ms of wall gives 0, not -10.
    return {wall, std::max(wall - wait, std::chrono::microseconds(0))};
}

bool waitUntilInOwnTime(const std::function<bool()>& predicate, std::chrono::milliseconds limit,
                        pid_t pid, const std::vector<pid_t>& servers) {
    OwnTimeWatch watch = watchOwnTime(pid, servers);
    for (;;) {
        // The clock is read before the predicate runs, so a condition that holds on the very look
        // that passes the limit still counts as met.
        const auto [wall, own] = lookAgain(watch);
        if (predicate()) {
            return true;
        }
        if (own > limit || wall > kLongestWall) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
}

TimedExit waitForExitInOwnTime(ChildProcess& child, std::chrono::milliseconds limit,
                               const std::vector<pid_t>& servers) {
    TimedExit timed;
    OwnTimeWatch watch = watchOwnTime(child.pid, servers);
    while (child.pid > 0) {
        // Looked at before the test for its end: an exit in between is then
        // measured up to this look, never past it.
        const OwnTime sofar = lookAgain(watch);
        timed.wall = sofar.wall;
        timed.own = sofar.own;
        int status = 0;
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            // The child is reaped and its pid may be reused, so the handle is cleared. A death by
            // signal is reported as a shell does: signal 9 gives 137.
            child.pid = -1;
            timed.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return timed;
        }
        if (timed.own > limit || timed.wall > kLongestWall) {
            killChild(child);
            return timed;
        }
        std::this_thread::sleep_for(5ms);
    }
    // Reached when there was no child to begin with: status -1 and both times zero.
    return timed;
}
