#pragma once
// Image encoders for the sample-game writer and the tests: XYZ and 8-bit
// indexed PNG for game assets, 24-bit PNG for dumping a board to look at,
// and 8-bit BMP (several header kinds, bottom-up or top-down, RLE8) for
// reader fixtures. The same input always gives the same bytes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TNimbraBoard;
class TNimbraSheet;

namespace tools {

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;   // width x height palette indices, rows top down
    std::vector<uint8_t> palette;  // red, green, blue per entry; up to 256 entries
};

// The pixels and palette of a sheet.
IndexedImage imageOfSheet(const TNimbraSheet& sheet);

// "XYZ1", width, height, then one zlib stream (default level) of the
// 256-entry palette (missing entries black) and the pixels.
std::vector<uint8_t> encodeXyz(const IndexedImage& image);
// Colour type 3, bit depth 8, filter type 0 on every row, IDAT chunks of at
// most 64 KiB, CRCs filled in. The PLTE chunk holds the palette's entries.
std::vector<uint8_t> encodePng8(const IndexedImage& image);
// Colour type 2, bit depth 8 from red, green, blue bytes per pixel.
std::vector<uint8_t> encodePng24(int width, int height, std::span<const uint8_t> rgb);
// A board's RGB565 pixels widened to 8 bits per channel.
std::vector<uint8_t> encodeBoardPng(const TNimbraBoard& board);
void writeBoardPng(const TNimbraBoard& board, const std::string& path);

struct BmpOptions {
    int headerSize = 40;   // 12 (core), 40, 108 or 124
    bool topDown = false;  // not for the 12-byte header
    bool rle8 = false;     // not for the 12-byte header
};
// 8 bits per pixel with a 256-entry palette.
std::vector<uint8_t> encodeBmp8(const IndexedImage& image, const BmpOptions& options = {});

// Writes bytes to a file (through a temporary file renamed over the target).
void writeImageFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace tools
