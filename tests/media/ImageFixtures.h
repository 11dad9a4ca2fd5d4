#pragma once
// Small helpers shared by the media picture tests: patterned sheets, files
// of bytes, PPM pictures, running ImageMagick, and checking what a reader
// made of a file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "media/NimbraSheet.h"
#include "tests/support/TempFolder.h"

namespace fixtures {

// A palette whose entries all differ: entry i is (i, 255 - i, i * 7 mod 256).
inline void fillDistinctPalette(TNimbraSheet& sheet)
{
    for (int i = 0; i < 256; ++i) sheet.SetPaletteEntry(i, uint8_t(i), uint8_t(255 - i), uint8_t(i * 7));
    sheet.UpdateColorTable();
}

// A sheet whose pixel (x, y) is (x + y * width) mod 255 + 1 (never 0).
inline void makePatternSheet(TNimbraSheet& sheet, int width, int height)
{
    sheet.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) sheet.GetScanLine(y)[x] = uint8_t((x + y * width) % 255 + 1);
    fillDistinctPalette(sheet);
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes a binary PPM of width x height whose pixel (x, y) has the palette
// colour of index paletteIndex(x, y) (red i*step, green 255-i*step, blue
// i*mul mod 256); returns the red, green, blue bytes written.
inline std::vector<uint8_t> writePpm(const std::string& path, int width, int height, int step, int mul,
                                     const std::function<int(int, int)>& paletteIndex)
{
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int i = paletteIndex(x, y);
            rgb.insert(rgb.end(), {uint8_t(i * step), uint8_t(255 - i * step), uint8_t(i * mul % 256)});
        }
    const std::string head = "P6 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
    std::vector<uint8_t> file(head.begin(), head.end());
    file.insert(file.end(), rgb.begin(), rgb.end());
    writeBytes(path, file);
    return rgb;
}

inline constexpr const char* kNoConvert =
    "ImageMagick's convert is not installed; the fixtures written by another encoder need it";

inline bool haveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

// Runs `convert <args>` inside `folder` (so that nothing it might write
// under a relative name lands in the caller's working folder); true on
// success.
inline bool runConvert(const testsupport::TempFolder& folder, const std::string& args)
{
    return std::system(("cd '" + folder.path() + "' && convert " + args + " 2>/dev/null").c_str()) == 0;
}

// Every pixel of an 8-bit bitmap has the colour of `rgb` (3 bytes a pixel).
inline void expectColours(const TNimbraBitmap& bitmap, const std::vector<uint8_t>& rgb)
{
    ASSERT_EQ(bitmap.BitsPerPixel, 8);
    ASSERT_EQ(size_t(bitmap.Width) * bitmap.Height * 3, rgb.size());
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        const TNimbraPaletteEntry& e = bitmap.Palette[bitmap.Pixels[i]];
        ASSERT_EQ(e.Red, rgb[i * 3]) << i;
        ASSERT_EQ(e.Green, rgb[i * 3 + 1]) << i;
        ASSERT_EQ(e.Blue, rgb[i * 3 + 2]) << i;
    }
}

// What a reader makes of a file: "loaded", "read error", "out of memory" or
// the message of the exception it raised.
template <class Reader>
std::string readOutcome(Reader&& read)
{
    try {
        read();
        return "loaded";
    } catch (const EReadError&) {
        return "read error";
    } catch (const EOutOfMemory&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace fixtures
