/*
 * Turns boards and raw RGB buffers into something a test can compare or look at: a 64-bit hash of
 * the pixels, or a PNG on disk. Both PNG writers check the dimensions first, encode in memory and
 * pass the bytes to one helper that reports a failed write as false.
 */
#include "tests/support/BoardImage.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <span>

#include "media/NimbraSheet.h"
#include "tools/kit/ImageFiles.h"

namespace testsupport {
namespace {

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    try {
        tools::writeImageFile(path, bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

uint64_t frameHash(const TNimbraBoard& board)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint8_t byte) {
        h ^= byte;
        h *= 1099511628211ull;
    };
    // Low byte first, so the hash does not depend on the host's byte order: 320 goes in as 40 01
    // 00 00 (hex).
    auto mix32 = [&](uint32_t v) {
        for (int s = 0; s < 32; s += 8) mix(static_cast<uint8_t>(v >> s));
    };
    // With the size mixed in, a 2x3 and a 3x2 board holding the same pixel sequence feed different
    // bytes.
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
    // An empty variable counts as unset, which also keeps back() below valid.
    std::string folder = env && *env ? env : "/tmp";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (folder.back() != '/') folder += '/';
    return folder;
}

bool writePng24(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height)
{
    // The size_t cast makes the whole product size_t. A longer buffer passes; the span drops the
    // surplus.
    if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * height * 3) return false;
    const std::span<const uint8_t> pixels(rgb.data(), size_t(width) * height * 3);
    return writeFile(path, tools::encodePng24(width, height, pixels));
}

bool writeBoardPng(const TNimbraBoard& board, const std::string& path)
{
    if (board.Width() <= 0 || board.Height() <= 0) return false;
    return writeFile(path, tools::encodeBoardPng(board));
}

}  // namespace testsupport
