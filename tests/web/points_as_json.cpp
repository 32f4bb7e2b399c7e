// SPDX-License-Identifier: MIT
// The X11 tests' picture points, as JSON for the browser tests, so that both
// check the same places for the same colours:
//   web_picture_points arena | hearts LIVES | score SCORE | figure BOX_X | mute 0|1 | panel |
//                      shield BOX_X
//   web_picture_points colors | texts
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "picture_points.h"
#include "status_line.h"

namespace {

std::string json(Rgb8 color) {
    return "[" + std::to_string(color.r) + "," + std::to_string(color.g) + "," +
           std::to_string(color.b) + "]";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string set = argc > 1 ? argv[1] : "";
    const float value = argc > 2 ? std::strtof(argv[2], nullptr) : 0.0f;
    std::vector<PicturePoint> points;
    if (set == "colors") {
        std::cout << "{\"tolerance\":" << kColorTolerance << ",\"bodyBlue\":" << json(kBodyBlue)
                  << ",\"mutePink\":" << json(kMutePink) << ",\"panelRed\":" << json(kPanelRed)
                  << ",\"panelFrameRed\":" << json(kPanelFrameRed)
                  << ",\"fullHeartRed\":" << json(kFullHeartRed)
                  << ",\"shieldBlue\":" << json(kShieldBlue) << "}\n";
        return 0;
    }
    if (set == "texts") {
        // Plain ASCII without quotes or backslashes: written as they are.
        std::cout << "{\"statusStart\":\"" << kStatusLinePrefix << "\",\"keyHelp\":\"" << kKeyHelp
                  << "\",\"gameOverFlag\":\"" << kGameOverFlag << "\"}\n";
        return 0;
    }
    if (set == "arena") {
        points = arenaPoints();
    } else if (set == "hearts") {
        points = heartPoints(static_cast<int>(value));
    } else if (set == "score") {
        points = scoreLinePoints(static_cast<int>(value));
    } else if (set == "figure") {
        points = figurePoints(value);
    } else if (set == "mute") {
        points = mutePoints(value != 0.0f);
    } else if (set == "panel") {
        points = panelPoints();
    } else if (set == "shield") {
        points = shieldPoints(value);
    } else {
        std::cerr << "usage: web_picture_points arena | hearts N | score N | figure X | mute 0|1 | "
                     "panel | shield X\n";
        return 2;
    }
    std::cout << "[";
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PicturePoint& p = points[i];
        std::cout << (i == 0 ? "" : ",") << "{\"name\":\"" << p.name << "\",\"x\":" << p.x
                  << ",\"y\":" << p.y << ",\"color\":" << json(p.color) << "}";
    }
    std::cout << "]\n";
    return 0;
}
