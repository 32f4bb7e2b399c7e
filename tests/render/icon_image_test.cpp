// SPDX-License-Identifier: MIT
// The icon's picture: the figure and the ball where they are drawn, smooth
// edges on a transparent ground, and the committed icon files made from it.
#include "render/icon_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "build_paths.h"

namespace {

struct Rgba8 {
    int r, g, b, a;
    bool operator==(const Rgba8&) const = default;
};

Rgba8 pixelAt(const std::vector<std::uint8_t>& image, int size, int x, int y) {
    const std::uint8_t* p = &image[(static_cast<size_t>(y) * size + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// At 64 pixels one pixel is one unit of the icon's layout.
TEST(IconImage, DrawsTheFigureAndTheBallInTheirColours) {
    const std::vector<std::uint8_t> image = drawIconImage(64);
    ASSERT_EQ(image.size(), 64u * 64u * 4u);
    struct Probe {
        const char* what;
        int x, y;
        Rgba8 expected;
    };
    const Probe probes[] = {
        {"top-left corner", 0, 0, {0, 0, 0, 0}},
        {"bottom-right corner", 63, 63, {0, 0, 0, 0}},
        {"ball", 43, 18, {255, 166, 64, 255}},
        {"ball's shine", 39, 13, {255, 255, 255, 255}},
        {"ball's rim", 43, 5, {38, 38, 46, 255}},
        {"head", 17, 26, {255, 199, 140, 255}},
        {"eye", 13, 20, {0, 0, 0, 255}},
        {"body", 17, 40, {51, 191, 242, 255}},
        {"left foot", 9, 55, {230, 230, 230, 255}},
        {"between the feet", 17, 57, {0, 0, 0, 0}},
    };
    for (const Probe& probe : probes) {
        EXPECT_EQ(pixelAt(image, 64, probe.x, probe.y), probe.expected) << probe.what;
    }
}

TEST(IconImage, EdgesAreSmoothAtEverySize) {
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::vector<std::uint8_t> image = drawIconImage(size);
        int partial = 0;
        int opaque = 0;
        for (size_t i = 3; i < image.size(); i += 4) {
            partial += image[i] > 0 && image[i] < 255;
            opaque += image[i] == 255;
        }
        EXPECT_GT(partial, size / 2) << size;
        // Figure and ball cover roughly a third of the square.
        EXPECT_GT(opaque, size * size / 5) << size;
        EXPECT_LT(opaque + partial, size * size / 2) << size;
    }
}

std::string decoded(const std::string& image) {
    std::string bytes;
    std::FILE* pipe = popen(("convert '" + image + "' -depth 8 rgba:- 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return bytes;
    }
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        bytes.append(buffer, n);
    }
    pclose(pipe);
    return bytes;
}

std::string asBytes(const std::vector<std::uint8_t>& image) {
    return std::string(image.begin(), image.end());
}

// The committed files were written from this very picture (tools/make_icon);
// a change to the drawing without writing them again fails here.
TEST(IconImage, CommittedIconFilesAreThePicture) {
    const std::string icons = std::string(kSourceDir) + "/release/icons/";
    const std::string id = "io.github.quarmeldodge.QuarmelDodge";
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string n = std::to_string(size);
        EXPECT_TRUE(decoded(icons + "hicolor/" + n + "x" + n + "/apps/" + id + ".png") ==
                    asBytes(drawIconImage(size)))
            << n << "x" << n << " PNG";
    }
    const int icoSizes[] = {16, 24, 32, 48, 64, 256};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(decoded(icons + id + ".ico[" + std::to_string(i) + "]") ==
                    asBytes(drawIconImage(icoSizes[i])))
            << icoSizes[i] << " pixel entry of the .ico";
    }
}

}  // namespace
