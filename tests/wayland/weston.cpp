// SPDX-License-Identifier: MIT
#include "weston.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "render/font.h"

namespace {

constexpr auto kWestonStartTimeout = 10s;
constexpr auto kWestonStopTimeout = 5s;

// Wide and tall enough for the game's window, its title bar and weston's
// panel wherever weston places it.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 900;

// Runs of the floor and ceiling lines shorter than this are not the arena's.
constexpr int kShortestLine = 200;

// The arena's lines and walls, in the game's view units.
constexpr float kArenaLeft = 50.0f;
constexpr float kArenaRight = 850.0f;
constexpr float kFloorTop = 654.0f;
constexpr float kCeilingTop = 106.0f;

// The heads-up score line: "SCORE:" and the digits, centred.
constexpr float kScoreCentre = 450.0f;
constexpr float kScoreTop = 55.0f;
constexpr float kScoreScale = 3.0f;
constexpr int kMostScoreDigits = 7;

bool isWallColor(Rgb8 c) {
    return nearColor(c, kWallGrey) || nearColor(c, kOuterStripeGrey) ||
           nearColor(c, kInnerStripeGrey);
}

// First and last pixel of each run of color at least kShortestLine long, with
// the first row it was seen in.
std::map<std::pair<int, int>, int> longRuns(const Screenshot& screen, Rgb8 color) {
    std::map<std::pair<int, int>, int> runs;
    for (int y = 0; y < screen.height; ++y) {
        int x = 0;
        while (x < screen.width) {
            if (!nearColor(screen.at(x, y), color)) {
                ++x;
                continue;
            }
            const int first = x;
            while (x < screen.width && nearColor(screen.at(x, y), color)) {
                ++x;
            }
            if (x - first >= kShortestLine) {
                runs.emplace(std::pair{first, x - 1}, y);
            }
        }
    }
    return runs;
}

// The character whose glyph has exactly these lit cells, or '\0'.
char glyphCharacter(const std::array<std::string, kGlyphRows>& cells) {
    for (const GlyphEntry& entry : kGlyphTable) {
        bool same = true;
        for (int row = 0; row < kGlyphRows && same; ++row) {
            same = entry.glyph.rows[row] == cells[row];
        }
        if (same) {
            return entry.character;
        }
    }
    return '\0';
}

// The line of the given length read from the picture; "" where a cell is
// neither lit nor dark or a glyph is unknown.
std::string readLine(const Screenshot& game, int characters) {
    const float advance = static_cast<float>(kGlyphAdvance) * kScoreScale;
    const float left = kScoreCentre - static_cast<float>(characters) * advance * 0.5f;
    std::string text;
    for (int i = 0; i < characters; ++i) {
        std::array<std::string, kGlyphRows> cells;
        for (int row = 0; row < kGlyphRows; ++row) {
            for (int col = 0; col < kGlyphColumns; ++col) {
                const Rgb8 c = colorAt(game,
                                       left + advance * static_cast<float>(i) +
                                           (static_cast<float>(col) + 0.5f) * kScoreScale,
                                       kScoreTop + (static_cast<float>(row) + 0.5f) * kScoreScale);
                if (nearColor(c, kScoreGreen)) {
                    cells[row] += '#';
                } else if (nearColor(c, kBlack)) {
                    cells[row] += '.';
                } else {
                    return "";
                }
            }
        }
        const char character = glyphCharacter(cells);
        if (character == '\0') {
            return "";
        }
        text += character;
    }
    return text;
}

// Whether a server listens on the socket at path, as the kernel lists it:
// the file is there from the server's bind on, but a client that connects
// before its listen is refused.
bool listeningAt(const std::string& path) {
    std::ifstream sockets("/proc/net/unix");
    std::string line;
    std::getline(sockets, line);  // the header
    while (std::getline(sockets, line)) {
        std::istringstream fields(line);
        std::string number, references, protocol, flags, type, state, inode, socketPath;
        if (fields >> number >> references >> protocol >> flags >> type >> state >> inode >>
                socketPath &&
            socketPath == path && flags == "00010000") {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<Weston> startWeston(const std::string& name) {
    Weston weston;
    weston.runtimeDir = makeTempDir(name + "-runtime");
    weston.socket = "quarmel-" + std::to_string(getpid());
    // No weston.ini: the machine's own must not change what the tests see.
    weston.process = startProgram(
        {"weston", "--backend=headless-backend.so", "--use-gl", "--debug", "--no-config",
         "--idle-time=0", "--socket=" + weston.socket, "--width=" + std::to_string(kScreenWidth),
         "--height=" + std::to_string(kScreenHeight)},
        weston.runtimeDir,
        {"XDG_RUNTIME_DIR=" + weston.runtimeDir,
         "WAYLAND_DISPLAY=", "WAYLAND_SOCKET=", "DISPLAY=", "LIBGL_ALWAYS_SOFTWARE=1"});
    // Clients may connect once weston listens on its socket: it answers them
    // when its set-up, shell included, is done.
    const std::string socketPath = weston.runtimeDir + "/" + weston.socket;
    if (!waitUntil([&] { return listeningAt(socketPath); }, kWestonStartTimeout)) {
        ADD_FAILURE() << "weston did not start: " << readFile(weston.process.stderrPath);
        stopWeston(weston);
        return std::nullopt;
    }
    return weston;
}

void stopWeston(Weston& weston) {
    stopChild(weston.process, kWestonStopTimeout);
}

std::vector<std::string> westonClientEnv(const Weston& weston) {
    return {"XDG_RUNTIME_DIR=" + weston.runtimeDir, "WAYLAND_DISPLAY=" + weston.socket,
            "WAYLAND_SOCKET=", "DISPLAY=", "LIBGL_ALWAYS_SOFTWARE=1"};
}

std::optional<Screenshot> tryWestonScreenshot(const Weston& weston, const std::string& shotDir) {
    // weston-screenshooter names its file by the second: one folder a shot.
    std::filesystem::remove_all(shotDir);
    std::filesystem::create_directories(shotDir);
    return parsePpm(
        runCommand("cd '" + shotDir + "' && XDG_RUNTIME_DIR='" + weston.runtimeDir +
                   "' WAYLAND_DISPLAY='" + weston.socket +
                   "' weston-screenshooter >/dev/null 2>screenshot.log && convert "
                   "wayland-screenshot-*.png -alpha off -depth 8 ppm:- 2>>screenshot.log"));
}

Screenshot westonScreenshot(const Weston& weston, const std::string& shotDir) {
    std::optional<Screenshot> shot = tryWestonScreenshot(weston, shotDir);
    if (!shot) {
        ADD_FAILURE() << "no screenshot in " << shotDir << ": "
                      << readFile(shotDir + "/screenshot.log");
        return {};
    }
    return *std::move(shot);
}

std::optional<PixelRect> findArena(const Screenshot& screen) {
    const std::map<std::pair<int, int>, int> floors = longRuns(screen, kFloorGrey);
    const std::map<std::pair<int, int>, int> ceilings = longRuns(screen, kCeilingGrey);
    for (const auto& [span, floorRow] : floors) {
        const auto ceiling = ceilings.find(span);
        if (ceiling == ceilings.end() || ceiling->second >= floorRow) {
            continue;
        }
        // Out from the lines' ends along the floor row, through the walls.
        int left = span.first;
        while (left > 0 && isWallColor(screen.at(left - 1, floorRow))) {
            --left;
        }
        int right = span.second + 1;
        while (right < screen.width && isWallColor(screen.at(right, floorRow))) {
            ++right;
        }
        // Up and down the plain wall at the window's left edge, left of the
        // stripes.
        const int column = left + (span.first - left) / 10;
        int top = floorRow;
        while (top > 0 && nearColor(screen.at(column, top - 1), kWallGrey)) {
            --top;
        }
        int bottom = floorRow + 1;
        while (bottom < screen.height && nearColor(screen.at(column, bottom), kWallGrey)) {
            ++bottom;
        }
        const PixelRect rect{left, top, right - left, bottom - top};
        // The lines must stand where the view puts them in a window of that
        // size, or this is not the arena.
        const auto near = [](int got, float want) { return std::abs(got - want) <= 2.0f; };
        const float sx = static_cast<float>(rect.width) / kViewWidth;
        const float sy = static_cast<float>(rect.height) / kViewHeight;
        if (near(span.first - left, kArenaLeft * sx) &&
            near(span.second + 1 - left, kArenaRight * sx) &&
            near(floorRow - top, kFloorTop * sy) && near(ceiling->second - top, kCeilingTop * sy)) {
            return rect;
        }
    }
    return std::nullopt;
}

Screenshot cropped(const Screenshot& screen, const PixelRect& rect) {
    Screenshot part;
    part.width = rect.width;
    part.height = rect.height;
    part.rgb.reserve(static_cast<size_t>(rect.width) * rect.height * 3);
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
        const auto row =
            screen.rgb.begin() + (static_cast<size_t>(y) * screen.width + rect.left) * 3;
        part.rgb.insert(part.rgb.end(), row, row + static_cast<size_t>(rect.width) * 3);
    }
    return part;
}

std::optional<int> readScore(const Screenshot& game) {
    std::optional<int> score;
    for (int digits = 1; digits <= kMostScoreDigits; ++digits) {
        const std::string line = readLine(game, 6 + digits);
        if (line.empty() || !line.starts_with("SCORE:")) {
            continue;
        }
        const std::string number = line.substr(6);
        if (number.find_first_not_of("0123456789") != std::string::npos ||
            (number.size() > 1 && number[0] == '0') || score) {
            return std::nullopt;
        }
        score = std::stoi(number);
    }
    return score;
}
