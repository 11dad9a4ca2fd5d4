// The character-sheet cache: frames, placement, bush depth, translucency,
// grey, names without regard to case, failed loads, eviction, the map's
// preload, and a picture of a frame strip to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/QD_ChipSet.h"
#include "database/QD_Database.h"
#include "database/QD_Map.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "platform/SysUtils.h"
#include "tests/graphics/TileTestSheets.h"

namespace {

using tiletest::codedIndex;
using tiletest::kBackdrop;

// Every 24x32 frame names itself: pixel (0, 0) is its column plus 1, pixel
// (1, 0) its row plus 1, pixel (2, r) is 100 + r (the frame's row r), pixel
// (23, 31) is transparent, and the rest is index 64.
uint8_t codedCharPixel(int x, int y)
{
    const int fx = x % 24, fy = y % 32;
    if (fx == 0 && fy == 0) return uint8_t(x / 24 + 1);
    if (fx == 1 && fy == 0) return uint8_t(y / 32 + 1);
    if (fx == 2) return uint8_t(100 + fy);
    if (fx == 23 && fy == 31) return 0;
    return 64;
}

tools::IndexedImage codedCharSheet()
{
    tools::IndexedImage image = tiletest::blankImage(288, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 288; ++x) tiletest::pixelOf(image, x, y) = codedCharPixel(x, y);
    return image;
}

// A sheet of one colour: index 1 white (with the coded palette's index 0
// black).
tools::IndexedImage whiteCharSheet()
{
    tools::IndexedImage image = tiletest::blankImage(288, 256);
    std::fill(image.pixels.begin(), image.pixels.end(), uint8_t(1));
    image.palette[3] = image.palette[4] = image.palette[5] = 255;
    image.palette[6] = 255;  // index 2 pure red
    image.palette[7] = image.palette[8] = 0;
    return image;
}

uint16_t mix(uint16_t s, uint16_t d, int opacity) { return tiletest::mixed(s, d, opacity); }

class CharSets : public tiletest::GameFolderTest {
protected:
    TQelCharSetGraphic cache;
    TNimbraBoard board;

    void SetUp() override
    {
        GameFolderTest::SetUp();
        writeImage("CharSet", "Coded", codedCharSheet());
        writeImage("CharSet", "White", whiteCharSheet());
        board.SetSize(96, 96);
        tiletest::fillBoard(board, kBackdrop);
    }
    // The (column, row) of the frame whose top-left lands at (x, y).
    std::pair<int, int> frameAt(int x, int y) const
    {
        return {codedIndex(board.Pixel(x, y)) - 1, codedIndex(board.Pixel(x + 1, y)) - 1};
    }
};

TEST_F(CharSets, FramesOfEveryCharacterDirectionAndPattern)
{
    EXPECT_EQ(TQelCharSetGraphic::FrameRect(5, 2, 3), Bounds(96, 192, 24, 32));
    EXPECT_EQ(TQelCharSetGraphic::FrameRect(0, 0, 0), Bounds(0, 0, 24, 32));
    EXPECT_EQ(TQelCharSetGraphic::FrameRect(3, 1, 2), Bounds(264, 32, 24, 32));
    EXPECT_EQ(TQelCharSetGraphic::FrameRect(7, 3, 1), Bounds(240, 224, 24, 32));
    EXPECT_EQ(TQelCharSetGraphic::FrameRect(2, 4, 0), Bounds(144, 0, 24, 32));  // other directions add nothing

    const int index = cache.LoadSheet("Coded");
    for (int n = 0; n < 8; ++n)
        for (int d = 0; d < 4; ++d)
            for (int p = 0; p < 4; ++p) {
                tiletest::fillBoard(board, kBackdrop);
                cache.DrawCharacter(board, 40, 60, index, n, d, p, 0);
                const int column = (n % 4) * 3 + (p == 3 ? 1 : p), row = (n / 4) * 4 + d;
                ASSERT_EQ(frameAt(28, 28), std::pair(column, row)) << n << " " << d << " " << p;
            }
    // Bottom-centre at (40, 60): columns 28..51, rows 28..59, each in order.
    for (int r = 0; r < 32; ++r) EXPECT_EQ(codedIndex(board.Pixel(30, 28 + r)), 100 + r);
    EXPECT_EQ(board.Pixel(27, 40), kBackdrop);
    EXPECT_EQ(board.Pixel(52, 40), kBackdrop);
    EXPECT_EQ(board.Pixel(40, 27), kBackdrop);
    EXPECT_EQ(board.Pixel(40, 60), kBackdrop);
    // Not transparent: index 0 draws black; transparent: it is skipped.
    EXPECT_EQ(board.Pixel(51, 59), 0);
    cache.Transparent = true;
    tiletest::fillBoard(board, kBackdrop);
    cache.DrawCharacter(board, 40, 60, index, 0, 0, 0, 0);
    EXPECT_EQ(board.Pixel(51, 59), kBackdrop);
    EXPECT_EQ(codedIndex(board.Pixel(50, 59)), 64);
}

TEST_F(CharSets, BushDepthAndTranslucency)
{
    const int index = cache.LoadSheet("White");
    const uint16_t white = cache.SheetAt(index)->ColorTable[1];
    ASSERT_EQ(white, 0xFFFF);
    // (level, bush, rows at full opacity above the rest at half; -1:
    // nothing drawn)
    const struct {
        int level, bush, fullRows;
    } cases[] = {{0, 0, 32}, {2, 0, 32}, {2, 1, 21}, {2, 2, 16}, {2, 3, 0}, {0, 1, 21}, {5, 3, 0}, {2, 4, -1}, {2, -1, -1}};
    for (const auto& c : cases) {
        cache.Level = c.level;
        tiletest::fillBoard(board, 0);
        cache.DrawCharacter(board, 48, 64, index, 0, 0, 0, c.bush);
        const int full = 255 - 30 * c.level, half = full / 2;
        for (int r = 0; r < 32; ++r) {
            const uint16_t expected = c.fullRows < 0 ? 0 : r < c.fullRows ? mix(white, 0, full) : mix(white, 0, half);
            ASSERT_EQ(board.Pixel(40, 32 + r), expected)
                << "level " << c.level << " bush " << c.bush << " row " << r;
        }
        EXPECT_EQ(board.Pixel(35, 40), 0);
    }
    // Level 2 gives 195 and 97, as the sheet's opacity after the draw shows.
    cache.Level = 2;
    cache.DrawCharacter(board, 48, 64, index, 0, 0, 0, 1);
    EXPECT_EQ(cache.SheetAt(index)->Opacity, 97);
    cache.DrawCharacter(board, 48, 64, index, 0, 0, 0, 0);
    EXPECT_EQ(cache.SheetAt(index)->Opacity, 195);
}

TEST_F(CharSets, GreyDropsTheColourButKeepsTheBlend)
{
    const int index = cache.LoadSheet("White");
    TNimbraSheet& sheet = *cache.SheetAt(index);
    sheet.FillRect(sheet.GetBoundsRect(), 2);  // pure red
    cache.Grey = true;
    cache.DrawCharacter(board, 48, 64, index, 0, 0, 0, 0);
    const uint16_t grey = board.Pixel(48, 50);
    // Saturation 0: red 31 becomes grey 9 (green twice that).
    EXPECT_EQ(grey, uint16_t((9 << 11) | (18 << 5) | 9));
    cache.Grey = false;
    cache.DrawCharacter(board, 48, 64, index, 0, 0, 0, 0);
    EXPECT_EQ(board.Pixel(48, 50), 0xF800);
    // A flash blend set by the caller stays through the tone reset.
    sheet.ColorControl1.SetBlend(31, 31, 31, 32, true);
    sheet.ColorControl1.SetTone(50, 50, 50, 50, true);
    cache.DrawCharacter(board, 48, 64, index, 0, 0, 0, 0);
    EXPECT_EQ(board.Pixel(48, 50), 0xFFDF);
    EXPECT_EQ(sheet.ColorControl1.ToneR, 100);
    EXPECT_EQ(sheet.ColorControl1.Saturation, 100);
}

TEST_F(CharSets, NamesIgnoreCaseButNotTheBytesOfDoubleByteCharacters)
{
    const int a = cache.LoadSheet("Coded");
    EXPECT_EQ(cache.IndexOfSheet("CODED"), a);
    EXPECT_EQ(cache.IndexOfSheet("coded"), a);
    EXPECT_EQ(cache.LoadSheet("cOdEd"), a);
    EXPECT_EQ(cache.Sheets.size(), 1u);
    EXPECT_EQ(cache.IndexOfSheet("Code"), -1);

    EXPECT_TRUE(SameFileName("Hero1", "hERO1"));
    EXPECT_FALSE(SameFileName("Hero1", "Hero2"));
    // The trail byte 0x41 ('A') of a CP932 character is not a letter.
    EXPECT_FALSE(SameFileName("\x83\x41", "\x83\x61"));
    EXPECT_TRUE(SameFileName("a\x83\x41", "A\x83\x41"));
    EXPECT_FALSE(SameFileName("\x83", "\x84"));
}

TEST_F(CharSets, AFailedNameStaysCachedAndDrawsNothing)
{
    EXPECT_THROW(cache.LoadSheet("Missing"), Exception);
    ASSERT_EQ(cache.Names.size(), 1u);
    EXPECT_EQ(cache.Names[0], "Missing");
    EXPECT_TRUE(cache.InUse[0]);
    // Asked again, it is found without a new attempt.
    EXPECT_EQ(cache.LoadSheet("missing"), 0);
    for (bool transparent : {false, true}) {
        cache.Transparent = transparent;
        cache.DrawCharacter(board, 48, 64, 0, 0, 0, 0, 0);
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) ASSERT_EQ(board.Pixel(x, y), kBackdrop);
    }
    // A damaged file is the same.
    folder.write("CharSet/Damaged.png", std::string("\x89PNG\r\n\x1a\n garbage", 17));
    EXPECT_THROW(cache.LoadSheet("Damaged"), Exception);
    EXPECT_EQ(cache.IndexOfSheet("Damaged"), 1);
    // So is a name that would leave the folder, though the file it points at
    // is there: it is not found, and says so.
    EXPECT_THROW(cache.LoadSheet("../CharSet/Coded"), EFOpenError);
    EXPECT_EQ(cache.IndexOfSheet("../CharSet/Coded"), 2);
    EXPECT_EQ(cache.SheetAt(2)->Width, 0);
    // Indexes outside the cache draw nothing.
    cache.DrawCharacter(board, 48, 64, 7, 0, 0, 0, 0);
    cache.DrawCharacter(board, 48, 64, -1, 0, 0, 0, 0);
    EXPECT_EQ(board.Pixel(48, 50), kBackdrop);
    EXPECT_EQ(cache.SheetAt(7), nullptr);
}

// A cache of `count` entries (without files), those listed in use.
void fillCache(TQelCharSetGraphic& cache, int count, std::vector<int> inUse)
{
    cache.Clear();
    for (int i = 0; i < count; ++i) {
        cache.Names.push_back("S" + std::to_string(i));
        cache.Sheets.push_back(std::make_unique<TNimbraSheet>());
        cache.InUse.push_back(std::find(inUse.begin(), inUse.end(), i) != inUse.end());
    }
}

TEST_F(CharSets, EvictionDropsUnusedSheetsFromTheFrontDownToNineteen)
{
    // 25 sheets, only the 3rd and the last in use: 19 remain.
    fillCache(cache, 25, {2, 24});
    cache.EvictUnused();
    ASSERT_EQ(cache.Names.size(), 19u);
    ASSERT_EQ(cache.Sheets.size(), 19u);
    ASSERT_EQ(cache.InUse.size(), 19u);
    EXPECT_EQ(cache.Names[0], "S2");
    EXPECT_EQ(cache.Names[1], "S7");  // S0, S1 and S3..S6 went
    EXPECT_EQ(cache.Names[18], "S24");
    EXPECT_TRUE(cache.InUse[0]);

    // The newest stays even when it is not in use, and sheets in use are
    // never dropped, so more than 19 may remain.
    fillCache(cache, 22, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    cache.EvictUnused();
    EXPECT_EQ(cache.Names.size(), 21u);
    EXPECT_EQ(cache.Names[20], "S21");
    fillCache(cache, 20, {});
    cache.EvictUnused();
    EXPECT_EQ(cache.Names.size(), 19u);
    EXPECT_EQ(cache.Names[18], "S19");
    // Below 20 nothing goes.
    fillCache(cache, 19, {});
    cache.EvictUnused();
    EXPECT_EQ(cache.Names.size(), 19u);

    cache.ClearInUseMarks();
    EXPECT_TRUE(std::none_of(cache.InUse.begin(), cache.InUse.end(), [](bool b) { return b; }));
    cache.Transparent = true;
    cache.Level = 3;
    cache.Grey = true;
    cache.Clear();
    EXPECT_TRUE(cache.Names.empty() && cache.Sheets.empty() && cache.InUse.empty());
    EXPECT_FALSE(cache.Transparent || cache.Grey);
    EXPECT_EQ(cache.Level, 0);
}

TEST_F(CharSets, TheMapPreloadsItsEventsSheetsIntoTheCache)
{
    writeImage("ChipSet", "Tiles", tiletest::blankImage(480, 256));
    TQelChipSet chipSets;
    chipSets.SetCount(1);
    chipSets.ItemAt(0)->SheetName = "Tiles";
    TQelChipSet* const saved = QelChipSet;
    QelChipSet = &chipSets;
    struct Restore {
        TQelChipSet* saved;
        ~Restore() { QelChipSet = saved; }
    } restore{saved};

    TQelMap source;
    source.MapEvents.GetOrCreate(1)->Pages.GetOrCreate(1)->GraphicName = "coded";
    source.MapEvents.GetOrCreate(2)->Pages.GetOrCreate(1)->GraphicName = "White";
    source.MapEvents.GetOrCreate(2)->Pages.GetOrCreate(2)->GraphicName = "CODED";
    source.SaveToFile(folder.path() + "Map0001.qmu");

    TQelMap map;
    InstallMapGraphics(map);
    TQelCharSetGraphic& charSets = *CharSetGraphicOf(map);
    charSets.LoadSheet("Coded");  // from an earlier map
    for (int i = 0; i < 20; ++i) charSets.Names.push_back("Old" + std::to_string(i));
    for (int i = 0; i < 20; ++i) charSets.Sheets.push_back(std::make_unique<TNimbraSheet>());
    for (int i = 0; i < 20; ++i) charSets.InUse.push_back(true);
    map.LoadMap(1);
    EXPECT_EQ(ChipSetGraphicOf(map)->SheetName, "Tiles");
    // "Coded" was kept (in use again), "White" loaded, the old unused ones
    // dropped down to 19 entries.
    EXPECT_EQ(charSets.IndexOfSheet("coded"), 0);
    EXPECT_EQ(charSets.Names.size(), 19u);
    EXPECT_EQ(charSets.Names.back(), "White");
    EXPECT_TRUE(charSets.InUse[0]);
    EXPECT_FALSE(charSets.InUse[1]);
}

// A figure drawn to look like one: head, body of the character's colour,
// legs by pattern, eyes by direction.
tools::IndexedImage lookCharSheet()
{
    tools::IndexedImage im = tiletest::blankImage(288, 256);
    const uint8_t rgb[][3] = {{0, 0, 0},       {250, 215, 180}, {40, 30, 20},   {200, 50, 50},  {50, 90, 200},
                              {60, 160, 70},   {200, 170, 40},  {150, 60, 170}, {30, 30, 30},   {240, 240, 240},
                              {90, 60, 40}};
    im.palette.assign(256 * 3, 0);
    for (size_t i = 0; i < std::size(rgb); ++i)
        for (int c = 0; c < 3; ++c) im.palette[i * 3 + size_t(c)] = rgb[i][c];
    for (int n = 0; n < 8; ++n)
        for (int d = 0; d < 4; ++d)
            for (int p = 0; p < 3; ++p) {
                const int x0 = (n % 4) * 72 + 24 * p, y0 = (n / 4) * 128 + 32 * d;
                const uint8_t body = uint8_t(3 + n % 5);
                auto put = [&](int x, int y, uint8_t v) { tiletest::pixelOf(im, x0 + x, y0 + y) = v; };
                for (int y = 4; y < 14; ++y)
                    for (int x = 7; x < 17; ++x) put(x, y, 1);  // head
                for (int x = 7; x < 17; ++x) put(x, 4, 10), put(x, 5, 10);  // hair
                if (d == 0)
                    for (int y = 6; y < 12; ++y)
                        for (int x = 7; x < 17; ++x) put(x, y, 10);  // back of the head
                const int eyes[4][2] = {{-1, -1}, {13, 15}, {9, 14}, {8, 10}};
                if (d != 0)
                    for (int e = 0; e < 2; ++e) put(eyes[d][e], 9, 8);
                for (int y = 14; y < 25; ++y)
                    for (int x = 6; x < 18; ++x) put(x, y, body);  // body
                const int step = p == 0 ? -2 : p == 2 ? 2 : 0;
                for (int y = 25; y < 31; ++y) {
                    for (int x = 8; x < 11; ++x) put(x + (y > 27 ? step : 0), y, 2);
                    for (int x = 13; x < 16; ++x) put(x - (y > 27 ? step : 0), y, 2);
                }
            }
    return im;
}

TEST_F(CharSets, PictureOfAFrameStripWithBushDepths)
{
    writeImage("CharSet", "Look", lookCharSheet());
    const int index = cache.LoadSheet("Look");
    cache.Transparent = true;
    TNimbraBoard strip;
    strip.SetSize(16 * 28 + 4, 3 * 40 + 4);
    tiletest::fillBoard(strip, 0x4C89);  // grass green
    // Row 1: character 0, directions 0..3, patterns 0..3. Row 2: character 6
    // in the same frames. Row 3: bush 0, 1, 2, 3 and two translucency
    // levels, then grey.
    for (int d = 0; d < 4; ++d)
        for (int p = 0; p < 4; ++p) {
            cache.DrawCharacter(strip, 16 + 28 * (4 * d + p), 38, index, 0, d, p, 0);
            cache.DrawCharacter(strip, 16 + 28 * (4 * d + p), 78, index, 6, d, p, 0);
        }
    for (int bush = 0; bush < 4; ++bush) cache.DrawCharacter(strip, 16 + 28 * bush, 118, index, 2, 2, 0, bush);
    cache.Level = 2;
    cache.DrawCharacter(strip, 16 + 28 * 5, 118, index, 2, 2, 0, 0);
    cache.Level = 5;
    cache.DrawCharacter(strip, 16 + 28 * 6, 118, index, 2, 2, 0, 0);
    cache.Level = 0;
    cache.Grey = true;
    cache.DrawCharacter(strip, 16 + 28 * 8, 118, index, 2, 2, 0, 0);
    cache.Grey = false;
    EXPECT_TRUE(testsupport::writeBoardPng(strip, tiletest::pictureFolder() + "charset_strip.png"));
}

}  // namespace
