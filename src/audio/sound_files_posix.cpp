// SPDX-License-Identifier: MIT
// The cue lookup's POSIX half: Linux and the browser.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "audio/cue_decoder.h"
#include "audio/sound_files.h"

// Checked on the opened descriptor, so a swap of the path between the check
// and the read changes nothing.
std::vector<std::uint8_t> readCueFile(const CuePath& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::vector<std::uint8_t> bytes;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
        static_cast<std::uint64_t>(info.st_size) <= kMaxCueFileBytes) {
        // One byte more than the cap: a file that grew since fstat is refused.
        bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                got = bytes.size();  // an error: refused below
                break;
            }
        }
        bytes.resize(got > kMaxCueFileBytes || got > static_cast<std::size_t>(info.st_size) ? 0
                                                                                            : got);
    }
    close(fd);
    return bytes;
}

// The file calls take UTF-8 as it is.
CuePath cuePathFromUtf8(const char* text) {
    return text;
}

CueName installedDataFolder() {
    return "../share/quarmel-dodge/";
}
