// SPDX-License-Identifier: MIT
// The own-time watch against a program the machine keeps from running: a
// busy loop of the idle class pinned beside a busy loop of the normal one,
// which runs now and then and waits on a run queue in between, and against
// one that sleeps.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "own_time.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kWatched = 1s;
constexpr auto kLookEvery = 5ms;

// Forked onto one CPU, in the class given; it spins, or sleeps for ever.
pid_t startOn(int cpu, int policy, bool spin) {
    const pid_t pid = fork();
    if (pid == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof set, &set);
        const sched_param param{};
        sched_setscheduler(0, policy, &param);
        for (;;) {
            if (!spin) {
                pause();
            }
        }
    }
    return pid;
}

void stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::chrono::microseconds cpuTime(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    long long runningNs = 0;
    schedstat >> runningNs;
    return std::chrono::microseconds(runningNs / 1000);
}

int aCpuOfOurs() {
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            return cpu;
        }
    }
    return 0;
}

struct Watched {
    OwnTime last;
    std::chrono::microseconds mostOwnOverCpu{};  // own time past the time it ran
    std::chrono::microseconds longestGap{};      // between two looks
};

Watched watchFor(pid_t pid) {
    Watched watched;
    OwnTimeWatch watch = watchOwnTime(pid, {});
    const std::chrono::microseconds ranBefore = cpuTime(pid);
    auto looked = Clock::now();
    while (watched.last.wall < kWatched) {
        std::this_thread::sleep_for(kLookEvery);
        watched.last = lookAgain(watch);
        const auto now = Clock::now();
        watched.longestGap =
            std::max(watched.longestGap,
                     std::chrono::duration_cast<std::chrono::microseconds>(now - looked));
        looked = now;
        const auto ran = cpuTime(pid) - ranBefore;
        watched.mostOwnOverCpu = std::max(watched.mostOwnOverCpu, watched.last.own - ran);
    }
    return watched;
}

// The kernel counts such a wait only once the program runs again; until
// then it is the watch's to see, at every look, not just at the end.
TEST(OwnTimeTest, AProgramKeptFromRunningHasOnlyTheTimeItRan) {
    const int cpu = aCpuOfOurs();
    const pid_t hog = startOn(cpu, SCHED_OTHER, true);
    const pid_t kept = startOn(cpu, SCHED_IDLE, true);
    std::this_thread::sleep_for(100ms);
    const Watched watched = watchFor(kept);
    stop(kept);
    stop(hog);
    // A look that comes late sees a wait under way only from then on.
    EXPECT_LT(watched.mostOwnOverCpu, watched.longestGap + 20ms)
        << "own " << watched.last.own.count() << " us of " << watched.last.wall.count() << " us";
}

TEST(OwnTimeTest, AProgramAsleepHasAllOfItsTime) {
    const pid_t asleep = startOn(aCpuOfOurs(), SCHED_OTHER, false);
    std::this_thread::sleep_for(100ms);
    const Watched watched = watchFor(asleep);
    stop(asleep);
    EXPECT_EQ(watched.last.own, watched.last.wall);
}

}  // namespace
