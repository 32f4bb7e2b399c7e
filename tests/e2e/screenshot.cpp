// SPDX-License-Identifier: MIT
#include "screenshot.h"

#include <fstream>
#include <sstream>

// Holds pixels row by row, three bytes each, in one vector that parsePpm fills and writePpm writes
// out unchanged. The lookup checks no bounds, so x and y must lie inside the picture: at width
// 900, (2, 1) starts at byte (900 + 2) * 3 = 2706.
Rgb8 Screenshot::at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

std::optional<Screenshot> parsePpm(const std::string& ppm) {
    Screenshot shot;
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> shot.width >> shot.height >> maxValue;
    // Takes just the one whitespace byte that ends the header; skipping all whitespace could
    // swallow first pixels with values such as 10 or 32.
    in.get();
    if (!in || magic != "P6" || maxValue != 255 || shot.width <= 0 || shot.height <= 0) {
        return std::nullopt;
    }
    shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
    in.read(reinterpret_cast<char*>(shot.rgb.data()),
            static_cast<std::streamsize>(shot.rgb.size()));
    if (in.gcount() != static_cast<std::streamsize>(shot.rgb.size())) {
        return std::nullopt;
    }
    return shot;
}

void writePpm(const Screenshot& shot, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(shot.rgb.data()),
              static_cast<std::streamsize>(shot.rgb.size()));
}
