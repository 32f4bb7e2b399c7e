// SPDX-License-Identifier: MIT
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

// Runs programs by fork and exec and follows each through the pid in its ChildProcess. A start
// builds the argument and environment arrays first, then forks. The waiting and killing functions
// share that pid and set it to -1 after reaping, so a later call on the same object does nothing.
// Shell commands take a separate route through popen.
extern char** environ;

namespace {

// The pointers borrow the strings' own buffers, so args must outlive the result and stay
// unmodified until exec.
std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    return argv;
}

std::vector<std::string> environmentWith(const std::vector<std::string>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    for (const std::string& change : overrides) {
        // The name keeps its '=', so "HOME=/tmp" replaces HOME but leaves a variable such as
        // HOMEPAGE alone.
        const std::string name = change.substr(0, change.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        if (change.size() > name.size()) {
            env.push_back(change);
        }
    }
    return env;
}

}  // namespace

ChildProcess startProgram(const std::vector<std::string>& argvStrings, const std::string& workDir,
                          const std::vector<std::string>& env) {
    ChildProcess child;
    child.stderrPath = workDir + "/stderr.txt";
    std::vector<std::string> envStrings = environmentWith(env);
    std::vector<char*> envp = argvOf(envStrings);
    std::vector<std::string> args = argvStrings;
    std::vector<char*> argv = argvOf(args);
    child.pid = fork();
    if (child.pid == 0) {
        if (chdir(workDir.c_str()) != 0) {
            // _exit skips the exit handlers and stdio buffers copied from the parent, which would
            // otherwise run or be flushed twice.
            _exit(126);
        }
        const int devnull = open("/dev/null", O_RDWR);
        const int errFile = open(child.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(errFile, 2);
        // Looked up on PATH, so that "wine" can start a Windows program.
        environ = envp.data();
        // Returns only on failure; the parent then sees status 127 from waitForExit, not an error
        // from startProgram.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

int waitForExit(ChildProcess& child, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (child.pid > 0) {
        int status = 0;
        // Polled before the deadline is tested, so even a zero timeout notices a child that has
        // already ended.
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            child.pid = -1;
            // A child ended by SIGKILL (9) gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            killChild(child);
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

void killChild(ChildProcess& child) {
    if (child.pid > 0) {
        kill(child.pid, SIGKILL);
        // Blocks until the killed child is reaped, so no zombie is left.
        waitpid(child.pid, nullptr, 0);
        child.pid = -1;
    }
}

void stopChild(ChildProcess& child, std::chrono::milliseconds timeout) {
    if (child.pid > 0) {
        kill(child.pid, SIGTERM);
        // A child that outlasts the timeout gets SIGKILL there.
        waitForExit(child, timeout);
    }
}

bool childRunning(const ChildProcess& child) {
    int status = 0;
    return child.pid > 0 && waitpid(child.pid, &status, WNOHANG) == 0;
}

std::string runCommand(const std::string& command, int display) {
    const std::string line =
        (display >= 0 ? "DISPLAY=:" + std::to_string(display) + " " : std::string()) + command;
    std::FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) {
        // A failed popen looks the same as a command that printed nothing.
        return "";
    }
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    pclose(pipe);
    return output;
}
