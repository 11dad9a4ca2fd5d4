#pragma once
// Looking at what the game drew: a hash of a board's pixels (to pin a frame
// in a test) and PNG files of boards (to look at them).
#include <cstdint>
#include <string>
#include <vector>

class TNimbraBoard;

namespace testsupport {

// FNV-1a over the width, the height and every pixel, row by row.
uint64_t frameHash(const TNimbraBoard& board);

// The folder for pictures written by tests: $VELMOR_TEST_OUTPUT, else /tmp
// (created when missing), with a trailing '/'.
std::string testOutputFolder();

// 24-bit RGB pixels (3 bytes each, rows top down) as a PNG file; false when
// the file cannot be written.
bool writePng24(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height);
// The board as a PNG file (RGB565 widened to 8 bits per channel).
bool writeBoardPng(const TNimbraBoard& board, const std::string& path);

// The 8-bit channels of an RGB565 pixel.
inline void rgb565ToRgb(uint16_t p, uint8_t& r, uint8_t& g, uint8_t& b)
{
    r = static_cast<uint8_t>(((p >> 11) & 31) * 255 / 31);
    g = static_cast<uint8_t>(((p >> 5) & 63) * 255 / 63);
    b = static_cast<uint8_t>((p & 31) * 255 / 31);
}

}  // namespace testsupport
