// SPDX-License-Identifier: MIT
#include "audio/sound_files.h"

#include <SDL3/SDL.h>

#include <utility>

#include "audio/cue_decoder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

#ifdef _WIN32
constexpr const wchar_t* kInstalledDataDir = L"..\\share\\quarmel-dodge\\";

CuePath fromUtf8(const char* text) {
    CuePath wide;
    // SDL's base path is UTF-8; the sound player takes UTF-16.
    char* converted = SDL_iconv_string("UTF-16LE", "UTF-8", text, SDL_strlen(text) + 1);
    if (converted != nullptr) {
        wide = reinterpret_cast<const wchar_t*>(converted);
        SDL_free(converted);
    }
    return wide;
}

// Past MAX_PATH the file calls take a path only in its \\?\ form.
CuePath openablePath(const CuePath& path) {
    const CuePath full = fullCuePath(path);
    if (full.size() < MAX_PATH || full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) {
        return path;
    }
    if (full.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}
#else
constexpr const char* kInstalledDataDir = "../share/quarmel-dodge/";

CuePath fromUtf8(const char* text) {
    return text;
}
#endif

}  // namespace

#ifdef _WIN32
CuePath fullCuePath(const CuePath& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return {};
    }
    CuePath full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return {};
    }
    full.resize(length);
    return full;
}

// Checked on the opened handle: only a disk file is read, so a pipe or a
// device in its place cannot hold us up.
std::vector<std::uint8_t> readCueFile(const CuePath& path) {
    const CuePath openable = openablePath(path);
    const DWORD attributes = GetFileAttributesW(openable.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return {};
    }
    const HANDLE file = CreateFileW(openable.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::vector<std::uint8_t> bytes;
    LARGE_INTEGER size{};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
        static_cast<std::uint64_t>(size.QuadPart) <= kMaxCueFileBytes) {
        const std::size_t expected = static_cast<std::size_t>(size.QuadPart);
        // One byte more than the size: a file that grew since is refused.
        bytes.resize(expected + 1);
        std::size_t got = 0;
        bool failed = false;
        while (got < bytes.size()) {
            DWORD n = 0;
            if (!ReadFile(file, bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &n,
                          nullptr)) {
                failed = true;
                break;
            }
            if (n == 0) {
                break;
            }
            got += n;
        }
        bytes.resize(failed || got > expected ? 0 : got);
    }
    CloseHandle(file);
    return bytes;
}
#else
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
#endif

std::vector<CuePath> cuePathCandidates(CueName name) {
    std::vector<CuePath> candidates{name};
    // SDL keeps the base path for the whole run; it ends with a separator.
    const char* base = SDL_GetBasePath();
    if (base != nullptr) {
        const CuePath dir = fromUtf8(base);
        if (!dir.empty()) {
            candidates.push_back(dir + name);
            candidates.push_back(dir + kInstalledDataDir + name);
        }
    }
    return candidates;
}

FoundCue findCue(CueName name) {
    for (const CuePath& candidate : cuePathCandidates(name)) {
        std::vector<std::uint8_t> bytes = readCueFile(candidate);
        if (wavLayoutValid(bytes.data(), bytes.size())) {
            return {candidate, std::move(bytes)};
        }
    }
    return {};
}

bool soundFilePresent(CueName name) {
    return !findCue(name).path.empty();
}
