#include "tests/support/BoardImage.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "media/NimbraSheet.h"

namespace testsupport {
namespace {

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    put32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

uint64_t frameHash(const TNimbraBoard& board)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint8_t byte) {
        h ^= byte;
        h *= 1099511628211ull;
    };
    auto mix32 = [&](uint32_t v) {
        for (int s = 0; s < 32; s += 8) mix(static_cast<uint8_t>(v >> s));
    };
    mix32(static_cast<uint32_t>(board.Width()));
    mix32(static_cast<uint32_t>(board.Height()));
    for (int y = 0; y < board.Height(); ++y) {
        const uint16_t* row = board.GetScanLine(y);
        for (int x = 0; x < board.Width(); ++x) {
            mix(static_cast<uint8_t>(row[x]));
            mix(static_cast<uint8_t>(row[x] >> 8));
        }
    }
    return h;
}

std::string testOutputFolder()
{
    const char* env = std::getenv("VELMOR_TEST_OUTPUT");
    std::string folder = env && *env ? env : "/tmp";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (folder.back() != '/') folder += '/';
    return folder;
}

bool writePng24(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height)
{
    if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * height * 3) return false;
    std::vector<uint8_t> raw;
    raw.reserve((size_t(width) * 3 + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        const uint8_t* row = rgb.data() + size_t(y) * width * 3;
        raw.insert(raw.end(), row, row + size_t(width) * 3);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, static_cast<uint32_t>(width));
    put32(ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
}

bool writeBoardPng(const TNimbraBoard& board, const std::string& path)
{
    int w = board.Width(), h = board.Height();
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const uint16_t* row = board.GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            rgb565ToRgb(row[x], p[0], p[1], p[2]);
        }
    }
    return writePng24(path, rgb, w, h);
}

}  // namespace testsupport
