// The sample game's artwork: every asset is written, read back with the
// player's own image readers, has the size its folder needs, keeps index 0
// for transparency only, and comes out the same on every run. A contact
// sheet of all assets and a composed town scene are written for looking at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "media/NimbraPng.h"
#include "media/NimbraXyz.h"
#include "platform/Files.h"
#include "tests/support/BoardImage.h"
#include "tests/support/TempFolder.h"
#include "tools/sample/Art.h"
#include "tools/sample/ArtPreview.h"

using namespace tools;

namespace {

// Drawn once, on first use, and kept until the program ends, so references from find() and
// pointers to its elements stay valid across tests.
const std::vector<ArtImage>& art()
{
    static const std::vector<ArtImage> all = drawAllArt();
    return all;
}

// A linear search by folder and name. A missing asset throws, which gtest reports as a failure of
// the calling test, so callers need no check of their own.
const ArtImage& find(const std::string& folder, std::string_view name)
{
    for (const ArtImage& a : art())
        if (a.folder == folder && a.name == name) return a;
    throw std::runtime_error("no asset " + folder + "/" + std::string(name));
}

// Lower chip k and upper chip u positions in the tileset.
std::pair<int, int> lowerPos(int k)
{
    // Chips lie six to a row in columns 96 pixels wide and 16 rows high, so a column holds 96. The
    // 18 cancels out, being a multiple of 6: chip 0 is at (192, 0), chip 95 at (272, 240), chip 96
    // at (288, 0).
    int i = k + 18;
    return {192 + 96 * ((i - 18) / 96) + 16 * (i % 6), 16 * (((i - 18) % 96) / 6)};
}
// The upper chips carry on in the column where the lower ones stop, 48 places down: chip 0 is at
// (288, 128) and chip 48 starts the next column at (384, 0).
std::pair<int, int> upperPos(int u) { return {288 + 96 * ((u + 48) / 96) + 16 * (u % 6), 16 * (((u + 48) % 96) / 6)}; }

// Counts by palette index, not by colour, so another index with the same RGB value is not counted.
// Each comparison adds 0 or 1.
int countIndex(const Canvas& c, int x, int y, int w, int h, uint8_t index)
{
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) n += c.get(i, j) == index;
    return n;
}

}  // namespace

TEST(ArtTest, EveryAssetIsWrittenAndReadsBackWithThePlayersReaders)
{
    testsupport::TempFolder game;
    std::vector<std::string> files = writeArt(game.path());
    // Path i is matched with asset i below, so writeArt must return its paths in the order of
    // drawAllArt. The equal count also keeps the index into art() in range.
    ASSERT_EQ(files.size(), art().size());
    for (size_t i = 0; i < files.size(); ++i) {
        const ArtImage& a = art()[i];
        SCOPED_TRACE(files[i]);
        ASSERT_TRUE(platform::fileExists(files[i]));
        std::vector<uint8_t> bytes = platform::readFile(files[i]);
        TNimbraBitmap bitmap;
        // The reader is chosen by the asset's declared format, not by the file's extension.
        if (a.format == ArtFormat::Xyz) ReadXyzImage(bitmap, bytes);
        else ReadPngImage(bitmap, bytes);
        EXPECT_EQ(bitmap.BitsPerPixel, 8);
        // These stop the test on a mismatch, because the row comparison reads Width pixels from
        // both images.
        ASSERT_EQ(bitmap.Width, a.image.width());
        ASSERT_EQ(bitmap.Height, a.image.height());
        // Going through ScanLine for each row keeps the comparison free of assumptions about the
        // bitmap's row order or padding.
        for (int y = 0; y < bitmap.Height; ++y)
            ASSERT_TRUE(std::equal(bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width,
                                   a.image.pixels().begin() + size_t(y) * a.image.width()))
                << "row " << y;
        // Index 0 has to come back as pure magenta in every asset, whatever the rest of its
        // palette holds.
        EXPECT_EQ(bitmap.Palette[0].Red, 255);
        EXPECT_EQ(bitmap.Palette[0].Green, 0);
        EXPECT_EQ(bitmap.Palette[0].Blue, 255);
    }
    // Both formats are in use, each asset folder has something.
    EXPECT_TRUE(platform::fileExists(game.path() + "ChipSet/World.xyz"));
    EXPECT_TRUE(platform::fileExists(game.path() + "CharSet/Heroes.png"));
    for (const char* folder : {"ChipSet", "CharSet", "FaceSet", "System", "System2", "Title", "GameOver", "Monster",
                               "Backdrop", "Battle", "Battle2", "BattleCharSet", "BattleWeapon", "Picture", "Panorama",
                               "Frame"})
        EXPECT_TRUE(platform::dirExists(game.path() + folder)) << folder;
}

TEST(ArtTest, SheetsHaveTheSizesTheirLoadersCutThemBy)
{
    struct Size {
        std::string folder;
        int width, height;  // 0: any; else exact
        int cellW, cellH;   // the size must be a multiple of these
    };
    // For example, a CharSet of 288x256 with cells of 72x128 holds 4 by 2 characters, and a
    // FaceSet is four faces of 48 wide with any whole number of rows. A cell of 1x1 leaves the
    // size free.
    const Size sizes[] = {
        {"ChipSet", 480, 256, 16, 16},   {"CharSet", 288, 256, 72, 128}, {"FaceSet", 192, 0, 48, 48},
        {"System", 160, 80, 8, 8},       {"System2", 80, 96, 16, 16},    {"Title", 320, 240, 1, 1},
        {"GameOver", 320, 240, 1, 1},    {"Backdrop", 320, 0, 1, 1},     {"Battle", 480, 0, 96, 96},
        {"Battle2", 640, 0, 128, 128},   {"BattleCharSet", 144, 0, 48, 48}, {"BattleWeapon", 192, 0, 64, 64},
        {"Panorama", 0, 0, 16, 16},      {"Frame", 320, 240, 1, 1},      {"Monster", 0, 0, 1, 1},
        {"Picture", 0, 0, 1, 1},
    };
    std::map<std::string, int> seen;
    for (const ArtImage& a : art()) {
        SCOPED_TRACE(a.folder + "/" + a.name);
        auto it = std::find_if(std::begin(sizes), std::end(sizes), [&](const Size& s) { return s.folder == a.folder; });
        // An asset in a folder without a row in the table stops the test here, before the iterator
        // is used. A new asset folder needs a row above.
        ASSERT_NE(it, std::end(sizes));
        if (it->width) {
            EXPECT_EQ(a.image.width(), it->width);
        }
        if (it->height) {
            EXPECT_EQ(a.image.height(), it->height);
        }
        EXPECT_EQ(a.image.width() % it->cellW, 0);
        EXPECT_EQ(a.image.height() % it->cellH, 0);
        // A width of 0 would pass the multiple-of-cell check, so it is ruled out separately.
        EXPECT_GT(a.image.width(), 0);
        ++seen[a.folder];
    }
    // A folder with no assets reads as 0 from the map and so fails the count.
    EXPECT_EQ(seen["Monster"], kMonsterCount);
    EXPECT_EQ(seen["Battle"], kBattleAnimationCount);
    EXPECT_EQ(seen["BattleCharSet"], 4);
    EXPECT_EQ(find("BattleCharSet", kBattlerNames[0]).image.height(), 48 * kBattlerRows);
    EXPECT_EQ(find("BattleWeapon", kBattleWeapons).image.height(), 64 * kWeaponRows);
    // A Battle sheet has five 96-pixel cells to a row, so one 192 high offers 192 / 96 * 5 = 10
    // cells. The last row may be partly used, hence at least and not exactly.
    for (int i = 0; i < kBattleAnimationCount; ++i)
        EXPECT_GE(find("Battle", kBattleAnimationNames[i]).image.height() / 96 * 5, kBattleAnimationCells[i]);
}

TEST(ArtTest, TransparencyIsWhereTheRenderersExpectIt)
{
    const Canvas& tiles = find("ChipSet", kChipSetWorld).image;
    // Water, animated tiles and autotiles are opaque (solid), as are the
    // lower chips; upper chip 0 is fully clear, drawn upper chips are not.
    EXPECT_EQ(countIndex(tiles, 0, 0, 192, 256, kClear), 0);
    // The 144 lower chips run from (192, 0) to (368, 112), just above upper chip 0.
    for (int k = 0; k < 144; ++k) {
        auto [x, y] = lowerPos(k);
        EXPECT_EQ(countIndex(tiles, x, y, 16, 16, kClear), 0) << "lower chip " << k;
    }
    auto [ux, uy] = upperPos(0);
    EXPECT_EQ(countIndex(tiles, ux, uy, 16, 16, kClear), 256);
    for (const ChipInfo& chip : kUpperChips) {
        // Entries without an upper tile have no position to look at.
        if (chip.tile == kUpperNone) continue;
        // Upper tile numbers start at 10000: tile 10005 is upper chip 5, at (368, 128). Fewer than
        // 256 clear pixels means at least one is drawn.
        auto [x, y] = upperPos(chip.tile - 10000);
        EXPECT_LT(countIndex(tiles, x, y, 16, 16, kClear), 256) << chip.name;
    }
    // Each autotile block is its own equivalence class: the chip at (16, 0)
    // of the block repeats the block's top-left chip.
    const int blocks[12][2] = {{0, 128}, {48, 128}, {0, 192}, {48, 192}, {96, 0}, {144, 0},
                               {96, 64}, {144, 64}, {96, 128}, {144, 128}, {96, 192}, {144, 192}};
    // Each pair is the top-left corner of a block. Its first 16x16 chip is compared with the one
    // directly to the right, pixel by pixel, stopping at the first difference.
    for (auto& b : blocks)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(tiles.get(b[0] + x, b[1] + y), tiles.get(b[0] + 16 + x, b[1] + y));
    // Title, game-over screens and backdrops are opaque.
    for (auto [folder, name] : {std::pair{"Title", kTitleScreen}, {"GameOver", kGameOverScreen},
                                {"Backdrop", kBackdropNames[0]}, {"Backdrop", kBackdropNames[1]}, {"Backdrop", kBackdropNames[2]}}) {
        const Canvas& c = find(folder, name).image;
        EXPECT_EQ(countIndex(c, 0, 0, c.width(), c.height(), kClear), 0) << name;
    }
    // The frame graphic is clear in the middle; faces, characters and monsters
    // have a clear background around a drawn figure.
    const Canvas& frame = find("Frame", kFrameGraphic).image;
    // A border of 16 pixels on each side of 320x240 leaves 288x208, and every pixel in there must
    // be clear.
    EXPECT_EQ(countIndex(frame, 16, 16, 288, 208, kClear), 288 * 208);
    const Canvas& heroes = find("CharSet", kCharSetHeroes).image;
    for (int n = 0; n < 8; ++n)
        for (int d = 0; d < 4; ++d)
            for (int p = 0; p < 3; ++p) {
                // Characters stand four across and two down, each a block of three patterns by
                // four directions. Character 5, direction 2, pattern 1 is at (72 + 24, 128 + 64) =
                // (96, 192).
                int x = (n % 4) * 72 + p * 24, y = (n / 4) * 128 + d * 32;
                int clear = countIndex(heroes, x, y, 24, 32, kClear);
                // Of the 768 pixels in a cell, more than 300 must be clear and more than 150
                // drawn, so both an empty cell and a filled one fail.
                EXPECT_GT(clear, 300);
                EXPECT_LT(clear, 24 * 32 - 150) << "character " << n << " dir " << d;
            }
}

TEST(ArtTest, WalkingPatternsDifferAndSideViewsMirror)
{
    for (const Canvas* sheet : {&find("CharSet", kCharSetHeroes).image, &find("CharSet", kCharSetTown).image})
        for (int n = 0; n < 8; ++n) {
            int bx = (n % 4) * 72, by = (n / 4) * 128;
            for (int d = 0; d < 4; ++d) {
                // The three walking patterns of one direction, left to right; b is the middle one.
                // All three pairs must differ, so no pattern may be reused within a direction.
                Canvas a = sheet->crop(bx, by + 32 * d, 24, 32), b = sheet->crop(bx + 24, by + 32 * d, 24, 32),
                       c = sheet->crop(bx + 48, by + 32 * d, 24, 32);
                EXPECT_NE(a.pixels(), b.pixels()) << n << "/" << d;
                EXPECT_NE(c.pixels(), b.pixels()) << n << "/" << d;
                EXPECT_NE(a.pixels(), c.pixels()) << n << "/" << d;
            }
            // Facing left is facing right mirrored.
            Canvas right = sheet->crop(bx + 24, by + 32, 24, 32), left = sheet->crop(bx + 24, by + 96, 24, 32);
            Canvas mirrored(24, 32);
            mirrored.blitMirrored(right, 0, 0, 24, 32, 0, 0, false);
            EXPECT_EQ(mirrored.pixels(), left.pixels()) << n;
            // Facing up and facing down differ (back and face).
            EXPECT_NE(sheet->crop(bx + 24, by, 24, 32).pixels(), sheet->crop(bx + 24, by + 64, 24, 32).pixels());
        }
}

TEST(ArtTest, SystemGraphicCellsHoldWhatTheTextRendererSamples)
{
    const Canvas& sys = find("System", kSystemGraphic).image;
    // The shadow index is a real colour and no swatch is clear.
    EXPECT_NE(sys.get(16, 32), kClear);
    EXPECT_NE(sys.get(0, 32), kClear);
    for (int c = 0; c < 20; ++c) {
        // Swatches are 16x16, ten to a row from y = 48; the 12x12 area checked starts 2 pixels in
        // and 4 down. Colour 13 is checked from (50, 68).
        int x = 16 * (c % 10) + 2, y = 48 + 16 * (c / 10) + 4;
        EXPECT_EQ(countIndex(sys, x, y, 12, 12, kClear), 0) << "colour " << c;
    }
    // The window background is opaque; the frame's inside is clear except
    // for the arrows.
    EXPECT_EQ(countIndex(sys, 0, 0, 32, 32, kClear), 0);
    // More than 100 of the 256 pixels must be clear, which leaves room for the arrows; the next
    // check wants something drawn in the upper half.
    EXPECT_GT(countIndex(sys, 40, 8, 16, 16, kClear), 100);
    EXPECT_LT(countIndex(sys, 40, 8, 16, 8, kClear), 16 * 8);
    // Timer digits differ from each other.
    for (int d = 1; d < 10; ++d) EXPECT_NE(sys.crop(32 + 8 * d, 32, 8, 16).pixels(), sys.crop(32, 32, 8, 16).pixels());
    const Canvas& sys2 = find("System2", kSystem2Graphic).image;
    // Each of the three cells, at y = 32, 48 and 64, needs at least one drawn pixel.
    for (int k = 0; k < 3; ++k) EXPECT_LT(countIndex(sys2, 64, 32 + 16 * k, 16, 16, kClear), 256) << "gauge " << k;
}

TEST(ArtTest, TheSameBytesOnEveryRun)
{
    // A second drawing in the same process, compared as encoded bytes with the shared first one.
    // State carried over from the first drawing, such as a random sequence that runs on, would
    // show up here, and so would a changed order.
    std::vector<ArtImage> again = drawAllArt();
    ASSERT_EQ(again.size(), art().size());
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(encodeArt(again[i]), encodeArt(art()[i])) << again[i].name;
}

TEST(ArtTest, WritesAContactSheetAndATownScene)
{
    // Contact sheet: every asset at 1:1, index 0 shown as a dark checker board.
    const int W = 1100;
    int x = 0, y = 0, rowH = 0;
    struct Placed {
        const ArtImage* a;
        int x, y;
    };
    std::vector<Placed> placed;
    for (const ArtImage& a : art()) {
        // Assets fill rows from left to right with gaps of 6: two 480-wide sheets sit at 0 and
        // 486, and a third at 972 would end at 1452, so it starts a new row. W must be at least
        // the width of the widest asset.
        if (x + a.image.width() > W) {
            x = 0;
            y += rowH + 6;
            rowH = 0;
        }
        placed.push_back({&a, x, y});
        x += a.image.width() + 6;
        // The tallest asset in a row decides where the next row starts.
        rowH = std::max(rowH, a.image.height());
    }
    // The height is known only after everything is placed, which is why placing and painting are
    // separate passes.
    const int H = y + rowH;
    std::vector<uint8_t> rgb(size_t(W) * H * 3, 40);
    for (const Placed& p : placed) {
        const Canvas& c = p.a->image;
        for (int j = 0; j < c.height(); ++j)
            for (int i = 0; i < c.width(); ++i) {
                uint8_t v = c.get(i, j);
                Rgb col = c.palette[v];
                // The checks are 8 pixels wide and counted from the asset's own corner, so they
                // look the same wherever it is placed.
                if (v == kClear) col = ((i / 8 + j / 8) % 2) ? Rgb{70, 70, 80} : Rgb{90, 90, 100};
                // Three bytes per pixel, rows top down, as writePng24 expects.
                uint8_t* d = &rgb[(size_t(p.y + j) * W + p.x + i) * 3];
                d[0] = col.r;
                d[1] = col.g;
                d[2] = col.b;
            }
    }
    const std::string out = testsupport::testOutputFolder();
    // A failure here does not stop the test, so the town scene is still written.
    EXPECT_TRUE(testsupport::writePng24(out + "art_contact_sheet.png", rgb, W, H));

    Canvas scene = drawPreviewScene(find("ChipSet", kChipSetWorld).image, find("CharSet", kCharSetHeroes).image,
                                    find("CharSet", kCharSetTown).image, 0);
    ASSERT_EQ(scene.width(), 320);
    EXPECT_EQ(countIndex(scene, 0, 0, 320, 240, kClear), 0);
    std::vector<uint8_t> srgb;
    // Indices become RGB through the scene's palette. Index 0 needs no checker board here, as the
    // check above finds none in the picture area.
    for (uint8_t v : scene.pixels()) {
        srgb.push_back(scene.palette[v].r);
        srgb.push_back(scene.palette[v].g);
        srgb.push_back(scene.palette[v].b);
    }
    EXPECT_TRUE(testsupport::writePng24(out + "art_town_scene.png", srgb, 320, 240));
}
