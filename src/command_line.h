// SPDX-License-Identifier: MIT
// What the game says about itself, and its few options: --help and --version
// answer and end the program before anything needs a display.
#pragma once

constexpr const char* kGameName = "Quarmel Dodge";
constexpr const char* kGameVersion = QUARMEL_VERSION;
// The reverse-DNS name of the desktop entry, the icon and the metadata.
constexpr const char* kGameId = "io.github.quarmeldodge.QuarmelDodge";

struct CommandLineOutcome {
    bool play;       // no options: start the game
    int exitStatus;  // otherwise: end at once with this status
};

// --help: usage and keys on stdout, status 0; --version: name and version,
// status 0; either of them 1, with a line on stderr, when stdout cannot take
// the answer (closed included); anything else: usage on stderr, status 2.
CommandLineOutcome handleCommandLine(int argc, char** argv);
