// Boards and the sheet blits: modes, clipping, brightness, stretch, zoom,
// rotation and wave.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>

#include "media/NimbraPng.h"
#include "media/NimbraSheet.h"
#include "tests/media/ImageFixtures.h"
#include "tests/support/BoardImage.h"
#include "tools/kit/ImageFiles.h"

namespace {

// Checks the board's drawing calls against expected pixels worked out by hand, against a second
// blit that must match, or against a slow reference walk. The parameterized suites run once per
// blit path: SetUp selects the path in a setting that outlives the test, and TearDown puts it back
// to Fast. A blit also changes its sheet, because it pushes the board's brightness into the sheet
// and rebuilds the colour table, so comparisons give each side its own sheet or read the table
// after drawing. The last test switches paths itself and compares the two results directly.
constexpr uint16_t kBackground = 0x1234;

// Stores the 16-bit value as it is through SetPixel. FillRect would not do here: it takes a 24-bit
// colour and scales it by the board's brightness.
void fillBoard(TNimbraBoard& board, uint16_t value)
{
    for (int y = 0; y < board.Height(); ++y)
        for (int x = 0; x < board.Width(); ++x) board.SetPixel(x, y, value);
}

// Every board pixel, for comparing whole boards.
std::vector<uint16_t> pixelsOf(const TNimbraBoard& board)
{
    // Rows are appended top to bottom, so pixel (x, y) sits at index y * Width + x. When a
    // comparison fails at index i on a 64 wide board, the place is x = i % 64, y = i / 64.
    std::vector<uint16_t> out;
    for (int y = 0; y < board.Height(); ++y)
        for (int x = 0; x < board.Width(); ++x) out.push_back(board.Pixel(x, y));
    return out;
}

// Every blit test runs on the plain and on the fast path.
struct BlitPaths : ::testing::TestWithParam<NimbraBlitPath> {
    // The path is set through a free function and stays set after the test. TearDown therefore
    // restores Fast, so that tests outside these suites do not inherit Plain.
    void SetUp() override { SetNimbraBlitPath(GetParam()); }
    void TearDown() override { SetNimbraBlitPath(NimbraBlitPath::Fast); }
};
std::string pathName(const ::testing::TestParamInfo<NimbraBlitPath>& info)
{
    // GoogleTest appends this to the test name, so it may hold only letters, digits and
    // underscores. The picture test also uses it to name its output file.
    return info.param == NimbraBlitPath::Plain ? "Plain" : "Fast";
}
const auto bothPaths = ::testing::Values(NimbraBlitPath::Plain, NimbraBlitPath::Fast);

// These add nothing to BlitPaths. GoogleTest takes the suite name from the fixture type, so a
// separate type gives each group its own name and its own instantiation at the end.
struct Board : BlitPaths {};
struct BoardRows : BlitPaths {};
struct BoardRotated : BlitPaths {};
struct BoardWave : BlitPaths {};
struct BoardPicture : BlitPaths {};

// Gives each test a fresh 64x48 board filled with the background, plus a sheet that the test fills
// itself. This SetUp replaces the base one, so it has to call BlitPaths::SetUp, or the Plain run
// would silently use whatever path was set before. TearDown is inherited.
struct BoardFixture : BlitPaths {
    TNimbraBoard board;
    TNimbraSheet sheet;
    void SetUp() override
    {
        BlitPaths::SetUp();
        board.SetSize(64, 48);
        fillBoard(board, kBackground);
    }
    // Looks the colour up in the sheet's current table, so after a blit has pushed a brightness
    // the result follows it. The coordinates are not checked: callers must keep them inside the
    // sheet.
    uint16_t colourAt(int sx, int sy) const { return sheet.ColorTable[sheet.GetScanLine(sy)[sx]]; }
};

TEST_P(Board, SizeClearPitchAndFill)
{
    TNimbraBoard board;
    EXPECT_EQ(board.Width(), 0);
    EXPECT_EQ(board.Brightness, 100);
    board.SetSize(320, 240);
    EXPECT_EQ(board.Width(), 320);
    EXPECT_EQ(board.Height(), 240);
    // The pitch counts bytes and the pointer difference below counts 16-bit pixels: 320 pixels * 2
    // bytes = 640.
    EXPECT_EQ(board.Pitch, 640);
    EXPECT_EQ(board.GetScanLine(1) - board.GetTopRow(), 320);
    board.SetPixel(5, 5, 77);
    board.SetSize(320, 240);  // same size: cleared
    EXPECT_EQ(board.Pixel(5, 5), 0);

    // A one-row board still has a pitch, so that it clears and draws.
    TNimbraBoard row;
    row.SetSize(8, 1);
    row.SetPixel(3, 0, 9);
    row.Clear();
    EXPECT_EQ(row.Pixel(3, 0), 0);

    struct FillCase {
        int brightness;
        uint32_t colour;
        uint16_t expected;
    };
    // The colours are 0x00BBGGRR and the results 5-6-5 bits. For 0x004080FF at 100: red 255 >> 3 =
    // 31, green 128 >> 2 = 32, blue 64 >> 3 = 8. At 50 the channels are halved first: 127 >> 3 =
    // 15, 64 >> 2 = 16, 32 >> 3 = 4. Above 100 the colour moves towards white, so black at 150
    // becomes 127 per channel and at 200 full white.
    const FillCase cases[] = {
        {100, 0x004080FF, 31 * 2048 + 32 * 32 + 8},  // red in the low byte
        {0, 0x00FFFFFF, 0},
        {200, 0x00000000, 0xFFFF},
        {50, 0x004080FF, 15 * 2048 + 16 * 32 + 4},
        {150, 0x00000000, (127 >> 3) * 2048 + (127 >> 2) * 32 + (127 >> 3)},
    };
    // The board is not cleared between cases: each fill covers the one before. The two zero checks
    // lie just past the exclusive right and bottom edges, so they would also catch an earlier case
    // that drew too far.
    for (const FillCase& c : cases) {
        board.Brightness = c.brightness;
        board.FillRect(Rect(-5, -5, 10, 3), c.colour);
        EXPECT_EQ(board.Pixel(0, 0), c.expected) << c.brightness;
        EXPECT_EQ(board.Pixel(9, 2), c.expected) << c.brightness;
        EXPECT_EQ(board.Pixel(10, 2), 0) << c.brightness;
        EXPECT_EQ(board.Pixel(0, 3), 0) << c.brightness;
    }
}

TEST_P(Board, DrawBoardCopiesClipped)
{
    TNimbraBoard source, dest;
    source.SetSize(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) source.SetPixel(x, y, uint16_t(x + y * 100));
    dest.SetSize(6, 6);
    dest.Brightness = 0;  // a board copy ignores brightness
    // Source pixel (1, 1) belongs at (-2, 3), so the two leftmost columns are cut off. Board (0,
    // 3) then shows source (3, 1) = 103, and board (5, 5) shows source (8, 3) = 308.
    dest.DrawBoard(-2, 3, source, Rect(1, 1, 9, 9));
    EXPECT_EQ(dest.Pixel(0, 3), 3 + 100);
    EXPECT_EQ(dest.Pixel(5, 5), 8 + 300);
    EXPECT_EQ(dest.Pixel(0, 2), 0);

    // Onto itself, overlapping downwards.
    source.DrawBoard(0, 1, source, Rect(0, 0, 10, 9));
    EXPECT_EQ(source.Pixel(4, 1), 4);
    // Row 9 must hold what row 8 held before the copy. Copying from the top down in place would
    // carry row 0 through the whole board and leave 4 here instead of 804.
    EXPECT_EQ(source.Pixel(4, 9), 4 + 800);
}

TEST_P(BoardFixture, DrawSheetClipsAtTheTopLeft)
{
    fixtures::makePatternSheet(sheet, 32, 32);
    // Ten columns and ten rows fall off the board, which leaves 32 - 10 = 22 of each. Board (0, 0)
    // shows sheet (10, 10), and column and row 22 are the first ones untouched.
    board.DrawSheet(-10, -10, sheet, sheet.GetBoundsRect());
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x) ASSERT_EQ(board.Pixel(x, y), colourAt(x + 10, y + 10)) << x << "," << y;
    EXPECT_EQ(board.Pixel(22, 0), kBackground);
    EXPECT_EQ(board.Pixel(0, 22), kBackground);
}

TEST_P(BoardFixture, DrawSheetClipCases)
{
    fixtures::makePatternSheet(sheet, 16, 16);
    struct Case {
        const char* name;
        int x, y;
        TRect source;
        TRect drawn;   // board area that changes
        int offX, offY;  // board (x, y) shows sheet (x + offX, y + offY)
    };
    // In "source beyond the sheet" the source starts at -4, so board 0 stands for sheet -4 and the
    // first real pixel appears at board 4: the missing part leaves a gap and does not shift the
    // picture. An empty drawn rectangle means that the whole board must stay background.
    const Case cases[] = {
        {"inside", 5, 6, Rect(0, 0, 16, 16), Rect(5, 6, 21, 22), -5, -6},
        {"part of the sheet", 0, 0, Rect(4, 2, 8, 5), Rect(0, 0, 4, 3), 4, 2},
        {"off the right and bottom", 58, 40, Rect(0, 0, 16, 16), Rect(58, 40, 64, 48), -58, -40},
        {"source beyond the sheet", 0, 0, Rect(-4, -4, 20, 20), Rect(4, 4, 20, 20), -4, -4},
        {"entirely off", 64, 0, Rect(0, 0, 16, 16), Rect(0, 0, 0, 0), 0, 0},
        {"empty source", 3, 3, Rect(5, 5, 5, 9), Rect(0, 0, 0, 0), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillBoard(board, kBackground);
        board.DrawSheet(c.x, c.y, sheet, c.source);
        for (int y = 0; y < board.Height(); ++y) {
            for (int x = 0; x < board.Width(); ++x) {
                // Right and bottom are exclusive, so Rect(0, 0, 0, 0) contains no pixel and the
                // cases that draw nothing need no special handling.
                const bool inside = x >= c.drawn.Left && x < c.drawn.Right && y >= c.drawn.Top && y < c.drawn.Bottom;
                // colourAt is evaluated only for pixels inside the drawn area, which keeps its
                // unchecked coordinates within the sheet.
                const uint16_t expected = inside ? colourAt(x + c.offX, y + c.offY) : kBackground;
                ASSERT_EQ(board.Pixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST_P(BoardFixture, PixelModes)
{
    sheet.SetSize(4, 1);
    // Index 0 stands at both ends and has a visible colour, red, so that skipping it and drawing
    // it give different results.
    const uint8_t row[4] = {0, 1, 2, 0};
    std::copy(row, row + 4, sheet.GetScanLine(0));
    sheet.SetPaletteEntry(0, 255, 0, 0);
    sheet.SetPaletteEntry(1, 255, 255, 255);
    sheet.SetPaletteEntry(2, 0, 0, 255);
    // Blits read the colour table and not the palette, so new entries show only after this
    // rebuild.
    sheet.UpdateColorTable();
    board.SetSize(4, 1);

    struct Case {
        const char* name;
        bool transparent;
        int opacity;
        uint16_t board;
        uint16_t expected[4];
    };
    // Blending weighs the sheet by a = opacity + 1 and the board by 257 - a, then shifts right by
    // 8. For 127, white over black gives 31 * 128 >> 8 = 15 and 63 * 128 >> 8 = 31, which is
    // 0x7BEF. For 254 it gives 31 * 255 >> 8 = 30 and 63 * 255 >> 8 = 62. For 0 the sheet still
    // weighs 1, but that is lost in the shift: 31 * 1 >> 8 = 0 over black, and white stays at 31 *
    // 257 >> 8 = 31.
    const Case cases[] = {
        {"opaque draws index 0", false, 255, 0, {0xF800, 0xFFFF, 0x001F, 0xF800}},
        {"transparent skips index 0", true, 255, 0, {0, 0xFFFF, 0x001F, 0}},
        {"opacity 127 white over black", false, 127, 0, {0x7800, 0x7BEF, 0x000F, 0x7800}},
        {"opacity 127 transparent", true, 127, 0, {0, 0x7BEF, 0x000F, 0}},
        {"opacity 0 changes nothing", false, 0, 0xFFFF, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
        {"opacity 0 over black", false, 0, 0, {0, 0, 0, 0}},
        {"opacity 254 nearly opaque", false, 254, 0, {30 << 11, 30 << 11 | 62 << 5 | 30, 30, 30 << 11}},
        {"opacity above 255 is opaque", false, 300, 0x1111, {0xF800, 0xFFFF, 0x001F, 0xF800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The blend depends on what is already on the board, so each case has to start from its
        // own fill.
        fillBoard(board, c.board);
        sheet.Transparent = c.transparent;
        sheet.Opacity = c.opacity;
        board.DrawSheet(0, 0, sheet, sheet.GetBoundsRect());
        for (int i = 0; i < 4; ++i) EXPECT_EQ(board.Pixel(i, 0), c.expected[i]) << i;
    }
}

// Long runs take the wide row code where the processor has it, short runs
// the plain loops: both must give the same pixels in every mode.
TEST_P(BoardRows, LongAndShortRunsAgreeInEveryMode)
{
    TNimbraSheet sheet;
    sheet.SetSize(203, 4);
    uint32_t seed = 99;
    // About a quarter of the pixels are forced to index 0, so the transparent modes meet gaps at
    // irregular places within a long run.
    for (uint8_t& p : sheet.Pixels) {
        seed = seed * 1103515245u + 12345u;
        p = (seed >> 20) % 4 == 0 ? 0 : uint8_t(seed >> 8);
    }
    for (int i = 0; i < 256; ++i) sheet.SetPaletteEntry(i, uint8_t(i * 5), uint8_t(i * 11), uint8_t(i * 17));
    sheet.UpdateColorTable();
    struct Mode {
        bool transparent;
        int opacity;
    };
    // These cover opaque and blended drawing, with and without transparency, including the lowest
    // opacity and 254, the highest one that still blends.
    for (const Mode m : {Mode{false, 255}, Mode{true, 255}, Mode{false, 0}, Mode{false, 77}, Mode{true, 200},
                         Mode{true, 254}}) {
        SCOPED_TRACE(std::to_string(m.transparent) + " " + std::to_string(m.opacity));
        sheet.Transparent = m.transparent;
        sheet.Opacity = m.opacity;
        TNimbraBoard whole, pieces;
        whole.SetSize(210, 4);
        pieces.SetSize(210, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 210; ++x) {
                // Both boards get the same noise, because blended and skipped pixels let the old
                // board show through. The seed runs on from mode to mode, so each mode sees a
                // different background.
                seed = seed * 1103515245u + 12345u;
                whole.SetPixel(x, y, uint16_t(seed >> 9));
                pieces.SetPixel(x, y, uint16_t(seed >> 9));
            }
        whole.DrawSheet(3, 0, sheet, sheet.GetBoundsRect());
        // 203 is 29 * 7, so the sheet goes down in 29 strips of seven columns, the last one
        // covering 196 to 202. Each strip lands where the same columns of the single blit land.
        for (int x = 0; x < 203; x += 7) pieces.DrawSheet(3 + x, 0, sheet, Rect(x, 0, std::min(x + 7, 203), 4));
        ASSERT_EQ(pixelsOf(whole), pixelsOf(pieces));
        // A few pixels against the rule itself.
        for (int x : {0, 31, 32, 100, 202}) {
            // The agreement above would also hold if both forms were wrong in the same way, so
            // opaque pixels are compared with the table itself. Columns 31 and 32 stand on either
            // side of a multiple of 32, and 202 is the last column. Blended modes rely on the
            // comparison alone.
            const uint8_t i = sheet.GetScanLine(2)[x];
            if (m.transparent && i == 0) continue;
            if (m.opacity >= 255) {
                EXPECT_EQ(whole.Pixel(3 + x, 2), sheet.ColorTable[i]) << x;
            }
        }
    }
}

TEST_P(BoardFixture, BrightnessIsPushedOncePerChange)
{
    sheet.SetSize(2, 2);
    sheet.FillRect(sheet.GetBoundsRect(), 1);
    sheet.SetPaletteEntry(1, 255, 255, 255);
    sheet.UpdateColorTable();

    board.Brightness = 50;
    board.DrawSheet(0, 0, sheet, sheet.GetBoundsRect());
    EXPECT_EQ(sheet.Brightness, 50);
    // White at brightness 50 is 255 * 50 / 100 = 127 per channel, stored as 127 >> 3 = 15 and 127
    // >> 2 = 31.
    EXPECT_EQ(board.Pixel(0, 0), 15 * 2048 + 31 * 32 + 15);

    // Same brightness again: the table is not rebuilt (a palette change made
    // without a rebuild stays invisible).
    sheet.SetPaletteEntry(1, 0, 0, 0);
    board.DrawSheet(2, 0, sheet, sheet.GetBoundsRect());
    EXPECT_EQ(board.Pixel(2, 0), 15 * 2048 + 31 * 32 + 15);

    // A blit that draws nothing does not push.
    board.Brightness = 100;
    // (500, 500) is far outside the 64x48 board. The sheet keeping 50 shows that clipping is
    // decided before the brightness is pushed.
    board.DrawSheet(500, 500, sheet, sheet.GetBoundsRect());
    EXPECT_EQ(sheet.Brightness, 50);
    board.DrawSheet(0, 0, sheet, sheet.GetBoundsRect());
    EXPECT_EQ(sheet.Brightness, 100);
    // The change from 50 to 100 rebuilds the table, and only now does the black palette entry set
    // earlier reach the board.
    EXPECT_EQ(board.Pixel(0, 0), 0);
}

TEST_P(BoardFixture, StretchDoublesAndKeepsPositionsWhenClipped)
{
    fixtures::makePatternSheet(sheet, 16, 16);
    // A 32x32 destination for a 16x16 source doubles each pixel, so destination offsets 2n and 2n
    // + 1 both show source n.
    board.StretchDrawSheet(Rect(10, 10, 42, 42), sheet, sheet.GetBoundsRect());
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(board.Pixel(10 + x, 10 + y), colourAt(x / 2, y / 2));
    EXPECT_EQ(board.Pixel(9, 10), kBackground);
    EXPECT_EQ(board.Pixel(42, 41), kBackground);

    fillBoard(board, kBackground);
    // The offsets are odd, so the board edge cuts through a doubled pixel. Column 4 of the sheet
    // covers board columns -1 and 0, and board 0 must show (0 + 9) / 2 = 4. Starting the stretch
    // afresh at the clipped edge would shift the doubling by one.
    board.StretchDrawSheet(Rect(-9, -7, 23, 25), sheet, sheet.GetBoundsRect());
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 23; ++x) ASSERT_EQ(board.Pixel(x, y), colourAt((x + 9) / 2, (y + 7) / 2)) << x << "," << y;
    EXPECT_EQ(board.Pixel(23, 0), kBackground);

    // Off the right edge too.
    fillBoard(board, kBackground);
    // Only 14 columns and 18 rows fit on the board. The scale must still come from the full 32x32
    // destination and not from the visible part.
    board.StretchDrawSheet(Rect(50, 30, 82, 62), sheet, sheet.GetBoundsRect());
    for (int y = 30; y < 48; ++y)
        for (int x = 50; x < 64; ++x) ASSERT_EQ(board.Pixel(x, y), colourAt((x - 50) / 2, (y - 30) / 2));
}

TEST_P(BoardFixture, StretchCases)
{
    fixtures::makePatternSheet(sheet, 16, 16);
    // Shrinking 16 -> 8 takes every other pixel.
    board.StretchDrawSheet(Rect(0, 0, 8, 8), sheet, sheet.GetBoundsRect());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(board.Pixel(x, y), colourAt(x * 2, y * 2));

    // Same size takes the plain path: identical to DrawSheet.
    TNimbraBoard plain;
    plain.SetSize(64, 48);
    fillBoard(plain, kBackground);
    fillBoard(board, kBackground);
    plain.DrawSheet(-3, 5, sheet, Rect(2, 2, 12, 14));
    // The destination measures 10x12, the same as the source, and it hangs over the left edge, so
    // clipping has to agree with DrawSheet as well.
    board.StretchDrawSheet(Rect(-3, 5, 7, 17), sheet, Rect(2, 2, 12, 14));
    EXPECT_EQ(pixelsOf(board), pixelsOf(plain));

    // Source rectangles reaching outside the sheet never read outside it,
    // and flat or inverted destinations draw nothing.
    fillBoard(board, kBackground);
    board.StretchDrawSheet(Rect(0, 0, 40, 40), sheet, Rect(-8, -8, 24, 24));
    board.StretchDrawSheet(Rect(0, 0, 0, 40), sheet, Rect(0, 0, 16, 16));
    board.StretchDrawSheet(Rect(10, 10, 5, 30), sheet, Rect(0, 0, 16, 16));
    board.StretchDrawSheet(Rect(0, 0, 30, 30), sheet, Rect(16, 0, 16, 16));
    board.StretchDrawSheet(Rect(0, 0, 30, 30), sheet, Rect(200, 200, 260, 260));
    TNimbraSheet empty;
    board.StretchDrawSheet(Rect(0, 0, 30, 30), empty, Rect(0, 0, 8, 8));
}

TEST_P(BoardFixture, ZoomedCentresThePicture)
{
    fixtures::makePatternSheet(sheet, 16, 16);
    // The pivot (8, 8) lands on (30, 20). The left edge is 30 - 8 * 2 = 14 and the top 20 - 8 * 2
    // = 4, and 32 doubled pixels reach to the exclusive edges 46 and 36. The four background
    // checks stand one pixel outside each side.
    board.DrawSheetZoomed(30, 20, sheet, sheet.GetBoundsRect(), 8, 8, 2.0);
    for (int y = 4; y < 36; ++y)
        for (int x = 14; x < 46; ++x) ASSERT_EQ(board.Pixel(x, y), colourAt((x - 14) / 2, (y - 4) / 2));
    EXPECT_EQ(board.Pixel(13, 20), kBackground);
    EXPECT_EQ(board.Pixel(46, 20), kBackground);
    EXPECT_EQ(board.Pixel(30, 3), kBackground);
    EXPECT_EQ(board.Pixel(30, 36), kBackground);

    // Zoom 1.0: the unscaled blit at the top-left corner.
    TNimbraBoard plain;
    plain.SetSize(64, 48);
    fillBoard(plain, kBackground);
    fillBoard(board, kBackground);
    plain.DrawSheet(22, 12, sheet, sheet.GetBoundsRect());
    board.DrawSheetZoomed(30, 20, sheet, sheet.GetBoundsRect(), 8, 8, 1.0);
    EXPECT_EQ(pixelsOf(board), pixelsOf(plain));

    // Zoom 0.5: rounding half to even, 8x8 about the centre.
    fillBoard(board, kBackground);
    board.DrawSheetZoomed(30, 20, sheet, sheet.GetBoundsRect(), 8, 8, 0.5);
    // The picture starts at 30 - 8 * 0.5 = 26 and 20 - 4 = 16 and is 8x8, so its last pixel is
    // (33, 23). That is offset 7, which shows source 7 * 2 = 14.
    EXPECT_EQ(board.Pixel(26, 16), colourAt(0, 0));
    EXPECT_EQ(board.Pixel(33, 23), colourAt(14, 14));
    EXPECT_EQ(board.Pixel(34, 20), kBackground);
}

// A source of four 8x8 blocks of one colour each, to follow where they turn.
struct Quadrants {
    // The blocks hold the indices 1 to 4, numbered left to right and then down: pixel (12, 3) gets
    // 1 + 1 + 0 = 2. Index 0 stays out, so the blocks are drawn whether or not the sheet is
    // transparent. In block(bx, by) both arguments are 0 or 1, counted on the unturned sheet.
    TNimbraSheet sheet;
    Quadrants()
    {
        sheet.SetSize(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) sheet.GetScanLine(y)[x] = uint8_t(1 + (x / 8) + 2 * (y / 8));
        fixtures::fillDistinctPalette(sheet);
    }
    uint16_t block(int bx, int by) const { return sheet.ColorTable[1 + bx + 2 * by]; }
};

TEST_P(BoardRotated, AngleZeroIsThePlainPictureAboutThePivot)
{
    struct Case {
        const char* name;
        int width, height;
        TRect source;
        int pivotX, pivotY;
        int left, top;  // where sheet pixel (0, 0) lands
    };
    // The pivot counts from the corner of the source rectangle, not of the sheet. The first case
    // puts that corner at 30 - 2 = 28 and 20 - 3 = 17. In the second the corner lies at (30, 20)
    // and stands for sheet (-4, -2), so sheet (0, 0) lands at (34, 22).
    const Case cases[] = {
        {"whole sheet", 10, 6, Rect(0, 0, 10, 6), 2, 3, 28, 17},
        // The source rectangle places the picture; its part beyond the
        // sheet draws nothing.
        {"source reaching off the sheet", 16, 16, Rect(-4, -2, 16, 16), 0, 0, 34, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNimbraBoard board;
        board.SetSize(64, 48);
        fillBoard(board, kBackground);
        TNimbraSheet sheet;
        fixtures::makePatternSheet(sheet, c.width, c.height);
        board.DrawSheetRotated(30, 20, sheet, c.source, c.pivotX, c.pivotY, 0, 1.0);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                const int sx = x - c.left, sy = y - c.top;
                const bool inside = sx >= 0 && sx < c.width && sy >= 0 && sy < c.height;
                ASSERT_EQ(board.Pixel(x, y), inside ? sheet.ColorTable[sheet.GetScanLine(sy)[sx]] : kBackground)
                    << x << "," << y;
            }
        }
    }
}

TEST_P(BoardRotated, TurnsClockwiseAndScales)
{
    // A full turn is 256 steps, so 64 is a quarter. The block pairs are bx and by as
    // Quadrants::block takes them. With a quarter turn, the board pixel 4 right of and 4 below the
    // pivot comes from source (8 + 4, 8 - 4) = (12, 4), which is block (1, 0).
    struct Case {
        const char* name;
        uint8_t angle;
        double zoom;
        // Which block lands right-below, left-below, right-above, left-above of (32, 24).
        int rb[2], lb[2], ra[2], la[2];
        // Half a block at the given zoom, so that samples fall in the middle of a block, away from
        // rounding at its edges: blocks are 8 pixels wide at zoom 1 (sample at 4) and cover 8 to
        // 24 boundaries at neither sample. At zoom 2 they are 16 wide and 12 is still well inside.
        int reach;  // distance from the pivot to sample at
    };
    // The pivot is the centre (8, 8) of the source.
    const Case cases[] = {
        {"no turn", 0, 1.0, {1, 1}, {0, 1}, {1, 0}, {0, 0}, 4},
        // Clockwise: the top-right block comes down to the right-below place.
        {"quarter turn clockwise", 64, 1.0, {1, 0}, {1, 1}, {0, 0}, {0, 1}, 4},
        {"half turn", 128, 1.0, {0, 0}, {1, 0}, {0, 1}, {1, 1}, 4},
        {"three quarters", 192, 1.0, {0, 1}, {0, 0}, {1, 1}, {1, 0}, 4},
        {"quarter turn at zoom 2", 64, 2.0, {1, 0}, {1, 1}, {0, 0}, {0, 1}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNimbraBoard board;
        board.SetSize(64, 48);
        fillBoard(board, kBackground);
        Quadrants q;
        board.DrawSheetRotated(32, 24, q.sheet, q.sheet.GetBoundsRect(), 8, 8, c.angle, c.zoom);
        const int d = c.reach;
        EXPECT_EQ(board.Pixel(32 + d, 24 + d), q.block(c.rb[0], c.rb[1]));
        EXPECT_EQ(board.Pixel(32 - d, 24 + d), q.block(c.lb[0], c.lb[1]));
        EXPECT_EQ(board.Pixel(32 + d, 24 - d), q.block(c.ra[0], c.ra[1]));
        EXPECT_EQ(board.Pixel(32 - d, 24 - d), q.block(c.la[0], c.la[1]));
        // The picture spans 16 x zoom pixels: just beyond it the board shows.
        const int edge = int(8 * c.zoom) + 2;
        // The half width is 8 at zoom 1 and 16 at zoom 2. The extra 2 pixels, giving 10 and 18,
        // leave room for the rounding of the turned edge.
        EXPECT_EQ(board.Pixel(32 + edge, 24), kBackground);
        EXPECT_EQ(board.Pixel(32, 24 - edge), kBackground);
    }
}

TEST_P(BoardRotated, NothingForZoomZeroAndSafeForAnySource)
{
    TNimbraBoard board;
    board.SetSize(64, 48);
    fillBoard(board, kBackground);
    Quadrants q;
    // Differs from the sheet's 100, so that a push would show up in the sheet.
    board.Brightness = 60;
    board.DrawSheetRotated(32, 24, q.sheet, q.sheet.GetBoundsRect(), 8, 8, 10, 0.0);
    board.DrawSheetRotated(32, 24, q.sheet, q.sheet.GetBoundsRect(), 8, 8, 10, -1.0);
    EXPECT_EQ(q.sheet.Brightness, 100);  // no push before the zoom test
    for (uint16_t p : pixelsOf(board)) ASSERT_EQ(p, kBackground);

    // Source rectangles partly or wholly outside the sheet: only sheet pixels are read.
    board.DrawSheetRotated(32, 24, q.sheet, Rect(-20, -20, 40, 40), 30, 30, 37, 1.5);
    board.DrawSheetRotated(32, 24, q.sheet, Rect(100, 100, 140, 140), 0, 0, 37, 1.5);
    board.DrawSheetRotated(-1000, 5000, q.sheet, q.sheet.GetBoundsRect(), 8, 8, 200, 1e-9);
    board.DrawSheetRotated(32, 24, q.sheet, q.sheet.GetBoundsRect(), 8, 8, 99, 1e9);
    // The later calls have a positive zoom, so the brightness has been pushed by now. This
    // separates them from the two calls above, which stop before that step.
    EXPECT_EQ(q.sheet.Brightness, 60);
}

// The rotated blit as a walk of every pixel of its box, each tested on its
// own: the plain form of the rule, to hold the blit's run-by-run drawing to.
void walkRotated(TNimbraBoard& board, TNimbraSheet& sheet, const TRect& S, int x, int y, int px, int py,
                 uint8_t angle, double z)
{
    // Written as a negated comparison so that a NaN zoom returns too; z <= 0 would let it through.
    if (!(z > 0)) return;
    // The table is read further down, so it must match the board's brightness before the first
    // pixel is taken.
    if (sheet.Brightness != board.Brightness) {
        sheet.Brightness = board.Brightness;
        sheet.UpdateColorTable();
    }
    // Only the part of the source that lies on the sheet may be read. These limits decide which
    // pixels are drawn, while the unclipped S still fixes the size and position of the picture.
    const int il = std::max(S.Left, 0), it = std::max(S.Top, 0);
    const int ir = std::min(S.Right, sheet.Width), ib = std::min(S.Bottom, sheet.Height);
    if (ir <= il || ib <= it) return;
    const double s = SinByte(angle), c = CosByte(angle), W = S.Width(), H = S.Height();
    // Corners of the turned source: 0 is its top left, 1 top right, 3 bottom left and 2 bottom
    // right. Each is cut to an integer, and the later ones build on the cut values, so reordering
    // the sums can move an edge of the box by a pixel. Unturned at zoom 1 with x = 30, px = 2 and
    // W = 10, x0 is 28 and x1 is 38.
    const int x0 = int(x - z * (px * c - py * s)), y0 = int(y - z * (px * s + py * c));
    const int x1 = int(W * c * z + x0), y1 = int(W * s * z + y0);
    const int x3 = int(x0 - H * s * z), y3 = int(H * c * z + y0);
    const int x2 = int(W * c * z + x3), y2 = int(W * s * z + y3);
    const int left = std::max(std::min({x0, x1, x2, x3}), 0), top = std::max(std::min({y0, y1, y2, y3}), 0);
    const int right = std::min(std::max({x0, x1, x2, x3}), board.Width());
    const int bottom = std::min(std::max({y0, y1, y2, y3}), board.Height());
    // The source step per board column in 16.16 fixed point: unturned at zoom 0.5, du is 131072,
    // two source pixels. Going through int64_t matters, because converting a negative or too large
    // double straight to uint32_t is undefined, while the integer conversion keeps the low 32
    // bits.
    const uint32_t du = uint32_t(int64_t(c * 65536 / z)), dv = uint32_t(int64_t(-s * 65536 / z));
    // The weights add up to 257, so that full channels stay full after the shift by 8: 31 * 257 >>
    // 8 = 31.
    const int a = sheet.Opacity + 1, b = 257 - a;
    for (int r = top; r < bottom; ++r) {
        // Turns the board offset back, divides by the zoom and adds the source corner and pivot.
        // Each row starts again from doubles, so the rounding in du and dv builds up only along
        // one row.
        uint32_t u = uint32_t(int64_t((((left - x) * c + (r - y) * s) / z + S.Left + px) * 65536));
        uint32_t v = uint32_t(int64_t(((-s * (left - x) + (r - y) * c) / z + S.Top + py) * 65536));
        for (int col = left; col < right; ++col, u += du, v += dv) {
            // The whole source pixel is the upper half of the register. A negative coordinate
            // wraps to a large number, -1 to 65535, and so fails the upper limit test. A skipped
            // pixel still advances u and v, because the loop header does that.
            const uint32_t su = u >> 16, sv = v >> 16;
            if (su < uint32_t(il) || su >= uint32_t(ir) || sv < uint32_t(it) || sv >= uint32_t(ib)) continue;
            const uint8_t i = sheet.GetScanLine(int(sv))[su];
            // Transparency goes by the index, before the colour lookup: another index with the
            // same colour is still drawn.
            if (sheet.Transparent && i == 0) continue;
            const uint16_t src = sheet.ColorTable[i];
            uint16_t dst = board.Pixel(col, r);
            if (sheet.Opacity < 255) {
                const int rr = ((src >> 11) * a + (dst >> 11) * b) >> 8;
                const int gg = (((src >> 5) & 63) * a + ((dst >> 5) & 63) * b) >> 8;
                const int bb = ((src & 31) * a + (dst & 31) * b) >> 8;
                dst = uint16_t(rr << 11 | gg << 5 | bb);
            } else {
                dst = src;
            }
            board.SetPixel(col, r, dst);
        }
    }
}

TEST_P(BoardRotated, DrawsExactlyThePixelsOfThePixelByPixelWalk)
{
    // Random turns, zooms (down to ones where the fixed-point registers wrap
    // within a row), pivots, places, source rectangles (some reaching off
    // the sheet) and all four pixel modes.
    uint32_t seed = 2024;
    // Returns 0 to n - 1, so n must be positive. The low eight bits are dropped because they
    // repeat quickly in this kind of generator. The sequence is fixed, and adding or moving a call
    // changes the cases that follow it.
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(n));
    };
    const double zooms[] = {1.0, 0.5, 0.77, 1.5, 2.25, 3.0, 0.31, 7.9, 1e-3, 3e-5, 1e-6, 0.999999};
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        // Two equal sheets, because each drawing pushes brightness into its own sheet. With a
        // shared one, the second drawing would find the push already done.
        TNimbraSheet sheetA, sheetB;
        const int w = 1 + next(40), h = 1 + next(30);
        for (TNimbraSheet* sh : {&sheetA, &sheetB}) {
            sh->SetSize(w, h);
            uint32_t pixelSeed = uint32_t(round);
            for (uint8_t& p : sh->Pixels) {
                pixelSeed = pixelSeed * 69069u + 1u;
                p = (pixelSeed >> 24) % 4 == 0 ? 0 : uint8_t(pixelSeed >> 16);
            }
            fixtures::fillDistinctPalette(*sh);
            // Odd rounds are transparent, and rounds 2 and 3 of each four are opaque, which gives
            // the four mixes of transparency and blending. next(255) stops at 254, so the other
            // rounds do blend.
            sh->Transparent = round % 2 == 1;
            sh->Opacity = round % 4 >= 2 ? 255 : next(255);
        }
        // next ran once for each sheet and gave two different opacities in the blended rounds, so
        // the second is overwritten with the first.
        sheetB.Opacity = sheetA.Opacity;
        TNimbraBoard expected, actual;
        for (TNimbraBoard* bd : {&expected, &actual}) {
            bd->SetSize(96, 72);
            for (int yy = 0; yy < 72; ++yy)
                for (int xx = 0; xx < 96; ++xx) bd->SetPixel(xx, yy, uint16_t(xx * 523 + yy * 97));
            bd->Brightness = round % 5 == 0 ? 70 : 100;
        }
        TRect S = sheetA.GetBoundsRect();
        if (next(3) == 0) S = Bounds(next(w + 10) - 5, next(h + 10) - 5, next(w + 8), next(h + 8));
        // The place runs from -22 to 117 across and -19 to 90 down on a 96x72 board, so pictures
        // hang over each side. The pivot may lie up to two pixels before the sheet's origin or
        // just past its far side.
        const int x = next(140) - 22, y = next(110) - 19, px = next(w + 4) - 2, py = next(h + 4) - 2;
        const uint8_t angle = uint8_t(next(256));
        const double zoom = zooms[next(int(std::size(zooms)))];
        walkRotated(expected, sheetA, S, x, y, px, py, angle, zoom);
        actual.DrawSheetRotated(x, y, sheetB, S, px, py, angle, zoom);
        ASSERT_EQ(pixelsOf(actual), pixelsOf(expected))
            << "sheet " << w << "x" << h << " source " << S.Left << "," << S.Top << "," << S.Right << ","
            << S.Bottom << " at " << x << "," << y << " pivot " << px << "," << py << " angle " << int(angle)
            << " zoom " << zoom << " opacity " << sheetB.Opacity << " transparent " << sheetB.Transparent;
    }
}

TEST_P(BoardWave, ShiftsRowsAlongTheSine)
{
    TNimbraBoard board;
    board.SetSize(64, 160);
    TNimbraSheet sheet;
    fixtures::makePatternSheet(sheet, 16, 128);
    // First column of a row that is not background, or -1 for an untouched row. It finds the
    // picture's left edge as long as that edge does not have the background colour.
    auto startOf = [&](int row) {
        for (int x = 0; x < board.Width(); ++x)
            if (board.Pixel(x, row) != kBackground) return x;
        return -1;
    };
    struct Case {
        const char* name;
        int amplitude, period;
        uint8_t phase;
        int row, expectedStart;
    };
    // left = 30 - 8 = 22, top = 80 - 64 = 16; row j of the picture is board row 16 + j.
    const Case cases[] = {
        {"amplitude 0", 0, 1, 0, 16 + 40, 22},
        {"row 0 has phase 0", 10, 256, 0, 16 + 0, 22},
        {"row 64 is the crest", 10, 256, 0, 16 + 64, 32},
        {"row 32 truncates 7.07", 10, 256, 0, 16 + 32, 29},
        {"phase 64 starts at the crest", 10, 256, 64, 16 + 0, 32},
        {"period 2 doubles the pace", 10, 512, 0, 16 + 127, 22 + 9},
        {"negative amplitude", -10, 256, 0, 16 + 64, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillBoard(board, kBackground);
        board.DrawSheetWave(30, 80, sheet, sheet.GetBoundsRect(), 8, 64, c.amplitude, c.period, c.phase, 1.0);
        EXPECT_EQ(startOf(c.row), c.expectedStart);
        const int j = c.row - 16;
        // Confirms that the start found is sheet column 0: three pixels further on, column 3 of
        // the same row must show.
        EXPECT_EQ(board.Pixel(c.expectedStart + 3, c.row), sheet.ColorTable[sheet.GetScanLine(j)[3]]);
    }
}

TEST_P(BoardWave, AmplitudeZeroMatchesThePlainBlitAndPeriodZeroDrawsNothing)
{
    TNimbraBoard board, plain;
    board.SetSize(64, 48);
    plain.SetSize(64, 48);
    TNimbraSheet sheet;
    fixtures::makePatternSheet(sheet, 16, 16);
    fillBoard(board, kBackground);
    fillBoard(plain, kBackground);
    // With the pivot (8, 8) at (-2, 44) the corner is (-10, 36), so the picture is clipped at the
    // left and the bottom. Without amplitude, the period of 3 and the phase of 17 must make no
    // difference.
    board.DrawSheetWave(-2, 44, sheet, sheet.GetBoundsRect(), 8, 8, 0, 3, 17, 1.0);
    plain.DrawSheet(-10, 36, sheet, sheet.GetBoundsRect());
    EXPECT_EQ(pixelsOf(board), pixelsOf(plain));

    // Zoom 2 doubles the picture.
    fillBoard(board, kBackground);
    // The corner is 32 - 8 * 2 = 16 and 24 - 8 * 2 = 8, and the picture is 32x32.
    board.DrawSheetWave(32, 24, sheet, sheet.GetBoundsRect(), 8, 8, 0, 1, 0, 2.0);
    for (int y = 8; y < 40; ++y)
        for (int x = 16; x < 48; ++x)
            ASSERT_EQ(board.Pixel(x, y), sheet.ColorTable[sheet.GetScanLine((y - 8) / 2)[(x - 16) / 2]]);

    fillBoard(board, kBackground);
    board.Brightness = 40;
    board.DrawSheetWave(32, 24, sheet, sheet.GetBoundsRect(), 8, 8, 5, 0, 0, 1.0);
    for (uint16_t p : pixelsOf(board)) ASSERT_EQ(p, kBackground);
    EXPECT_EQ(sheet.Brightness, 40);  // pushed, then no row is drawn

    // Sources outside the sheet and wild sizes stay inside sheet and board.
    board.DrawSheetWave(32, 24, sheet, Rect(-30, -30, 50, 50), 40, 40, 1000, 1, 3, 1.7);
    board.DrawSheetWave(32, 24, sheet, Rect(40, 40, 50, 50), 5, 5, 3, 1, 3, 1.0);
    board.DrawSheetWave(32, 24, sheet, sheet.GetBoundsRect(), 8, 8, 1 << 28, 1, 3, 3.0);
    board.DrawSheetWave(0, 0, sheet, sheet.GetBoundsRect(), 8, 8, 3, 1, 3, 1e7);
}

TEST_P(BoardPicture, WritesBlitResultsToLookAt)
{
    // A scene of every blit on a 320x240 board, written as a PNG file.
    TNimbraBoard board;
    board.SetSize(320, 240);
    board.FillRect(Rect(0, 0, 320, 240), 0x00402010);
    TNimbraSheet sheet;
    sheet.SetSize(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // True where the squared distance from (16, 16) lies between 90 and 210, a ring with
            // radii of about 9.5 and 14.5. It takes priority over the border, and the border over
            // the checks, whose 0 squares let the board show through.
            const bool ring = std::abs((x - 16) * (x - 16) + (y - 16) * (y - 16) - 150) < 60;
            sheet.GetScanLine(y)[x] = uint8_t(ring ? 1 : (x < 4 || y < 4) ? 2 : (x / 8 + y / 8) % 2 ? 3 : 0);
        }
    sheet.SetPaletteEntry(1, 255, 220, 40);
    sheet.SetPaletteEntry(2, 230, 30, 30);
    sheet.SetPaletteEntry(3, 40, 120, 255);
    sheet.UpdateColorTable();
    sheet.Transparent = true;
    board.DrawSheet(8, 8, sheet, sheet.GetBoundsRect());
    board.StretchDrawSheet(Rect(48, 8, 112, 72), sheet, sheet.GetBoundsRect());
    board.DrawSheetZoomed(150, 40, sheet, sheet.GetBoundsRect(), 16, 16, 1.5);
    // Four copies 60 pixels apart, turned by 0, 21, 42 and 63 of 256 steps and growing from zoom
    // 1.0 to 1.9.
    for (int a = 0; a < 4; ++a)
        board.DrawSheetRotated(40 + a * 60, 130, sheet, sheet.GetBoundsRect(), 16, 16, uint8_t(a * 21), 1.0 + a * 0.3);
    board.DrawSheetWave(270, 60, sheet, sheet.GetBoundsRect(), 16, 16, 6, 1, 0, 2.0);
    // Blits read the sheet's and board's settings when they are called, so each change from here
    // on affects only the draws below it.
    sheet.Opacity = 128;
    board.DrawSheet(200, 180, sheet, sheet.GetBoundsRect());
    sheet.ColorControl1.SetTone(100, 100, 100, 0, true);
    sheet.Opacity = 255;
    board.DrawSheet(240, 180, sheet, sheet.GetBoundsRect());
    board.Brightness = 50;
    board.DrawSheet(280, 180, sheet, sheet.GetBoundsRect());
    board.Brightness = 100;
    // The path name is part of the file name, so the Plain and Fast runs leave two pictures to
    // compare and do not overwrite each other.
    const std::string path = testsupport::testOutputFolder() + "media-blits-" + pathName({GetParam(), 0}) + ".png";
    tools::writeBoardPng(board, path);
    TNimbraBitmap back;
    ReadPngImage(back, fixtures::readBytes(path));
    ASSERT_EQ(back.BitsPerPixel, 24);
    EXPECT_EQ(back.Width, 320);
    EXPECT_EQ(back.Height, 240);
}

// Random blits of every kind and mode, long rows and short, drawn once on
// each path: the boards must agree pixel for pixel.
TEST(BlitPathsAgree, EveryBlitDrawsTheSamePixelsOnBothPaths)
{
    uint32_t seed = 77;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(n));
    };
    // The order must match the switch below: the names label a failure with the kind that was
    // drawn.
    const char* kinds[] = {"sheet", "stretch", "zoomed", "rotated", "wave"};
    for (int round = 0; round < 600; ++round) {
        const int kind = round % 5;
        SCOPED_TRACE(testing::Message() << "round " << round << " " << kinds[kind]);
        // The random values are drawn before the path loop, so both paths get the same blit. A
        // call to next inside that loop would give them different input.
        const int w = 1 + next(120), h = 1 + next(24);
        const bool transparent = next(2) == 1;
        const int opacity = next(3) == 0 ? 255 : next(256);
        const int brightness = next(4) == 0 ? next(201) : 100;
        const int x = next(200) - 40, y = next(80) - 20;
        const TRect source = next(4) == 0 ? Bounds(next(w + 6) - 3, next(h + 6) - 3, 1 + next(w + 4), 1 + next(h + 4))
                                          : Rect(0, 0, w, h);
        const TRect dest = Bounds(x, y, 1 + next(240), 1 + next(60));
        const double zoom = std::array{0.5, 0.75, 1.0, 1.3, 2.0, 3.5}[size_t(next(6))];
        const uint8_t angle = uint8_t(next(256));
        const int amplitude = next(20) - 10, period = 1 + next(4);
        std::vector<uint16_t> drawn[2];
        for (NimbraBlitPath path : {NimbraBlitPath::Plain, NimbraBlitPath::Fast}) {
            SetNimbraBlitPath(path);
            // Sheet and board are rebuilt for each path, since the blit changes both. The pixel
            // seed depends only on the round, so the contents come out equal.
            TNimbraSheet sheet;
            sheet.SetSize(w, h);
            uint32_t pixelSeed = uint32_t(round) * 7919u;
            for (uint8_t& p : sheet.Pixels) {
                pixelSeed = pixelSeed * 69069u + 1u;
                // Runs of clear pixels as well as scattered ones.
                p = (pixelSeed >> 28) < 5 ? 0 : uint8_t(pixelSeed >> 16);
            }
            fixtures::fillDistinctPalette(sheet);
            sheet.Transparent = transparent;
            sheet.Opacity = opacity;
            TNimbraBoard board;
            board.SetSize(200, 80);
            for (int yy = 0; yy < 80; ++yy)
                for (int xx = 0; xx < 200; ++xx) board.SetPixel(xx, yy, uint16_t(xx * 331 + yy * 4099));
            board.Brightness = brightness;
            // The pivot is the middle of the sheet, even when the source is another rectangle. The
            // wave takes the random angle as its phase.
            switch (kind) {
            case 0: board.DrawSheet(x, y, sheet, source); break;
            case 1: board.StretchDrawSheet(dest, sheet, source); break;
            case 2: board.DrawSheetZoomed(x, y, sheet, source, w / 2, h / 2, zoom); break;
            case 3: board.DrawSheetRotated(x, y, sheet, source, w / 2, h / 2, angle, zoom); break;
            default: board.DrawSheetWave(x, y, sheet, source, w / 2, h / 2, amplitude, period, angle, zoom); break;
            }
            // The comparison gives 0 for Plain and 1 for Fast, which picks the slot.
            drawn[path == NimbraBlitPath::Fast] = pixelsOf(board);
        }
        // This test has no fixture to restore the path. It is done before the assertion, because a
        // failing ASSERT_EQ leaves the function at once.
        SetNimbraBlitPath(NimbraBlitPath::Fast);
        ASSERT_EQ(drawn[0], drawn[1]) << w << "x" << h << " opacity " << opacity << " transparent " << transparent;
    }
}

// TEST_P bodies run only for suites instantiated here, so a new fixture type needs its own line.
INSTANTIATE_TEST_SUITE_P(Paths, Board, bothPaths, pathName);
INSTANTIATE_TEST_SUITE_P(Paths, BoardFixture, bothPaths, pathName);
INSTANTIATE_TEST_SUITE_P(Paths, BoardRows, bothPaths, pathName);
INSTANTIATE_TEST_SUITE_P(Paths, BoardRotated, bothPaths, pathName);
INSTANTIATE_TEST_SUITE_P(Paths, BoardWave, bothPaths, pathName);
INSTANTIATE_TEST_SUITE_P(Paths, BoardPicture, bothPaths, pathName);

}  // namespace
