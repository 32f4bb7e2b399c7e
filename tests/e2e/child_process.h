// SPDX-License-Identifier: MIT
// Programs a test starts and ends: the game, X and Wayland servers, sound
// servers, recorders, window managers.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;

struct ChildProcess {
    pid_t pid = -1;  // -1 once it has been reaped
    std::string stderrPath;
};

// Starts argv[0], looked up on PATH, in workDir with this process's
// environment changed by env ("NAME=value"; "NAME=" with nothing after it
// removes NAME). Its stderr goes to stderr.txt in workDir.
ChildProcess startProgram(const std::vector<std::string>& argv, const std::string& workDir,
                          const std::vector<std::string>& env);
// The exit status (128 + the signal's number if a signal ended it), or -1 if
// it had not exited in time; it is then killed.
int waitForExit(ChildProcess& child, std::chrono::milliseconds timeout);
// SIGKILL, if it is still running.
void killChild(ChildProcess& child);
// SIGTERM, then as waitForExit.
void stopChild(ChildProcess& child, std::chrono::milliseconds timeout);
// Without reaping it: true while it has not ended.
bool childRunning(const ChildProcess& child);

// A shell command's standard output; given a display number, the command
// runs with DISPLAY set to it.
std::string runCommand(const std::string& command, int display = -1);
