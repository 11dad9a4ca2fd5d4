// The tileset graphic: chip layout and flags, every autotile and water
// shape, the water and animated-tile frames, lower and upper chips, scaling,
// and a picture of a shaped test map to look at.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "database/QD_ChipSet.h"
#include "database/QD_Map.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "platform/SysUtils.h"
#include "tests/graphics/TileTestSheets.h"

namespace {

using tiletest::codedIndex;
using tiletest::kBackdrop;

// Every 8x8 subtile of the coded tileset names itself: its top-left pixel is
// its column in 8-pixel units plus 1, the pixel right of it its row plus 1,
// and the other pixels (index 64 + their place in the subtile) show that the
// whole subtile arrived in order.
uint8_t codedTilePixel(int x, int y)
{
    const int px = x % 8, py = y % 8;
    if (px == 0 && py == 0) return uint8_t(x / 8 + 1);
    if (px == 1 && py == 0) return uint8_t(y / 8 + 1);
    return uint8_t(64 + px + 8 * py);
}

tools::IndexedImage codedTileset()
{
    tools::IndexedImage image = tiletest::blankImage(480, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 480; ++x) tiletest::pixelOf(image, x, y) = codedTilePixel(x, y);
    auto clear = [&](int x0, int y0) {
        for (int y = y0; y < y0 + 16; ++y)
            for (int x = x0; x < x0 + 16; ++x) tiletest::pixelOf(image, x, y) = 0;
    };
    auto copyChip = [&](int fromX, int fromY, int toX, int toY) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                tiletest::pixelOf(image, toX + x, toY + y) = tiletest::pixelOf(image, fromX + x, fromY + y);
    };
    clear(192, 0);                               // lower chip 18 (tile 5000): all clear
    clear(288, 128);                             // upper chip 0 (tile 10000): all clear
    tiletest::pixelOf(image, 215, 15) = 0;       // lower chip 19 (tile 5001): one clear pixel
    tiletest::pixelOf(image, 85, 100) = 0;       // animated tile 2: one clear pixel
    copyChip(16, 128, 0, 192);                   // block 2's first chip = block 0's chip at (16, 0)
    copyChip(96, 0, 112, 0);                     // block 4's chip at (16, 0) = its own first chip
    return image;
}

// The subtile (in 8-pixel units of the sheet) whose coded pixels lie at
// (x, y) and (x + scale, y) of the board.
TQelSubtile subtileAt(const TNimbraBoard& board, int x, int y, int scale = 1)
{
    return {codedIndex(board.Pixel(x, y)) - 1, codedIndex(board.Pixel(x + scale, y)) - 1};
}

// The four quadrants of a 16x16 cell drawn at (x, y).
TQelSubtiles cellAt(const TNimbraBoard& board, int x, int y)
{
    return {subtileAt(board, x, y), subtileAt(board, x + 8, y), subtileAt(board, x, y + 8),
            subtileAt(board, x + 8, y + 8)};
}

std::string show(const TQelSubtiles& s)
{
    std::string out;
    for (const TQelSubtile& t : s) out += "(" + std::to_string(t.X) + "," + std::to_string(t.Y) + ")";
    return out;
}

TQelSubtiles shifted(TQelSubtiles s, int dx, int dy)
{
    for (TQelSubtile& t : s) {
        t.X += dx;
        t.Y += dy;
    }
    return s;
}

// The sides and cut corners of a variant as the map's shaping tables give
// them (a corner bit next to a set side is not a cut corner), so drawing and
// shaping are checked against each other.
struct SidesFromShaping {
    bool left, top, right, bottom;
    bool cut[4];  // top-left, top-right, bottom-left, bottom-right
};
SidesFromShaping sidesOf(int variant)
{
    const int b = VariantToBits[size_t(variant)];
    SidesFromShaping s{};
    s.left = b & kNeighbourLeft;
    s.top = b & kNeighbourUp;
    s.right = b & kNeighbourRight;
    s.bottom = b & kNeighbourDown;
    s.cut[0] = (b & kNeighbourUpLeft) && !s.left && !s.top;
    s.cut[1] = (b & kNeighbourUpRight) && !s.right && !s.top;
    s.cut[2] = (b & kNeighbourDownLeft) && !s.left && !s.bottom;
    s.cut[3] = (b & kNeighbourDownRight) && !s.right && !s.bottom;
    return s;
}

TQelSubtiles expectedAutoTile(int v)
{
    if (v == 49) return {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
    const SidesFromShaping s = sidesOf(v);
    TQelSubtiles out;
    for (int q = 0; q < 4; ++q) {
        const bool right = q & 1, bottom = q & 2;
        if (s.cut[q]) {
            out[size_t(q)] = {4 + right, bottom};
            continue;
        }
        const int x = !right ? (s.left ? 0 : s.right ? 4 : 2) : (s.right ? 5 : s.left ? 1 : 3);
        const int y = !bottom ? (s.top ? 2 : s.bottom ? 6 : 4) : (s.bottom ? 7 : s.top ? 3 : 5);
        out[size_t(q)] = {x, y};
    }
    return out;
}

TQelSubtiles expectedWater(int kind, int v)
{
    const int bx = kind == 1 ? 6 : 0;
    if (v == 49) {
        const int ox = kind == 2 ? 0 : bx, oy = kind == 2 ? 12 : 0;
        return {{{ox, oy}, {ox + 1, oy}, {ox, oy + 1}, {ox + 1, oy + 1}}};
    }
    const SidesFromShaping s = sidesOf(v);
    const int centre = kind == 2 ? 14 : 8;
    TQelSubtiles out;
    for (int q = 0; q < 4; ++q) {
        const int qx = q & 1, qy = (q & 2) >> 1;
        const bool h = qx ? s.right : s.left, vv = qy ? s.bottom : s.top;
        out[size_t(q)] = h && vv ? TQelSubtile{bx + qx, qy}
                         : h      ? TQelSubtile{bx + qx, 2 + qy}
                         : vv     ? TQelSubtile{bx + qx, 4 + qy}
                         : s.cut[q] ? TQelSubtile{bx + qx, 6 + qy}
                                    : TQelSubtile{qx, centre + qy};
    }
    return out;
}

class ChipSetGraphic : public tiletest::GameFolderTest {
protected:
    TQelChipSetItem record{1};
    TQelChipSetGraphic graphic;
    TNimbraBoard board;

    void SetUp() override
    {
        GameFolderTest::SetUp();
        writeImage("ChipSet", "coded", codedTileset());
        record.SheetName = "coded";
        graphic.BindChipSet(&record);
        board.SetSize(64, 64);
        tiletest::fillBoard(board, kBackdrop);
    }
    TQelSubtiles draw(int id, int counter = 0)
    {
        tiletest::fillBoard(board, kBackdrop);
        graphic.DrawTile(board, 0, 0, 16, id, counter);
        return cellAt(board, 0, 0);
    }
    bool boardUntouched() const { return tiletest::boardIsAll(board, kBackdrop); }
};

TEST_F(ChipSetGraphic, EveryAutoTileShapeOfSeveralBlocks)
{
    // Blocks 0, 5 and 11 lie in different columns and rows of the sheet.
    const std::pair<int, TQelSubtile> blocks[] = {{0, {0, 16}}, {5, {18, 0}}, {11, {18, 24}}};
    for (const auto& [b, origin] : blocks)
        for (int v = 0; v < 50; ++v) {
            const int id = 4000 + 50 * b + v;
            EXPECT_EQ(show(draw(id)), show(shifted(expectedAutoTile(v), origin.X, origin.Y))) << "tile " << id;
        }
    // A few shapes written out.
    EXPECT_EQ(show(draw(4046)), show({{{0, 18}, {5, 18}, {0, 23}, {5, 23}}}));  // all four sides
    EXPECT_EQ(show(draw(4049)), show({{{0, 16}, {1, 16}, {0, 17}, {1, 17}}}));  // whole chip
    EXPECT_EQ(show(draw(4000)), show({{{2, 20}, {3, 20}, {2, 21}, {3, 21}}}));  // no border
    EXPECT_EQ(show(draw(4015)), show({{{4, 16}, {5, 16}, {4, 17}, {5, 17}}}));  // four cut corners
    EXPECT_EQ(show(draw(4017)), show({{{0, 20}, {5, 16}, {0, 21}, {1, 21}}}));  // left side, top-right cut
    EXPECT_EQ(show(draw(4033)), show({{{2, 18}, {3, 18}, {2, 23}, {3, 23}}}));  // top and bottom
    EXPECT_EQ(show(draw(4047)), show(draw(4000)));
    EXPECT_EQ(show(draw(4048)), show(draw(4000)));
}

TEST_F(ChipSetGraphic, EveryWaterShapeOfTheThreeKindsAndTheDeepPieces)
{
    for (int kind = 0; kind < 3; ++kind)
        for (int v = 0; v < 50; ++v) {
            const int id = 1000 * kind + v;
            EXPECT_EQ(show(draw(id)), show(expectedWater(kind, v))) << "tile " << id;
        }
    EXPECT_EQ(show(draw(750)), show({{{0, 10}, {1, 10}, {0, 11}, {1, 11}}}));   // deep bits 15
    EXPECT_EQ(show(draw(1000)), show(draw(0)));                                   // kinds 0 and 1 share the centre
    EXPECT_EQ(show(draw(0)), show({{{0, 8}, {1, 8}, {0, 9}, {1, 9}}}));
    EXPECT_EQ(show(draw(2000)), show({{{0, 14}, {1, 14}, {0, 15}, {1, 15}}}));
    EXPECT_EQ(show(draw(2750)), show({{{0, 12}, {1, 12}, {0, 13}, {1, 13}}}));
    EXPECT_EQ(show(draw(1046)), show({{{6, 0}, {7, 0}, {6, 1}, {7, 1}}}));       // kind 1 borders at x 48
    // Single deep bits replace their own quadrant only: bit 1 top-left,
    // 2 top-right, 4 bottom-left, 8 bottom-right.
    EXPECT_EQ(show(draw(16 + 50 * 1)), show({{{0, 10}, {1, 8}, {0, 3}, {1, 9}}}));
    EXPECT_EQ(show(draw(1000 + 50 * 2)), show({{{0, 8}, {1, 10}, {0, 9}, {1, 9}}}));
    EXPECT_EQ(show(draw(50 * 4)), show({{{0, 8}, {1, 8}, {0, 11}, {1, 9}}}));
    EXPECT_EQ(show(draw(2000 + 50 * 8)), show({{{0, 14}, {1, 14}, {0, 15}, {1, 13}}}));
}

TEST_F(ChipSetGraphic, WaterFramesFollowTheTilesetsOrderAndSpeed)
{
    // Default: frames 0, 1, 2, 1 (16 pixels apart), one step every 24 frames.
    const std::pair<int, int> byDefault[] = {{0, 0}, {23, 0}, {24, 2}, {47, 2}, {48, 4}, {71, 4},
                                             {72, 2}, {95, 2}, {96, 0}, {120, 2}, {24 * 400 + 50, 4}};
    for (const auto& [counter, dx] : byDefault) {
        EXPECT_EQ(show(draw(0, counter)), show(shifted(expectedWater(0, 0), dx, 0))) << "counter " << counter;
        EXPECT_EQ(show(draw(750, counter)), show(shifted(draw(750, 0), dx, 0))) << "deep, counter " << counter;
        EXPECT_EQ(show(draw(1046, counter)), show(shifted(draw(1046, 0), dx, 0))) << "kind 1, counter " << counter;
    }
    // Order 1 and speed 1: frames 0, 1, 2 every 12 frames.
    record.WaterAnimationOrder = 1;
    record.WaterAnimationSpeed = 1;
    const std::pair<int, int> fast[] = {{0, 0}, {11, 0}, {12, 2}, {24, 4}, {35, 4}, {36, 0}, {48, 2}};
    for (const auto& [counter, dx] : fast)
        EXPECT_EQ(show(draw(0, counter)), show(shifted(expectedWater(0, 0), dx, 0))) << "counter " << counter;
    // Each setting on its own.
    record.WaterAnimationOrder = 0;
    EXPECT_EQ(draw(0, 36)[0].X, 2);  // step 3 of 0, 1, 2, 1
    record.WaterAnimationOrder = 1;
    record.WaterAnimationSpeed = 0;
    EXPECT_EQ(draw(0, 72)[0].X, 0);  // step 3 of 0, 1, 2
    // A counter that has wrapped below zero keeps to the frames.
    EXPECT_GE(draw(0, -25)[0].X, 0);
    EXPECT_LE(draw(0, -25)[0].X, 4);
}

TEST_F(ChipSetGraphic, AnimatedTilesStepDownTheirColumnEverySixFrames)
{
    for (int a = 0; a < 3; ++a)
        for (int counter = 0; counter < 30; ++counter) {
            const int frame = (counter / 6) % 4;
            const int x8 = (48 + 16 * a) / 8, y8 = (64 + 16 * frame) / 8;
            EXPECT_EQ(show(draw(3000 + 50 * a + 7, counter)), show({{{x8, y8}, {x8 + 1, y8}, {x8, y8 + 1}, {x8 + 1, y8 + 1}}}))
                << "tile " << 3000 + 50 * a << " counter " << counter;
        }
}

TEST_F(ChipSetGraphic, LowerAndUpperChipsComeFromTheirPlaces)
{
    // (tile id, left and top pixel of its chip on the sheet)
    const struct {
        int id, x, y;
    } cases[] = {
        {5001, 208, 0},   {5002, 224, 0},   {5005, 272, 0},  {5006, 192, 16}, {5095, 272, 240},
        {5096, 288, 0},   {5143, 368, 112}, {10001, 304, 128}, {10047, 368, 240}, {10048, 384, 0},
        {10143, 464, 240}, {19999, 464, 240}, {10200, 464, 240},
    };
    for (const auto& c : cases) {
        const TQelSubtiles got = draw(c.id);
        EXPECT_EQ(show(got), show({{{c.x / 8, c.y / 8}, {c.x / 8 + 1, c.y / 8}, {c.x / 8, c.y / 8 + 1},
                                   {c.x / 8 + 1, c.y / 8 + 1}}}))
            << "tile " << c.id;
    }
    // The whole chip arrives pixel for pixel.
    draw(5002);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(codedIndex(board.Pixel(x, y)), codedTilePixel(224 + x, y)) << x << "," << y;
}

TEST_F(ChipSetGraphic, AllClearChipsAreSkippedOnlyOnATransparentSheet)
{
    // Opaque sheet: the clear chips draw index 0 (black).
    for (int id : {5000, 10000}) {
        draw(id);
        EXPECT_EQ(board.Pixel(0, 0), 0) << id;
        EXPECT_EQ(board.Pixel(15, 15), 0) << id;
        EXPECT_EQ(board.Pixel(16, 16), kBackdrop) << id;
    }
    graphic.SetTransparent(true);
    EXPECT_TRUE(graphic.Sheet.Transparent);
    for (int id : {5000, 10000}) {
        draw(id);
        EXPECT_TRUE(boardUntouched()) << id;
    }
    // A chip with one clear pixel is drawn, around that pixel.
    draw(5001);
    EXPECT_EQ(board.Pixel(7, 15), kBackdrop);
    EXPECT_EQ(codedIndex(board.Pixel(6, 15)), codedTilePixel(214, 15));
}

TEST_F(ChipSetGraphic, TilesOutsideTheRangesDrawNothing)
{
    for (int id : {-1, 3150, 3999, 4600, 4999, 5144, 9999, 20000, 65535}) {
        draw(id);
        EXPECT_TRUE(boardUntouched()) << id;
    }
}

TEST_F(ChipSetGraphic, SizesOtherThanSixteenScaleEverySubtile)
{
    // A chip at 32: every pixel doubled.
    tiletest::fillBoard(board, kBackdrop);
    graphic.DrawTile(board, 4, 2, 32, 5002, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(codedIndex(board.Pixel(4 + x, 2 + y)), codedTilePixel(224 + x / 2, y / 2)) << x << "," << y;
    EXPECT_EQ(board.Pixel(3, 2), kBackdrop);
    EXPECT_EQ(board.Pixel(36, 2), kBackdrop);
    // An autotile at 32: quadrants of 16, each a doubled subtile.
    tiletest::fillBoard(board, kBackdrop);
    graphic.DrawTile(board, 0, 0, 32, 4046, 0);
    EXPECT_EQ(subtileAt(board, 0, 0, 2), (TQelSubtile{0, 18}));
    EXPECT_EQ(subtileAt(board, 16, 0, 2), (TQelSubtile{5, 18}));
    EXPECT_EQ(subtileAt(board, 0, 16, 2), (TQelSubtile{0, 23}));
    EXPECT_EQ(subtileAt(board, 16, 16, 2), (TQelSubtile{5, 23}));
    EXPECT_EQ(board.Pixel(32, 0), kBackdrop);
    // Half size: a whole 16x16 chip shrunk to 8x8 at the cell.
    tiletest::fillBoard(board, kBackdrop);
    graphic.DrawTile(board, 0, 0, 8, 4049, 0);
    EXPECT_EQ(codedIndex(board.Pixel(0, 0)), 1);  // column 0 plus 1
    EXPECT_EQ(board.Pixel(8, 0), kBackdrop);
    EXPECT_EQ(board.Pixel(0, 8), kBackdrop);
}

TEST_F(ChipSetGraphic, OpaqueChipsAndEquivalentBlocks)
{
    // Water and the two first animated tiles have no clear pixel; the
    // third animated tile has one; lower chips by their own pixels.
    const std::pair<int, bool> opaque[] = {{0, true},     {1049, true},  {2999, true},  {3000, true},  {3050, true},
                                           {3100, false}, {4000, true},  {4599, true},  {5000, false}, {5001, false},
                                           {5002, true},  {5143, true},  {10000, false}, {10143, false}, {5144, false},
                                           {9999, false}, {-1, false},   {65535, false}};
    for (const auto& [id, expected] : opaque) EXPECT_EQ(graphic.IsChipOpaque(id), expected) << id;

    // Block 2's first chip matches block 0's chip at (16, 0); block 4's chip
    // at (16, 0) matches its own first chip; no other block has a match.
    for (int i = 6; i < 18; ++i) {
        const int expected = i == 6 ? 8 : i == 10 ? 10 : -1;
        EXPECT_EQ(graphic.SameAsIndex(i), expected) << i;
    }
    EXPECT_EQ(graphic.SameAsIndex(-1), -1);
    EXPECT_EQ(graphic.SameAsIndex(18), -1);
    // Positions of the autotile chips are their blocks.
    EXPECT_EQ(graphic.LowerChips[6].Position, ChipPosition(0, 16));
    EXPECT_EQ(graphic.LowerChips[17].Position, ChipPosition(18, 24));
}

TEST_F(ChipSetGraphic, TheSheetLoadsOnlyWhenItsNameChanges)
{
    // Another image under the same name is not read again.
    tools::IndexedImage other = tiletest::blankImage(480, 256);
    std::fill(other.pixels.begin(), other.pixels.end(), uint8_t(200));
    writeImage("ChipSet", "coded", other);
    TQelChipSetItem sameName{2};
    sameName.SheetName = "coded";
    graphic.BindChipSet(&sameName);
    EXPECT_EQ(graphic.ChipSet, &sameName);
    EXPECT_EQ(draw(5002)[0], (TQelSubtile{28, 0}));
    // A new name loads (letter case of the file name does not matter).
    writeImage("ChipSet", "Plain", other);
    TQelChipSetItem plain{3};
    plain.SheetName = "PLAIN";
    graphic.BindChipSet(&plain);
    draw(5002);
    EXPECT_EQ(codedIndex(board.Pixel(0, 0)), 200);
    EXPECT_TRUE(graphic.IsChipOpaque(5000));
    // Without a tileset the sheet is empty.
    graphic.BindChipSet(nullptr);
    EXPECT_EQ(graphic.SheetName, "");
    draw(5002);
    EXPECT_EQ(board.Pixel(0, 0), 0);
    EXPECT_FALSE(graphic.IsChipOpaque(0));
}

TEST_F(ChipSetGraphic, AMissingImageRaisesAndLeavesNothingSolid)
{
    // A name without a file, and names that would leave the folder: the
    // image is there, but may not be reached that way, so it is not found.
    for (const char* name : {"nowhere", "../ChipSet/coded", "/ChipSet/coded"}) {
        SCOPED_TRACE(name);
        graphic.BindChipSet(&record);
        ASSERT_TRUE(graphic.IsChipOpaque(5002));
        TQelChipSetItem missing{4};
        missing.SheetName = name;
        EXPECT_THROW(graphic.BindChipSet(&missing), Exception);
        EXPECT_EQ(graphic.SheetName, name);
        for (int id : {0, 3000, 4000, 5002}) EXPECT_FALSE(graphic.IsChipOpaque(id)) << id;
        graphic.SetTransparent(true);
        draw(5002);
        EXPECT_TRUE(boardUntouched());
    }
}

TEST_F(ChipSetGraphic, OpacityLevelsOfCharactersDrawnFromTheTileset)
{
    graphic.SetOpacityLevel(0);
    EXPECT_EQ(graphic.Sheet.Opacity, 255);
    graphic.SetOpacityLevel(2);
    EXPECT_EQ(graphic.Sheet.Opacity, 195);
    graphic.SetOpacityLevel(7);
    EXPECT_EQ(graphic.Sheet.Opacity, 45);
    graphic.SetOpacityLevel(0);
}

TEST_F(ChipSetGraphic, TheMapOwnsTheGraphicsOfThisLayer)
{
    TQelMap map;
    InstallMapGraphics(map);
    ASSERT_NE(ChipSetGraphicOf(map), nullptr);
    ASSERT_NE(CharSetGraphicOf(map), nullptr);
    TQelChipSetGraphic* installed = ChipSetGraphicOf(map);
    InstallMapGraphics(map);  // kept when there
    EXPECT_EQ(ChipSetGraphicOf(map), installed);
    installed->BindChipSet(&record);
    // Shaping asks the map's tileset graphic which blocks are equivalent.
    EXPECT_EQ(map.LowerLayer.SameAsIndex(6), 8);
    EXPECT_EQ(map.LowerLayer.SameAsIndex(7), -1);
}

// ---------------------------------------------------------------------------
// A tileset drawn to look like one, and a shaped map drawn with it.

enum Colour : uint8_t {
    cClear = 0, cWater, cWaterLight, cShore, cDeep, cGrass, cGrassEdge, cGrassLight, cLake, cMud,
    cOcean, cRed, cYellow, cDirt, cWall, cWallDark, cTrunk, cLeaves, cLeavesLight, cRock, cOceanLight,
};

std::vector<uint8_t> lookPalette()
{
    const uint8_t rgb[][3] = {{0, 0, 0},       {40, 90, 200},   {140, 190, 250}, {225, 205, 130}, {25, 55, 150},
                              {70, 170, 60},   {30, 95, 30},    {130, 215, 100}, {70, 150, 200},  {140, 105, 70},
                              {15, 30, 110},   {230, 60, 60},   {245, 225, 70},  {160, 120, 80},  {140, 140, 150},
                              {80, 80, 95},    {110, 70, 30},   {35, 120, 40},   {90, 185, 70},   {165, 165, 165},
                              {60, 90, 170}};
    std::vector<uint8_t> p;
    for (const auto& c : rgb) p.insert(p.end(), c, c + 3);
    p.resize(256 * 3, 0);
    return p;
}

struct Patch {
    bool left = false, top = false, right = false, bottom = false;
    bool cut[4] = {false, false, false, false};  // top-left, top-right, bottom-left, bottom-right
};

// A rectangle of `fill` with a 3-pixel edge of `edge` on its bordered sides,
// small notches at its cut corners and a sprinkle of `light` that moves
// with `phase`.
void paintPatch(tools::IndexedImage& im, int x0, int y0, int w, int h, uint8_t fill, uint8_t edge, uint8_t light,
                const Patch& p, int phase = 0)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool l = x < 3, t = y < 3, r = x >= w - 3, b = y >= h - 3;
            const bool onEdge = (p.left && l) || (p.top && t) || (p.right && r) || (p.bottom && b);
            const bool notch = (p.cut[0] && l && t) || (p.cut[1] && r && t) || (p.cut[2] && l && b) || (p.cut[3] && r && b);
            uint8_t v = fill;
            if (onEdge || notch)
                v = edge;
            else if ((x * 5 + y * 3 + phase * 4) % 13 == 0)
                v = light;
            tiletest::pixelOf(im, x0 + x, y0 + y) = v;
        }
}

void paintWaterColumn(tools::IndexedImage& im, int x0, uint8_t fill, uint8_t shore, int phase)
{
    paintPatch(im, x0, 0, 16, 16, fill, shore, cWaterLight, {true, true, true, true, {}}, phase);
    paintPatch(im, x0, 16, 16, 16, fill, shore, cWaterLight, {true, false, true, false, {}}, phase);
    paintPatch(im, x0, 32, 16, 16, fill, shore, cWaterLight, {false, true, false, true, {}}, phase);
    paintPatch(im, x0, 48, 16, 16, fill, shore, cWaterLight, {false, false, false, false, {true, true, true, true}}, phase);
}

tools::IndexedImage lookTileset()
{
    tools::IndexedImage im = tiletest::blankImage(480, 256);
    im.palette = lookPalette();
    for (int f = 0; f < 3; ++f) {
        paintWaterColumn(im, 16 * f, cWater, cShore, f);       // kind 0
        paintWaterColumn(im, 48 + 16 * f, cLake, cMud, f);     // kind 1
        paintPatch(im, 16 * f, 64, 16, 16, cWater, cWater, cWaterLight, {}, f);     // centre
        paintPatch(im, 16 * f, 80, 16, 16, cDeep, cDeep, cWaterLight, {}, f);       // deep pieces of kinds 0, 1
        paintPatch(im, 16 * f, 96, 16, 16, cDeep, cDeep, cOceanLight, {}, f);       // kind 2: whole and shallow pieces
        paintPatch(im, 16 * f, 112, 16, 16, cOcean, cOcean, cOceanLight, {}, f);    // kind 2 centre
    }
    // Animated tiles: a flower that opens, a sparkle that moves, a flame.
    for (int a = 0; a < 3; ++a)
        for (int k = 0; k < 4; ++k) {
            const int x0 = 48 + 16 * a, y0 = 64 + 16 * k;
            paintPatch(im, x0, y0, 16, 16, cGrass, cGrass, cGrassLight, {});
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const int dx = x - 8, dy = y - 8;
                    const int r = a == 0 ? 1 + k : 3;
                    const int cx = a == 1 ? 2 * k - 3 : 0;
                    if ((dx - cx) * (dx - cx) + dy * dy <= r * r)
                        tiletest::pixelOf(im, x0 + x, y0 + y) = a == 2 ? ((x + y + k) % 2 ? cRed : cYellow) : (a == 0 ? cRed : cYellow);
                }
        }
    // Autotile blocks: 0 grass, the others in further colours.
    const uint8_t fills[4][3] = {{cGrass, cGrassEdge, cGrassLight}, {cDirt, cMud, cYellow}, {cRock, cWallDark, cWall},
                                  {cLeaves, cGrassEdge, cLeavesLight}};
    for (int b = 0; b < 12; ++b) {
        const uint8_t* c = fills[b % 4];
        const uint16_t pos = TQelChipSetGraphic::AutoTileBlockPosition(b);
        const int x0 = ChipPositionX(pos) * 8, y0 = ChipPositionY(pos) * 8;
        paintPatch(im, x0, y0, 16, 16, c[0], c[1], c[2], {true, true, true, true, {}});
        paintPatch(im, x0 + 16, y0, 16, 16, c[0], c[0], c[2], {});
        paintPatch(im, x0 + 32, y0, 16, 16, c[0], c[1], c[2], {false, false, false, false, {true, true, true, true}});
        paintPatch(im, x0, y0 + 16, 48, 48, c[0], c[1], c[2], {true, true, true, true, {}});
    }
    // Lower chips: grass, dirt, a wall, flowers; upper chips: a tree, a rock.
    auto chipAt = [](uint16_t pos) { return std::pair{ChipPositionX(pos) * 8, ChipPositionY(pos) * 8}; };
    auto [gx, gy] = chipAt(TQelChipSetGraphic::LowerChipPosition(18));
    paintPatch(im, gx, gy, 16, 16, cGrass, cGrass, cGrassLight, {});
    auto [dx, dy] = chipAt(TQelChipSetGraphic::LowerChipPosition(19));
    paintPatch(im, dx, dy, 16, 16, cDirt, cDirt, cMud, {});
    auto [wx, wy] = chipAt(TQelChipSetGraphic::LowerChipPosition(20));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            tiletest::pixelOf(im, wx + x, wy + y) = (y % 4 == 3 || (x + (y / 4 % 2) * 4) % 8 == 7) ? cWallDark : cWall;
    auto [tx, ty] = chipAt(TQelChipSetGraphic::UpperChipPosition(1));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int ddx = x - 8, ddy = y - 6;
            uint8_t v = cClear;
            if (ddx * ddx + ddy * ddy <= 30) v = (ddx + ddy) < -3 ? cLeavesLight : cLeaves;
            else if (y >= 11 && x >= 7 && x <= 9) v = cTrunk;
            tiletest::pixelOf(im, tx + x, ty + y) = v;
        }
    auto [rx, ry] = chipAt(TQelChipSetGraphic::UpperChipPosition(2));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int ddx = x - 8, ddy = y - 10;
            if (ddx * ddx + 2 * ddy * ddy <= 30) tiletest::pixelOf(im, rx + x, ry + y) = ddy < -1 ? cWall : cRock;
        }
    return im;
}

TEST_F(ChipSetGraphic, PictureOfAShapedMapAndOfEveryShape)
{
    writeImage("ChipSet", "look", lookTileset());
    TQelChipSetItem look{5};
    look.SheetName = "look";
    TQelMap map;
    map.ChipSetGraphic = std::make_unique<TQelChipSetGraphic>();
    TQelChipSetGraphic& g = *ChipSetGraphicOf(map);
    g.BindChipSet(&look);
    g.SetTransparent(true);

    // Paint like the editor's pen: every cell shaped against its neighbours.
    TQelMapLayer& lower = map.LowerLayer;
    auto pen = [&](int tile, auto inside) {
        lower.PenTile = uint16_t(tile);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x)
                if (inside(x, y)) lower.ShapeAround(x, y);
    };
    pen(0, [](int, int) { return true; });
    pen(2000, [](int x, int y) { return x >= 16 || (x >= 14 && y >= 10); });
    pen(4000, [](int x, int y) {
        const int dx = x - 7, dy = y - 7;
        return dx * dx * 9 + dy * dy * 16 <= 330 && !(x == 3 && y == 4);
    });
    pen(1000, [](int x, int y) { return (x >= 6 && x <= 8 && y >= 6 && y <= 8) || (x == 9 && y == 7); });
    pen(4000 + 50, [](int x, int y) { return y == 10 && x >= 4 && x <= 11; });  // a dirt road
    lower.SetTile(3, 7, 3000);
    lower.SetTile(11, 6, 3050);
    lower.SetTile(12, 8, 3100);
    lower.SetTile(4, 5, 5002);  // a bit of wall
    lower.SetTile(5, 5, 5002);
    TQelMapLayer& upper = map.UpperLayer;
    for (auto [x, y] : {std::pair{4, 8}, {10, 4}, {11, 4}, {9, 11}}) upper.SetTile(x, y, 10001);
    for (auto [x, y] : {std::pair{12, 10}, {2, 7}}) upper.SetTile(x, y, 10002);

    TNimbraBoard screen;
    screen.SetSize(320, 240);
    for (int counter : {0, 30}) {
        screen.Clear();
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x) g.DrawTile(screen, 16 * x, 16 * y, 16, lower.GetTile(x, y), counter);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x) g.DrawTile(screen, 16 * x, 16 * y, 16, upper.GetTile(x, y), counter);
        const std::string path = tiletest::pictureFolder() + "tileset_map_" + std::to_string(counter) + ".png";
        EXPECT_TRUE(testsupport::writeBoardPng(screen, path)) << path;
    }
    // The grass island's border cells are not plain grass.
    EXPECT_NE(lower.GetTile(7, 3) % 50, 0);
    EXPECT_EQ(lower.GetTile(7, 7), 1000);

    // Every shape at double size: autotile 0 on the first two rows, then
    // water of kinds 0, 1 and 2 (variant v in column v mod 25).
    TNimbraBoard shapes;
    shapes.SetSize(25 * 36, 8 * 36);
    tiletest::fillBoard(shapes, 0x4208);
    const int bases[4] = {4000, 0, 1000, 2000};
    for (int row = 0; row < 4; ++row)
        for (int v = 0; v < 50; ++v)
            g.DrawTile(shapes, 2 + 36 * (v % 25), 2 + 36 * (2 * row + v / 25), 32, bases[row] + v, 0);
    EXPECT_TRUE(testsupport::writeBoardPng(shapes, tiletest::pictureFolder() + "tileset_shapes.png"));
}

}  // namespace
