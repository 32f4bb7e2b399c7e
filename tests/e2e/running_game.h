// SPDX-License-Identifier: MIT
// One game running on an X server of its own, for the picture and play
// tests: its status line, pictures of it taken when they show a known state,
// and its window resized.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "harness.h"

class RunningGameTest : public XvfbTest {
   protected:
    // The game in a fresh folder with the sound files, until its first status
    // line is up; that line is returned.
    std::string launch(const std::string& name);
    std::optional<Status> status() const;
    // Saved as name.ppm in the game's folder; savedAs() gives the path.
    Screenshot screenshot(const std::string& name);
    std::string savedAs(const std::string& name) const;
    // A picture and the status it shows. The title of a frame is set before
    // the frame is drawn, so the status lines before and after the picture
    // bound what it shows: it is taken when both have the same lives and as
    // many score digits, and after whole frames have been drawn.
    std::optional<Screenshot> pictureWithStatus(const std::string& name, Status& shown);
    // Pictures until one is ready, or the last one when none was in time.
    Screenshot pictureWhen(const std::string& name,
                           const std::function<bool(const Screenshot&)>& ready);
    // Waits until the picture comes at the new size.
    void resize(int width, int height);

    std::string dir_;
};
