// SPDX-License-Identifier: MIT
// Descriptors left below the process's soft limit, counted one by one: a
// look costs a system call per descriptor the limit allows, and is made only
// before a try at a sound device.
#include <fcntl.h>
#include <sys/resource.h>

#include "audio/descriptor_room.h"

namespace {

// Past this many allowed, the count is not worth making.
constexpr rlim_t kLargestLimitCounted = 1 << 16;

}  // namespace

bool descriptorsToSpare(int wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > kLargestLimitCounted) {
        return true;
    }
    int free = 0;
    for (rlim_t fd = 0; fd < limit.rlim_cur && free < wanted; ++fd) {
        if (fcntl(static_cast<int>(fd), F_GETFD) == -1) {
            ++free;
        }
    }
    return free >= wanted;
}
