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

// Measures how long a program took by its own doing: wall time less the time its threads, and
// those of the servers it leans on, stood waiting for a CPU. watchOwnTime takes the first readings
// of the kernel's per-thread counters, and lookAgain takes newer ones and works out the
// difference. Both waiting functions poll through lookAgain until their event comes, the program's
// own time passes the limit, or the wall time passes kLongestWall.
long long grownSince(const ThreadWaits& before, pid_t tid, long long now) {
    const auto it = before.find(tid);
    // A thread without an earlier reading started after the watch did, so its whole wait counts.
    return it == before.end() ? now : now - it->second;
}

// The readings go on only while the thread lives; a value once read stays.
void keepLatest(ThreadWaits& kept, const ThreadWaits& now) {
    for (const auto& [tid, wait] : now) {
        kept[tid] = wait;
    }
}

// Ends a wait even when own time hardly grows because nearly all the time is put down to waiting.
constexpr auto kLongestWall = 60s;

// The main thread's wait, and the most any other thread waited: helpers of
// one process work side by side.
long long processWaitNs(pid_t main, const ThreadWaits& before, const ThreadWaits& now) {
    long long mainNs = 0;
    long long otherNs = 0;
    for (const auto& [tid, wait] : now) {
        const long long grown = grownSince(before, tid, wait);
        if (tid == main) {
            mainNs = grown;
        } else {
            // Two helpers that waited 30 and 50 ms side by side held the process up by 50, not 80.
            otherNs = std::max(otherNs, grown);
        }
    }
    return mainNs + otherNs;
}

}  // namespace

ThreadWaits threadWaits(pid_t pid) {
    ThreadWaits waits;
    if (pid <= 0) {
        return waits;
    }
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    // Given error, the iterator of a process already gone is simply at its end, where it would
    // otherwise throw.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        // Fields: time on the CPU, time waiting on a run queue (ns), slices.
        std::ifstream stat(task.path() / "schedstat");
        long long running = 0;
        long long waiting = -1;
        if (stat >> running >> waiting && waiting >= 0) {
            waits[static_cast<pid_t>(std::atol(task.path().filename().c_str()))] = waiting;
        }
    }
    return waits;
}

// The three server lists go by the same index and must be equally long. Waits of different
// processes are added up, as if they came one after another.
std::chrono::microseconds runQueueWait(pid_t pid, const ThreadWaits& before, const ThreadWaits& now,
                                       const std::vector<pid_t>& servers,
                                       const std::vector<ThreadWaits>& serversBefore,
                                       const std::vector<ThreadWaits>& serversNow) {
    long long waitNs = processWaitNs(pid, before, now);
    for (std::size_t s = 0; s < servers.size(); ++s) {
        waitNs += processWaitNs(servers[s], serversBefore[s], serversNow[s]);
    }
    return std::chrono::microseconds(waitNs / 1000);
}

OwnTimeWatch watchOwnTime(pid_t pid, const std::vector<pid_t>& servers) {
    OwnTimeWatch watch;
    watch.pid = pid;
    watch.servers = servers;
    watch.before = threadWaits(pid);
    for (pid_t server : servers) {
        watch.serversBefore.push_back(threadWaits(server));
    }
    watch.now = watch.before;
    // Gives serversNow one entry a server, which lookAgain relies on when it indexes the list.
    watch.serversNow = watch.serversBefore;
    return watch;
}

OwnTime lookAgain(OwnTimeWatch& watch) {
    keepLatest(watch.now, threadWaits(watch.pid));
    for (std::size_t s = 0; s < watch.servers.size(); ++s) {
        keepLatest(watch.serversNow[s], threadWaits(watch.servers[s]));
    }
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - watch.start);
    const auto wait = runQueueWait(watch.pid, watch.before, watch.now, watch.servers,
                                   watch.serversBefore, watch.serversNow);
    // Waits that overlapped are still added, so they can exceed the wall time: waits of 70 and 50
    // ms within 100 ms give 0, not -20.
    return {wall, std::max(wall - wait, std::chrono::microseconds(0))};
}

// Time is read before the predicate is tried, so a slow predicate is charged to the next round. A
// predicate that holds wins even if the limit has just passed.
bool waitUntilInOwnTime(const std::function<bool()>& predicate, std::chrono::milliseconds limit,
                        pid_t pid, const std::vector<pid_t>& servers) {
    OwnTimeWatch watch = watchOwnTime(pid, servers);
    for (;;) {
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

// At either limit the child is killed, and the times of the last look are returned with status
// left as TimedExit sets it. A child without a valid pid returns at once.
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
    return timed;
}
