// SPDX-License-Identifier: MIT
#include "running_game.h"

#include <utility>

namespace {

constexpr auto kResizeTimeout = 10s;
constexpr auto kPictureTimeout = 10s;

}  // namespace

std::string RunningGameTest::launch(const std::string& name) {
    dir_ = makeGameDir(name);
    startWithWindow({gamePath()}, dir_, soundToNowhere());
    if (window_.empty()) {
        return "";
    }
    return waitForStatusLine();
}

std::optional<Status> RunningGameTest::status() const {
    return parseStatus(title());
}

Screenshot RunningGameTest::screenshot(const std::string& name) {
    return takeScreenshot(xServer_, window_, savedAs(name));
}

std::string RunningGameTest::savedAs(const std::string& name) const {
    return dir_ + "/" + name + ".ppm";
}

std::optional<Screenshot> RunningGameTest::pictureWithStatus(const std::string& name,
                                                             Status& shown) {
    std::optional<Screenshot> shot;
    waitUntil(
        [&] {
            const std::optional<Status> before = status();
            Screenshot taken = screenshot(name);
            const std::optional<Status> after = status();
            // A score of 1 means a tenth of a second of play: frames have
            // been drawn by then, not only the first title set.
            if (!before || !after || before->score < 1 || taken.width == 0 ||
                before->lives != after->lives ||
                std::to_string(before->score).size() != std::to_string(after->score).size()) {
                return false;
            }
            shown = *after;
            shot = std::move(taken);
            return true;
        },
        kPictureTimeout);
    return shot;
}

Screenshot RunningGameTest::pictureWhen(const std::string& name,
                                        const std::function<bool(const Screenshot&)>& ready) {
    Screenshot shot;
    waitUntil(
        [&] {
            shot = screenshot(name);
            return shot.width > 0 && ready(shot);
        },
        kPictureTimeout);
    return shot;
}

void RunningGameTest::resize(int width, int height) {
    moveWindow(xServer_, window_, 0, 0);
    resizeWindow(xServer_, window_, width, height);
    // The first frames after the change may still be of the old size; the
    // right wall at the new right edge tells a picture drawn at the new size.
    const bool resized = waitUntil(
        [&] {
            const Screenshot shot = takeScreenshot(xServer_, window_);
            return shot.width == width && shot.height == height &&
                   nearColor(shot.at(width - 2, height / 2), kWallGrey) &&
                   nearColor(colorAt(shot, 24.5f, 350.5f), kWallGrey);
        },
        kResizeTimeout);
    ASSERT_TRUE(resized) << "the window did not come at " << width << "x" << height;
}
