// SPDX-License-Identifier: MIT
// A picture as 8-bit RGB, read from and written to binary PPM (P6), the form
// ImageMagick hands it over in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Rgb8 {
    int r;
    int g;
    int b;
};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    Rgb8 at(int x, int y) const;
};

// nullopt unless ppm is one whole 8-bit P6 picture.
std::optional<Screenshot> parsePpm(const std::string& ppm);
void writePpm(const Screenshot& shot, const std::string& path);
