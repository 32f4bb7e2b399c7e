// SPDX-License-Identifier: MIT
// The cue lookup's Windows half: wide paths, as the sound player takes them.
#include "audio/sound_files_windows.h"

#include <windows.h>

#include <SDL3/SDL.h>

#include "audio/cue_decoder.h"

namespace {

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

}  // namespace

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

bool sayableInAnsiCodePage(const CuePath& path) {
    if (GetACP() == CP_UTF8) {
        return true;
    }
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr,
                                           0, nullptr, &usedDefault);
    return length > 0 && !usedDefault;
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

// SDL's base path is UTF-8; the file calls and the player take UTF-16.
CuePath cuePathFromUtf8(const char* text) {
    CuePath wide;
    char* converted = SDL_iconv_string("UTF-16LE", "UTF-8", text, SDL_strlen(text) + 1);
    if (converted != nullptr) {
        wide = reinterpret_cast<const wchar_t*>(converted);
        SDL_free(converted);
    }
    return wide;
}

CueName installedDataFolder() {
    return L"..\\share\\quarmel-dodge\\";
}
