#pragma once
// Helpers of the tileset, character-sheet and battle-animation tests: a game
// folder of the test's own, indexed images written into it, and a palette
// whose colours tell the palette index back, so that a drawn board says
// which source pixels it was drawn from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/QD_Resource.h"
#include "media/NimbraSheet.h"
#include "platform/Folders.h"
#include "tests/support/BoardImage.h"
#include "tests/support/TempFolder.h"
#include "tools/kit/ImageFiles.h"

namespace tiletest {

// Index i shows as red i mod 32, green i div 32 (blue 0): every index has
// its own RGB565 colour, and index 0 is black.
inline std::vector<uint8_t> codedPalette()
{
    std::vector<uint8_t> p;
    for (int i = 0; i < 256; ++i) {
        p.push_back(uint8_t((i & 31) << 3));
        p.push_back(uint8_t((i >> 5) << 2));
        p.push_back(0);
    }
    return p;
}

// The palette index a board pixel drawn opaquely with the coded palette
// (and default colour settings) came from.
inline int codedIndex(uint16_t pixel) { return (pixel >> 11) | (((pixel >> 5) & 63) << 5); }
inline uint16_t codedColour(int index) { return uint16_t(((index & 31) << 11) | ((index >> 5) << 5)); }

// A board pixel no sheet pixel of the coded palette draws (blue is set).
inline constexpr uint16_t kBackdrop = 0x001F;

inline void fillBoard(TNimbraBoard& board, uint16_t value)
{
    for (int y = 0; y < board.Height(); ++y)
        for (int x = 0; x < board.Width(); ++x) board.SetPixel(x, y, value);
}

// True when every pixel of the board holds `value`.
inline bool boardIsAll(const TNimbraBoard& board, uint16_t value)
{
    for (int y = 0; y < board.Height(); ++y)
        for (int x = 0; x < board.Width(); ++x)
            if (board.Pixel(x, y) != value) return false;
    return true;
}

inline uint16_t rgb565(int r, int g, int b) { return uint16_t((r << 11) | (g << 5) | b); }

// What a board blit makes of source colour s over destination d at an
// opacity below 255 (per channel (s x A + d x (257 - A)) >> 8, A = opacity + 1).
inline uint16_t mixed(uint16_t s, uint16_t d, int opacity)
{
    const int a = opacity + 1, b = 257 - a;
    return rgb565(((s >> 11) * a + (d >> 11) * b) >> 8, (((s >> 5) & 63) * a + ((d >> 5) & 63) * b) >> 8,
                  ((s & 31) * a + (d & 31) * b) >> 8);
}

inline tools::IndexedImage blankImage(int width, int height)
{
    tools::IndexedImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * size_t(height), 0);
    image.palette = codedPalette();
    return image;
}

inline uint8_t& pixelOf(tools::IndexedImage& image, int x, int y)
{
    return image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
}

// A game folder (and an empty settings file, so that no runtime package of
// the machine is used) for the length of one test.
class GameFolderTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder;

    void SetUp() override
    {
        GameFolder = folder.path();
        ProductRegistry.setPath(folder.path() + "cfg/Tessary.ini");
        platform::setExecutablePath(folder.path() + "Velmor");
    }
    void TearDown() override
    {
        GameFolder.clear();
        ProductRegistry.setPath("");
        platform::setExecutablePath("");
    }
    // Writes the image as an 8-bit PNG file "<subfolder>/<name>.png".
    void writeImage(const std::string& subfolder, const std::string& name, const tools::IndexedImage& image)
    {
        const std::vector<uint8_t> bytes = tools::encodePng8(image);
        folder.write(subfolder + "/" + name + ".png", std::string(bytes.begin(), bytes.end()));
    }
};

// Where pictures for looking at go.
inline std::string pictureFolder() { return testsupport::testOutputFolder(); }

}  // namespace tiletest
