// SPDX-License-Identifier: MIT
// Waits for the running program of the given file name, as a launcher on
// Windows waits for what it started, then writes the exit code Windows gives
// for it into a file.
//   exit_watch.exe STATUS_FILE PROGRAM_NAME
// Under Wine that code is the program's own: Wine's server kills a process
// whose Unix side lingers half a second after its Windows side has ended (a
// busy machine), and its Unix exit status then says SIGKILL for a program
// that ended with 0.
#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>

namespace {

HANDLE openProgram(const wchar_t* name) {
    HANDLE found = nullptr;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && found == nullptr;
         more = Process32NextW(snapshot, &entry)) {
        if (lstrcmpiW(entry.szExeFile, name) == 0) {
            found = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return found;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 3) {
        std::fprintf(stderr, "usage: exit_watch.exe STATUS_FILE PROGRAM_NAME\n");
        return 125;
    }
    const HANDLE program = openProgram(argv[2]);
    if (program == nullptr) {
        std::fprintf(stderr, "exit_watch.exe: no such program running\n");
        return 126;
    }
    WaitForSingleObject(program, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(program, &code);
    if (FILE* out = _wfopen(argv[1], L"w")) {
        std::fprintf(out, "%lu\n", code);
        std::fclose(out);
    }
    return 0;
}
