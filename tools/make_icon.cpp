// SPDX-License-Identifier: MIT
// Writes the game's icon files from the same picture the game gives its
// window (render/icon_image):
//   make_icon <folder>   -> <folder>/hicolor/<N>x<N>/apps/<id>.png for the
//                           desktop's icon theme, and <folder>/<id>.ico for Windows
// PNG through zlib; the .ico holds BMP entries, and a PNG one at 256 pixels,
// as Windows' own icons do.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/icon_image.h"

namespace {

constexpr const char* kAppId = "io.github.quarmeldodge.QuarmelDodge";
constexpr int kThemeSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};
constexpr int kIcoSizes[] = {16, 24, 32, 48, 64, 256};

using Bytes = std::vector<std::uint8_t>;

void putBigEndian32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void putLittleEndian(Bytes& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

void putChunk(Bytes& png, const char* type, const Bytes& data) {
    putBigEndian32(png, static_cast<std::uint32_t>(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const uLong crc = crc32(0, png.data() + start, static_cast<uInt>(png.size() - start));
    putBigEndian32(png, static_cast<std::uint32_t>(crc));
}

// RGBA, 8 bits a channel; no time or text chunks, so the files only change
// when the picture does.
Bytes encodePng(const Bytes& rgba, int size) {
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    putBigEndian32(header, static_cast<std::uint32_t>(size));
    putBigEndian32(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // depth, RGBA, deflate, filter, no interlace
    putChunk(png, "IHDR", header);

    // Each row with the "up" filter: the picture is mostly flat areas.
    const size_t stride = static_cast<size_t>(size) * 4;
    Bytes raw;
    for (int y = 0; y < size; ++y) {
        raw.push_back(2);
        for (size_t i = 0; i < stride; ++i) {
            const std::uint8_t above = y > 0 ? rgba[(y - 1) * stride + i] : 0;
            raw.push_back(static_cast<std::uint8_t>(rgba[y * stride + i] - above));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    return png;
}

// A classic icon entry: a bottom-up 32-bit BGRA bitmap of twice the height
// (colour, then the 1-bit mask, which is all zero: the alpha decides).
Bytes encodeIcoBitmap(const Bytes& rgba, int size) {
    Bytes bmp;
    putLittleEndian(bmp, 40, 4);
    putLittleEndian(bmp, static_cast<std::uint32_t>(size), 4);
    putLittleEndian(bmp, static_cast<std::uint32_t>(2 * size), 4);
    putLittleEndian(bmp, 1, 2);   // planes
    putLittleEndian(bmp, 32, 2);  // bits per pixel
    for (int i = 0; i < 6; ++i) {
        putLittleEndian(bmp, 0, 4);  // no compression, sizes and palette unset
    }
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            bmp.insert(bmp.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    const size_t maskRow = static_cast<size_t>((size + 31) / 32) * 4;
    bmp.insert(bmp.end(), maskRow * size, 0);
    return bmp;
}

Bytes encodeIco() {
    std::vector<Bytes> images;
    for (const int size : kIcoSizes) {
        const Bytes rgba = drawIconImage(size);
        images.push_back(size >= 256 ? encodePng(rgba, size) : encodeIcoBitmap(rgba, size));
    }
    Bytes ico;
    putLittleEndian(ico, 0, 2);
    putLittleEndian(ico, 1, 2);  // an icon, not a cursor
    putLittleEndian(ico, static_cast<std::uint32_t>(images.size()), 2);
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int size = kIcoSizes[i];
        ico.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));  // 0 means 256
        ico.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
        putLittleEndian(ico, 0, 2);  // no palette, reserved
        putLittleEndian(ico, 1, 2);
        putLittleEndian(ico, 32, 2);
        putLittleEndian(ico, static_cast<std::uint32_t>(images[i].size()), 4);
        putLittleEndian(ico, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const Bytes& image : images) {
        ico.insert(ico.end(), image.begin(), image.end());
    }
    return ico;
}

bool writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string file = std::string(kAppId);
    for (const int size : kThemeSizes) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        if (!writeFile(folder / "hicolor" / dir / "apps" / (file + ".png"),
                       encodePng(drawIconImage(size), size))) {
            return 1;
        }
    }
    return writeFile(folder / (file + ".ico"), encodeIco()) ? 0 : 1;
}
