// SPDX-License-Identifier: MIT
#include "own_time.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

long long grownSince(const ThreadWaits& before, pid_t tid, long long now) {
    const auto it = before.find(tid);
    return it == before.end() ? now : now - it->second;
}

// The readings go on only while the thread lives; a value once read stays.
void keepLatest(ThreadWaits& kept, const ThreadWaits& now) {
    for (const auto& [tid, wait] : now) {
        kept[tid] = wait;
    }
}

// A program's own time since the watch began, read again at each look.
struct OwnTimeWatch {
    pid_t pid = -1;
    std::vector<pid_t> servers;
    Clock::time_point start = Clock::now();
    ThreadWaits before;
    ThreadWaits now;
    std::vector<ThreadWaits> serversBefore;
    std::vector<ThreadWaits> serversNow;
};

OwnTimeWatch startWatch(pid_t pid, const std::vector<pid_t>& servers) {
    OwnTimeWatch watch;
    watch.pid = pid;
    watch.servers = servers;
    watch.before = threadWaits(pid);
    for (pid_t server : servers) {
        watch.serversBefore.push_back(threadWaits(server));
    }
    watch.now = watch.before;
    watch.serversNow = watch.serversBefore;
    return watch;
}

// Wall time and own time so far. A thread that has ended keeps its last
// reading.
std::pair<std::chrono::microseconds, std::chrono::microseconds> look(OwnTimeWatch& watch) {
    keepLatest(watch.now, threadWaits(watch.pid));
    for (std::size_t s = 0; s < watch.servers.size(); ++s) {
        keepLatest(watch.serversNow[s], threadWaits(watch.servers[s]));
    }
    const auto wall =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - watch.start);
    const auto wait =
        runQueueWait(watch.pid, watch.before, watch.now, watch.serversBefore, watch.serversNow);
    return {wall, std::max(wall - wait, std::chrono::microseconds(0))};
}

constexpr auto kLongestWall = 60s;

}  // namespace

ThreadWaits threadWaits(pid_t pid) {
    ThreadWaits waits;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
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

std::chrono::microseconds runQueueWait(pid_t pid, const ThreadWaits& before, const ThreadWaits& now,
                                       const std::vector<ThreadWaits>& serversBefore,
                                       const std::vector<ThreadWaits>& serversNow) {
    long long mainNs = 0;
    long long otherNs = 0;
    for (const auto& [tid, wait] : now) {
        const long long grown = grownSince(before, tid, wait);
        if (tid == pid) {
            mainNs = grown;
        } else {
            otherNs = std::max(otherNs, grown);
        }
    }
    long long serversNs = 0;
    for (std::size_t s = 0; s < serversNow.size() && s < serversBefore.size(); ++s) {
        for (const auto& [tid, wait] : serversNow[s]) {
            serversNs += grownSince(serversBefore[s], tid, wait);
        }
    }
    return std::chrono::microseconds((mainNs + otherNs + serversNs) / 1000);
}

bool waitUntilInOwnTime(const std::function<bool()>& predicate, std::chrono::milliseconds limit,
                        pid_t pid, const std::vector<pid_t>& servers) {
    OwnTimeWatch watch = startWatch(pid, servers);
    for (;;) {
        const auto [wall, own] = look(watch);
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
    OwnTimeWatch watch = startWatch(child.pid, servers);
    while (child.pid > 0) {
        // Looked at before the test for its end: an exit in between is then
        // measured up to this look, never past it.
        std::tie(timed.wall, timed.own) = look(watch);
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
