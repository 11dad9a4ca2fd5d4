#pragma once
// Small helpers shared by the media picture tests: patterned sheets, a scratch
// folder, the folder for pictures to look at, and running ImageMagick.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

#include "media/NimbraSheet.h"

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

inline std::filesystem::path outputDir()
{
    const char* env = std::getenv("VELMOR_TEST_OUTPUT");
    std::filesystem::path dir = env && *env ? env : "/tmp";
    std::filesystem::create_directories(dir);
    return dir;
}

// A fresh scratch folder, removed again by the destructor.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir()
    {
        path = std::filesystem::temp_directory_path() /
               ("velmor-media-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    static int& counter()
    {
        static int n = 0;
        return n;
    }
};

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

// Runs `convert <args>`; true on success.
inline bool runConvert(const std::string& args)
{
    return std::system(("convert " + args + " 2>/dev/null").c_str()) == 0;
}

}  // namespace fixtures
