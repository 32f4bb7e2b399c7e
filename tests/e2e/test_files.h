// SPDX-License-Identifier: MIT
// Folders and files of a test: fresh folders that a passing test leaves
// nothing of, the source tree's cue files, files read whole.
#pragma once

#include <string>

// A fresh empty folder under the test's temporary directory; removed after a
// passing test, kept (and named in the output) after a failing one.
std::string makeTempDir(const std::string& name);
// A fresh folder holding a copy of the cue files, as the game wants beside it.
std::string makeGameDir(const std::string& name);
// Copies the cue files into dir/sounds.
void copySoundsInto(const std::string& dir);

std::string sourceDir();
// The source tree's sounds/ folder.
std::string soundsDir();

// The whole file; "" when there is none.
std::string readFile(const std::string& path);
