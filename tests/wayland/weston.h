// SPDX-License-Identifier: MIT
// Runs the real game under a Wayland compositor of its own: a headless weston
// with Mesa's software OpenGL, whose whole screen weston-screenshooter takes.
// The game's window lies wherever weston put it, under libdecor's title bar,
// so pictures are read relative to the arena found in them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harness.h"

// A weston of its own: its runtime folder holds its socket and its log.
struct Weston {
    ChildProcess process;
    std::string runtimeDir;
    std::string socket;
};

// nullopt (after a test failure) when weston did not come up in time.
std::optional<Weston> startWeston(const std::string& name);
void stopWeston(Weston& weston);

// What a client of this weston needs in its environment to find it.
std::vector<std::string> westonClientEnv(const Weston& weston);

// The whole screen; the PNG stays in shotDir, and what the tools said, if
// anything, in shotDir/screenshot.log. nullopt when there was none.
std::optional<Screenshot> tryWestonScreenshot(const Weston& weston, const std::string& shotDir);
// As tryWestonScreenshot, a failure added when there was none.
Screenshot westonScreenshot(const Weston& weston, const std::string& shotDir);

// The window's contents in a screenshot: the game draws its view over all of
// it, walls at both sides, so the arena gives its bounds.
struct PixelRect {
    int left;
    int top;
    int width;
    int height;
};

// The game's contents, found from its floor and ceiling lines, which span the
// arena between the walls, and the walls around them. nullopt if there is no
// arena in the picture.
std::optional<PixelRect> findArena(const Screenshot& screen);
Screenshot cropped(const Screenshot& screen, const PixelRect& rect);

// The number after "SCORE:" in the heads-up display of a picture of the
// game's contents, read cell by cell in the game's own block font; nullopt if
// the line does not read as "SCORE:" and digits.
std::optional<int> readScore(const Screenshot& game);
