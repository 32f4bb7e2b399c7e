// SPDX-License-Identifier: MIT
#include "test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "build_paths.h"

namespace {

// A passing test leaves nothing behind; a failing one keeps its folders, with
// their screenshots and logs, for a look.
struct TempDirSweeper : testing::EmptyTestEventListener {
    std::vector<std::string> dirs;
    // Runs after each test and ends with an empty list, so one test's folders are never judged by
    // the next test's result. A skipped test does not count as passed and keeps its folders.
    void OnTestEnd(const testing::TestInfo& info) override {
        if (info.result()->Passed()) {
            for (const std::string& dir : dirs) {
                std::error_code ignored;
                // The error_code overload keeps a folder that cannot be removed from throwing out
                // of the listener.
                std::filesystem::remove_all(dir, ignored);
            }
        } else if (!dirs.empty()) {
            std::printf("kept for a look: %s\n", dirs.front().c_str());
        }
        dirs.clear();
    }
};

TempDirSweeper& tempDirSweeper() {
    // The static initializer runs once, so the listener is registered on the first makeTempDir
    // call and not again.
    static TempDirSweeper* sweeper = [] {
        auto* created = new TempDirSweeper;  // the listener list owns it
        testing::UnitTest::GetInstance()->listeners().Append(created);
        return created;
    }();
    return *sweeper;
}

}  // namespace

std::string makeTempDir(const std::string& name) {
    // mkdtemp needs the six trailing X and overwrites them in place, so this string becomes the
    // folder's real path.
    std::string pattern = testing::TempDir() + "quarmel-" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    }
    tempDirSweeper().dirs.push_back(pattern);
    return pattern;
}

std::string makeGameDir(const std::string& name) {
    const std::string dir = makeTempDir(name);
    copySoundsInto(dir);
    return dir;
}

void copySoundsInto(const std::string& dir) {
    // Creates the target folder and throws if a cue file of the same name is already in it.
    std::filesystem::copy(soundsDir(), dir + "/sounds");
}

std::string sourceDir() {
    return kSourceDir;
}

std::string soundsDir() {
    return sourceDir() + "/sounds";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
