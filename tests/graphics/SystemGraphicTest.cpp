// Window skins, cursors and the board artwork of the system graphic, drawn
// from synthetic sheets whose pixel indices tell where they came from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/QD_Resource.h"
#include "platform/Folders.h"
#include "platform/Resources.h"
#include "tests/graphics/SystemGraphicTestSheets.h"
#include "tests/support/TempFolder.h"
#include "tools/kit/ImageFiles.h"

namespace {

using namespace systemtest;

// Holes (index 0) in the frame and cursor cells, so that what lies below a
// piece shows through; the background cell keeps index 0 at one place to
// show that it is copied raw.
bool SystemHole(int x, int y)
{
    // Style 1 tiles the background cell without scaling, so this hole lands on target pixel (5, 6)
    // of a 32 x 32 window drawn at the origin. The background test reads it there.
    if (x < 32 && y < 32) return x == 5 && y == 6;
    // Seven neighbouring columns run through all remainders, so each row of an 8 x 8 piece has at
    // least one hole, shifted from row to row. Source (56, 0) is one, since 56 % 7 = 0; the frame
    // test depends on it.
    if (x < 128 && y < 32) return (x + 2 * y) % 7 == 0;
    return false;
}

// Holds the graphic under test and the two surfaces it draws on: `target` keeps raw pixel indices,
// `board` keeps RGB565 colours. Googletest builds a new fixture for each test, so changed sheets,
// styles and opacities do not leak. Within one test, surfaces must be refilled before an area is
// drawn on again.
class SystemGraphic : public ::testing::Test {
protected:
    TQelSystemGraphic g;
    TNimbraSheet target;
    TNimbraBoard board;

    void SetUp() override
    {
        // FillTraced also installs the tracing palette. Without it a board colour could not be
        // turned back into a source index.
        FillTraced(g.SystemSheet, SystemHole);
        // One column in eleven is a hole in each row, so rows of the 16-pixel cells have holes as
        // well as ink, and both cases get compared.
        FillTraced(g.System2Sheet, [](int x, int y) { return (x * 3 + y) % 11 == 0; });
        target.SetSize(100, 60);
        ClearBoard();
    }
    void ClearBoard() { ResetBoard(board, 320, 240); }
    void FillTarget(uint8_t index) { target.FillRect(target.GetBoundsRect(), index); }
    static uint8_t At(const TNimbraSheet& s, int x, int y) { return s.GetScanLine(y)[x]; }
    // Only works for pixels drawn opaquely. A blended colour belongs to no single index, so the
    // translucent tests compare against a reference board instead.
    int BoardIndex(int x, int y) const { return IndexOfColor(board.Pixel(x, y)); }

    // The w x h block of `drawn` at (dx, dy) is the block of `source` at
    // (sx, sy) laid over `below` (source index 0 lets `below` show).
    static ::testing::AssertionResult PieceAt(const TNimbraSheet& drawn, const TNimbraSheet& below, int dx, int dy,
                                              const TNimbraSheet& source, int sx, int sy, int w = 8, int h = 8)
    {
        for (int v = 0; v < h; ++v)
            for (int u = 0; u < w; ++u) {
                uint8_t src = At(source, sx + u, sy + v);
                // `below` may be `drawn` itself. A hole then compares a pixel with itself and
                // passes, so only the piece's own ink is checked. Tests do this where another
                // piece, not the saved background, may lie under the hole.
                uint8_t want = src != 0 ? src : At(below, dx + u, dy + v);
                if (At(drawn, dx + u, dy + v) != want)
                    return ::testing::AssertionFailure()
                           << "pixel (" << dx + u << ", " << dy + v << ") is " << int(At(drawn, dx + u, dy + v))
                           << ", the piece from (" << sx << ", " << sy << ") gives " << int(want);
            }
        return ::testing::AssertionSuccess();
    }
    // The block of the board at (dx, dy) shows the cell of `source` at
    // (sx, sy) drawn opaquely, its index 0 leaving the board untouched.
    ::testing::AssertionResult CellOnBoard(int dx, int dy, const TNimbraSheet& source, int sx, int sy, int w,
                                           int h) const
    {
        for (int v = 0; v < h; ++v)
            for (int u = 0; u < w; ++u) {
                int src = At(source, sx + u, sy + v);
                // A hole is expected to read as Untouched, so the area must not have been drawn on
                // since the last ClearBoard.
                int want = src != 0 ? src : -1;
                if (BoardIndex(dx + u, dy + v) != want)
                    return ::testing::AssertionFailure() << "board (" << dx + u << ", " << dy + v << ") shows "
                                                         << BoardIndex(dx + u, dy + v) << ", the cell from (" << sx
                                                         << ", " << sy << ") gives " << want;
            }
        return ::testing::AssertionSuccess();
    }
    void CopySheet(const TNimbraSheet& from, TNimbraSheet& to)
    {
        to.SetSize(from.Width, from.Height);
        // The palette is not copied: PieceAt compares indices, never colours.
        to.Pixels = from.Pixels;
    }
};

TEST_F(SystemGraphic, CreateSizesTheSheetsAndLoadsTheExtraGlyphs)
{
    TQelSystemGraphic fresh;
    EXPECT_EQ(fresh.SystemSheet.Width, 160);
    EXPECT_EQ(fresh.SystemSheet.Height, 80);
    EXPECT_EQ(fresh.System2Sheet.Width, 80);
    EXPECT_EQ(fresh.System2Sheet.Height, 96);
    EXPECT_TRUE(fresh.System2Sheet.Transparent);
    EXPECT_EQ(fresh.GaugeStripSheet.Width, 80);
    EXPECT_EQ(fresh.GaugeStripSheet.Height, 16);
    EXPECT_EQ(fresh.GaugeStripSheet.Opacity, 96);
    EXPECT_TRUE(fresh.GaugeStripSheet.Transparent);
    EXPECT_EQ(fresh.FrameSheet.Width, 320);
    EXPECT_EQ(fresh.FrameSheet.Height, 240);
    EXPECT_TRUE(fresh.FrameSheet.Transparent);
    EXPECT_EQ(fresh.GlyphBoard.Width(), 12);
    EXPECT_EQ(fresh.GlyphBoard.Height(), 12);
    EXPECT_EQ(fresh.WallpaperStyle, 0);
    EXPECT_EQ(fresh.FontKind, 0);
    ASSERT_EQ(fresh.ExtraFontSheet.Width, 156);
    ASSERT_EQ(fresh.ExtraFontSheet.Height, 48);
    // Glyphs 0 ("A"), 25 ("Z") and 51 ("z") where the text art puts them.
    for (int glyph : {0, 25, 26, 51}) {
        // The sheet holds 13 glyphs to a row, 156 / 12. Glyph 25 starts at (144, 12) and glyph 51
        // at (144, 36), the last cell of the 48-pixel-high sheet.
        int gx = 12 * (glyph % 13), gy = 12 * (glyph / 13);
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 12; ++c)
                EXPECT_EQ(At(fresh.ExtraFontSheet, gx + c, gy + r) != 0,
                          platform::extraGlyphRow(glyph, r)[c] == '#')
                    << "glyph " << glyph << " (" << c << ", " << r << ")";
    }
}

// Works out the expected index for each target pixel, inside and outside the window, so a wrong
// scale, a wrong tile origin and a write past the window would all show up.
TEST_F(SystemGraphic, WindowBackgroundIsARawStretchedOrTiledCopyClippedToTheTarget)
{
    struct Case {
        int style, x, y, w, h;
    };
    // Style 0 stretches; 1 and 3 both tile. The window at (-9, -4) is cut at the left and top, and
    // the one at (80, 50) runs past the 100 x 60 target at the right and bottom.
    for (Case c : {Case{0, 5, 7, 50, 20}, Case{0, 0, 0, 100, 60}, Case{0, 10, 3, 7, 5}, Case{1, 5, 7, 70, 45},
                   Case{3, -9, -4, 40, 40}, Case{0, 80, 50, 50, 30}}) {
        SCOPED_TRACE(::testing::Message() << "style " << c.style << " at " << c.x << "," << c.y << " " << c.w
                                          << "x" << c.h);
        FillTarget(250);
        g.WallpaperStyle = c.style;
        g.DrawWindowBackground(target, c.x, c.y, c.w, c.h);
        int wrong = 0;
        for (int ty = 0; ty < target.Height; ++ty)
            for (int tx = 0; tx < target.Width; ++tx) {
                int j = tx - c.x, i = ty - c.y;
                int want = 250;
                if (j >= 0 && j < c.w && i >= 0 && i < c.h) {
                    // Integer division maps the window onto source columns 0 to 31: for a width of
                    // 50, j = 49 gives 49 * 32 / 50 = 31. Tiling counts from the window's corner,
                    // not the target's, so j = 69 of a 70-wide window reads column 5.
                    int sx = c.style == 0 ? j * 32 / c.w : j % 32, sy = c.style == 0 ? i * 32 / c.h : i % 32;
                    want = At(g.SystemSheet, sx, sy);
                }
                // The counter rises only on a mismatch, because && stops first otherwise. The
                // first four mismatches are printed and the total is checked after the loops.
                if (At(target, tx, ty) != want && ++wrong < 5)
                    ADD_FAILURE() << "(" << tx << ", " << ty << ") is " << int(At(target, tx, ty)) << ", want "
                                  << want;
            }
        EXPECT_EQ(wrong, 0);
    }
    // Index 0 of the background is copied too.
    FillTarget(250);
    g.WallpaperStyle = 1;
    g.DrawWindowBackground(target, 0, 0, 32, 32);
    EXPECT_EQ(At(target, 5, 6), 0);
}

TEST_F(SystemGraphic, FrameAlternatesItsEdgePiecesAndDrawsTheCornersLast)
{
    // A 20-wide window: one top piece from x 48 at +8, the right corner over
    // its last 4 pixels.
    TNimbraSheet background, skin;
    FillTarget(0);
    g.DrawWindowBackground(target, 3, 4, 20, 20);
    // The copy must be taken after the background and before the frame, as it says what should
    // show through the holes of the frame pieces.
    CopySheet(target, background);
    g.DrawWindowFrame(target, 3, 4, 20, 20);
    // The piece covers +8 to +15 and the corner starts at 20 - 8 = +12, so just the first 4
    // columns can be compared with the plain background. The bottom and left pieces are cut to 4
    // for the same reason.
    EXPECT_TRUE(PieceAt(target, background, 3 + 8, 4, g.SystemSheet, 48, 0, 4, 8));
    // Corners lie over the edge pieces they meet: their own pixels win.
    EXPECT_TRUE(PieceAt(target, target, 3 + 12, 4, g.SystemSheet, 56, 0));
    // Guards the next check, which means something only if the corner has a hole here. Source (52,
    // 0) is ink, as 52 % 7 = 3, so the edge piece must be what shows through.
    ASSERT_EQ(At(g.SystemSheet, 56, 0), 0);
    EXPECT_EQ(At(target, 3 + 12, 4), At(g.SystemSheet, 48 + 4, 0)) << "edge piece under a corner hole";
    EXPECT_TRUE(PieceAt(target, background, 3 + 8, 4 + 12, g.SystemSheet, 48, 24, 4, 8));
    EXPECT_TRUE(PieceAt(target, background, 3, 4 + 8, g.SystemSheet, 32, 16, 8, 4));
    EXPECT_TRUE(PieceAt(target, background, 3, 4, g.SystemSheet, 32, 0));
    EXPECT_TRUE(PieceAt(target, target, 3, 4 + 12, g.SystemSheet, 32, 24));
    EXPECT_TRUE(PieceAt(target, target, 3 + 12, 4 + 12, g.SystemSheet, 56, 24));

    // 41 x 33: nh = 4 (48, 40, 48, 40), nv = 3 (16, 8, 16); corners at +33 and +25.
    FillTarget(0);
    // Tiling from here on. The style does not matter to the frame checks, since the expected
    // background is saved again after it is drawn.
    g.WallpaperStyle = 1;
    g.DrawWindowBackground(target, 2, 1, 41, 33);
    CopySheet(target, background);
    g.DrawWindowSkin(target, 2, 1, 41, 33);
    // Source columns of the top and bottom pieces from left to right. The loop checks the first
    // three in full; the fourth is at +32, one pixel before the corner at 41 - 8 = +33.
    const int top[4] = {48, 40, 48, 40};
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(PieceAt(target, background, 2 + 8 * i, 1, g.SystemSheet, top[i - 1], 0));
        EXPECT_TRUE(PieceAt(target, background, 2 + 8 * i, 1 + 25, g.SystemSheet, top[i - 1], 24));
    }
    // The fourth edge piece (from 40) shows only left of the corner at +33.
    EXPECT_TRUE(PieceAt(target, background, 2 + 32, 1, g.SystemSheet, 40, 0, 1, 8));
    const int side[3] = {16, 8, 16};
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(PieceAt(target, background, 2, 1 + 8 * i, g.SystemSheet, 32, side[i - 1]));
        EXPECT_TRUE(PieceAt(target, background, 2 + 33, 1 + 8 * i, g.SystemSheet, 56, side[i - 1]));
    }
    // The third side piece starts at +24 and the bottom corner at 33 - 8 = +25, so one row of it
    // stays visible.
    EXPECT_TRUE(PieceAt(target, background, 2, 1 + 24, g.SystemSheet, 32, 16, 8, 1));
    // Target corners are absolute here: 2 + 33 = 35 and 1 + 25 = 26. Passing `target` as `below`
    // skips the holes, where edge pieces may show.
    for (auto [dx, dy, sx, sy] : {std::array{2, 1, 32, 0}, {35, 1, 56, 0}, {2, 26, 32, 24}, {35, 26, 56, 24}})
        EXPECT_TRUE(PieceAt(target, target, dx, dy, g.SystemSheet, sx, sy));
    // The inside keeps the background.
    for (int y = 9; y < 26; ++y)
        for (int x = 10; x < 35; ++x) ASSERT_EQ(At(target, x, y), At(background, x, y));
}

TEST_F(SystemGraphic, NarrowOrLowWindowsGetNoFrameAndAFrameNeverLeavesTheTarget)
{
    FillTarget(0);
    // 7 is one pixel less than a frame piece, tried first as a width and then as a height, so that
    // either one alone has to suppress the frame.
    g.DrawWindowSkin(target, 0, 0, 7, 30);
    TNimbraSheet background;
    target.SetSize(100, 60);
    background.SetSize(100, 60);
    g.DrawWindowBackground(background, 0, 0, 7, 30);
    EXPECT_EQ(target.Pixels, background.Pixels);
    FillTarget(0);
    g.DrawWindowSkin(target, 0, 0, 30, 7);
    // The comparison takes in the whole buffer, so the previous window has to be wiped from the
    // reference as well.
    background.FillRect(background.GetBoundsRect(), 0);
    g.DrawWindowBackground(background, 0, 0, 30, 7);
    EXPECT_EQ(target.Pixels, background.Pixels);

    // Far larger than the target, its frame wholly outside: only the
    // background shows, and nothing is written beyond the target.
    FillTarget(0);
    // The window spans -20 to 480 by -20 to 380. Its top and left pieces end before 0 and its
    // right and bottom ones start at 472 and 372, beyond the 100 x 60 target.
    g.DrawWindowSkin(target, -20, -20, 500, 400);
    background.FillRect(background.GetBoundsRect(), 0);
    g.DrawWindowBackground(background, -20, -20, 500, 400);
    EXPECT_EQ(target.Pixels, background.Pixels);
    // Target (0, 0) is window pixel (20, 20). Both 640 / 500 and 640 / 400 give 1, so source (1,
    // 1) is expected: clipping must not restart the scaling at the visible edge.
    EXPECT_EQ(At(target, 0, 0), At(g.SystemSheet, 20 * 32 / 500, 20 * 32 / 400));
}

TEST_F(SystemGraphic, CursorTilesItsCellInsideThenEdgesThenCorners)
{
    for (int frame : {0, 1}) {
        SCOPED_TRACE(frame);
        // The two cursor frames are 32-pixel cells side by side, at x 64 and 96.
        int cx = 64 + 32 * frame;
        FillTarget(222);
        TNimbraSheet below;
        CopySheet(target, below);
        // 32 x 24: nh = 2, nv = 1.
        g.DrawCursor(target, Rect(10, 10, 42, 34), frame);
        // 32 and 24 are multiples of 8, so no pieces overlap and each can be checked in full,
        // holes included, against the 222 fill. Across, the pieces alternate between cell columns
        // 16 and 8, as in the window frame.
        EXPECT_TRUE(PieceAt(target, below, 18, 18, g.SystemSheet, cx + 16, 16));
        EXPECT_TRUE(PieceAt(target, below, 26, 18, g.SystemSheet, cx + 8, 16));
        EXPECT_TRUE(PieceAt(target, below, 18, 10, g.SystemSheet, cx + 16, 0));
        EXPECT_TRUE(PieceAt(target, below, 26, 10, g.SystemSheet, cx + 8, 0));
        EXPECT_TRUE(PieceAt(target, below, 18, 26, g.SystemSheet, cx + 16, 24));
        EXPECT_TRUE(PieceAt(target, below, 10, 18, g.SystemSheet, cx, 16));
        EXPECT_TRUE(PieceAt(target, below, 34, 18, g.SystemSheet, cx + 24, 16));
        EXPECT_TRUE(PieceAt(target, below, 10, 10, g.SystemSheet, cx, 0));
        EXPECT_TRUE(PieceAt(target, below, 34, 10, g.SystemSheet, cx + 24, 0));
        EXPECT_TRUE(PieceAt(target, below, 10, 26, g.SystemSheet, cx, 24));
        EXPECT_TRUE(PieceAt(target, below, 34, 26, g.SystemSheet, cx + 24, 24));
        // Nothing outside the rectangle.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x)
                if (x < 10 || x >= 42 || y < 10 || y >= 34) {
                    ASSERT_EQ(At(target, x, y), 222) << x << "," << y;
                }
    }
    // A 29-wide cursor: the right edge pieces overlap the inside ones and win.
    FillTarget(222);
    TNimbraSheet below;
    CopySheet(target, below);
    // The piece compared below is the top right corner, at 29 - 8 = 21. Its holes are skipped
    // because an overlapped piece may show there instead of 222.
    g.DrawCursor(target, Rect(0, 0, 29, 16), 0);
    EXPECT_TRUE(PieceAt(target, target, 21, 0, g.SystemSheet, 64 + 24, 0));
    // Too small: nothing.
    FillTarget(222);
    g.DrawCursor(target, Rect(0, 0, 7, 40), 0);
    g.DrawCursor(target, Rect(0, 0, 40, 7), 1);
    for (uint8_t p : target.Pixels) ASSERT_EQ(p, 222);
}

TEST_F(SystemGraphic, ArrowsMarksAndFrameGraphicGoOntoTheBoardWithIndexZeroTransparent)
{
    g.DrawUpArrow(board, 10, 20);
    EXPECT_TRUE(CellOnBoard(10, 20, g.SystemSheet, 40, 8, 16, 8));
    g.DrawDownArrow(board, 100, 50);
    EXPECT_TRUE(CellOnBoard(100, 50, g.SystemSheet, 40, 16, 16, 8));
    // Column 2 and row 3 count 8-pixel cells from x 128: 128 + 2 * 8 = 144 and 3 * 8 = 24.
    g.DrawSmallCell(board, 200, 30, 2, 3);
    EXPECT_TRUE(CellOnBoard(200, 30, g.SystemSheet, 144, 24, 8, 8));
    // This part of the sheet has no holes, so a cell drawn too wide or too far left would colour
    // these neighbours.
    EXPECT_EQ(BoardIndex(200 + 8, 30), -1);
    EXPECT_EQ(BoardIndex(199, 30), -1);

    ClearBoard();
    // The middle is a hole and only a border remains, so the full-board comparison also proves
    // that the middle is left untouched.
    FillTraced(g.FrameSheet, [](int x, int y) { return x > 20 && x < 300 && y > 20 && y < 220; });
    g.DrawFrameGraphic(board);
    EXPECT_TRUE(CellOnBoard(0, 0, g.FrameSheet, 0, 0, 320, 240));
}

// The layers are the 16 x 16 cells at (128, 32) and (144, 32). The strength is divided by 4 to
// give the sheet's opacity for the draw, and the opacity must be back at 255 afterwards, since
// other drawing uses the same sheet.
TEST_F(SystemGraphic, ShadowDrawsBothLayersAtAQuarterOfItsStrength)
{
    // Full opacity (1020 div 4 = 255): the second layer lies over the first.
    FillTraced(g.SystemSheet, [](int x, int y) { return x >= 144 && y >= 32 && y < 48 && (x + y) % 3 == 0; });
    g.DrawShadow(board, 40, 40, 1020);
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u) {
            int second = At(g.SystemSheet, 144 + u, 32 + v);
            int want = second != 0 ? second : At(g.SystemSheet, 128 + u, 32 + v);
            ASSERT_EQ(BoardIndex(40 + u, 40 + v), want) << u << "," << v;
        }
    EXPECT_EQ(g.SystemSheet.Opacity, 255);
    // Strength 0 leaves the board as it was; 256 mixes at opacity 64.
    ClearBoard();
    // 3 / 4 is 0 in integers, so this is the largest strength that draws nothing. Pixel (41, 40)
    // is a hole of the second layer, as (145 + 32) % 3 = 0, so it tests the first layer alone.
    g.DrawShadow(board, 40, 40, 3);
    EXPECT_EQ(board.Pixel(41, 40), Untouched);
    g.DrawShadow(board, 40, 40, 256);
    TNimbraBoard reference;
    ResetBoard(reference, 320, 240);
    // The expected result is built by hand at 256 / 4 = 64. The layers must go down in the same
    // order, because blending the second over the first differs from the reverse.
    g.SystemSheet.Opacity = 64;
    reference.DrawSheet(40, 40, g.SystemSheet, Bounds(128, 32, 16, 16));
    reference.DrawSheet(40, 40, g.SystemSheet, Bounds(144, 32, 16, 16));
    g.SystemSheet.Opacity = 255;
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u) ASSERT_EQ(board.Pixel(40 + u, 40 + v), reference.Pixel(40 + u, 40 + v));
    EXPECT_NE(board.Pixel(41, 40), Untouched);
}

TEST_F(SystemGraphic, TimerShowsMinutesAndSecondsWithABlinkingColon)
{
    struct Case {
        int frames;
        std::array<int, 4> digits;
        bool colon;
    };
    // 60 frames make a second, and the colon shows in its second half: 29 is without, 30 with. 61
    // * 60 + 45 is 61 seconds and 45 frames, so 01:01 with a colon. Negative counts read as 0, and
    // counts past 359999 stay at 99:59.
    for (Case c : {Case{3600, {0, 1, 0, 0}, false}, Case{3659, {0, 1, 0, 0}, true}, Case{359999, {9, 9, 5, 9}, true},
                   Case{0, {0, 0, 0, 0}, false}, Case{29, {0, 0, 0, 0}, false}, Case{30, {0, 0, 0, 0}, true},
                   Case{-500, {0, 0, 0, 0}, false}, Case{999999, {9, 9, 5, 9}, true},
                   Case{61 * 60 + 45, {0, 1, 0, 1}, true}}) {
        SCOPED_TRACE(c.frames);
        ClearBoard();
        g.DrawTimer(board, 4, 220, c.frames);
        // Column 2 is left for the colon, at 4 + 8 * 2 = 20.
        const int positions[4] = {0, 1, 3, 4};
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(CellOnBoard(4 + 8 * positions[k], 220, g.SystemSheet, 32 + 8 * c.digits[k], 32, 8, 16));
        if (c.colon) EXPECT_TRUE(CellOnBoard(20, 220, g.SystemSheet, 112, 32, 8, 16));
        else
            for (int v = 0; v < 16; ++v)
                for (int u = 0; u < 8; ++u) ASSERT_EQ(BoardIndex(20 + u, 220 + v), -1);
        // Five columns of 8 pixels end at 4 + 40 = 44, so the timer must not reach this pixel.
        EXPECT_EQ(BoardIndex(44, 220), -1);
    }
}

TEST_F(SystemGraphic, GaugeStretchesItsBodyTo25AndFillsFromTheLeft)
{
    struct Case {
        int kind, fill, fillCell, fillWidth;
    };
    // Cell 64 is expected for a full gauge and cell 48 for a partial one. A fill of 40 is cut to
    // 25 and counts as full; 0 and -3 draw no fill, so their fillCell is not read.
    for (Case c : {Case{0, 25, 64, 25}, Case{1, 24, 48, 24}, Case{2, 1, 48, 1}, Case{0, 0, 0, 0},
                   Case{1, -3, 0, 0}, Case{2, 40, 64, 25}}) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " fill " << c.fill);
        ClearBoard();
        int row = 32 + 16 * c.kind;
        g.DrawGauge(board, 50, 100, c.kind, c.fill);
        // The end pieces sit outside the 25-pixel body: 50 - 16 = 34 and 50 + 25 = 75.
        EXPECT_TRUE(CellOnBoard(34, 100, g.System2Sheet, 0, row, 16, 16));
        EXPECT_TRUE(CellOnBoard(75, 100, g.System2Sheet, 32, row, 16, 16));
        for (int v = 0; v < 16; ++v)
            for (int i = 0; i < 25; ++i) {
                // The 16-pixel body cell is stretched to 25: i = 24 reads column 16 + 15 = 31, the
                // last of the cell.
                int body = At(g.System2Sheet, 16 + i * 16 / 25, row + v);
                int want = body != 0 ? body : -1;
                // Also keeps the division below from running with a fillWidth of 0.
                if (i < c.fillWidth) {
                    // The fill cell is squeezed or stretched to the filled width, not cut off:
                    // with a fill of 24, i = 23 reads 23 * 16 / 24 = 15, its last column.
                    int f = At(g.System2Sheet, c.fillCell + i * 16 / c.fillWidth, row + v);
                    // A hole in the fill shows the body under it, not the board.
                    if (f != 0) want = f;
                }
                ASSERT_EQ(BoardIndex(50 + i, 100 + v), want) << i << "," << v;
            }
    }
}

TEST_F(SystemGraphic, TranslucentGaugeUsesTheTimeGaugeStripAtItsOpacity)
{
    FillTraced(g.GaugeStripSheet, [](int x, int) { return x % 5 == 0; });
    g.GaugeStripSheet.Opacity = 96;
    g.DrawTranslucentGauge(board, 50, 100, 0, 12);
    TNimbraBoard reference;
    ResetBoard(reference, 320, 240);
    // The drawing order matters: the fill comes last and blends with the body already there. Kind
    // 0 reads row 0, as the strip has only one 16-pixel row.
    reference.DrawSheet(34, 100, g.GaugeStripSheet, Bounds(0, 0, 16, 16));
    reference.StretchDrawSheet(Bounds(50, 100, 25, 16), g.GaugeStripSheet, Bounds(16, 0, 16, 16));
    reference.DrawSheet(75, 100, g.GaugeStripSheet, Bounds(32, 0, 16, 16));
    reference.StretchDrawSheet(Bounds(50, 100, 12, 16), g.GaugeStripSheet, Bounds(48, 0, 16, 16));
    for (int y = 100; y < 116; ++y)
        for (int x = 30; x < 95; ++x) ASSERT_EQ(board.Pixel(x, y), reference.Pixel(x, y)) << x << "," << y;
    // Board (36, 101) comes from strip pixel (2, 1), which is ink since 2 % 5 is not 0. It must
    // have changed, yet not to the plain colour of its index.
    EXPECT_NE(board.Pixel(36, 101), Untouched);
    EXPECT_NE(IndexOfColor(board.Pixel(36, 101)), At(g.GaugeStripSheet, 2, 1)) << "drawn opaquely";
}

TEST_F(SystemGraphic, PointerAndHeroMarkerStepThroughFramesZeroOneTwoOne)
{
    struct Case {
        int tick, frame;
    };
    // A step lasts 20 ticks and the cycle 80: 159 leaves 79, which is step 3 and frame 1. Tick -1
    // is expected in frame 0, as division rounding towards zero gives; rounding down would put it
    // in step 3 and give frame 1.
    for (Case c : {Case{0, 0}, Case{19, 0}, Case{20, 1}, Case{40, 2}, Case{60, 1}, Case{80, 0}, Case{159, 1},
                   Case{-20, 1}, Case{-1, 0}}) {
        SCOPED_TRACE(c.tick);
        ClearBoard();
        g.DrawPointer(board, 30, 40, c.tick);
        EXPECT_TRUE(CellOnBoard(30, 40, g.System2Sheet, 16 * c.frame, 0, 16, 16));
        g.DrawHeroMarker(board, 130, 40, c.tick);
        EXPECT_TRUE(CellOnBoard(130, 40, g.System2Sheet, 16 * c.frame, 16, 16, 16));
    }
}

TEST_F(SystemGraphic, NumbersAreDigitCellsEightPixelsApart)
{
    // The digits go from left to right without leading zeros, and the inner 0 must be drawn like
    // any other digit. The number 0 itself is one digit, not an empty string of cells.
    g.DrawNumber(board, 10, 10, 1207);
    const int digits[4] = {1, 2, 0, 7};
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(CellOnBoard(10 + 8 * k, 10, g.System2Sheet, 8 * digits[k], 80, 8, 16));
    EXPECT_EQ(BoardIndex(42, 10), -1);
    g.DrawNumber(board, 10, 50, 0);
    EXPECT_TRUE(CellOnBoard(10, 50, g.System2Sheet, 0, 80, 8, 16));
    EXPECT_EQ(BoardIndex(18, 50), -1);
}

TEST_F(SystemGraphic, BackgroundColorIsThePaletteColourOfPixelZeroThirtyTwo)
{
    g.SystemSheet.GetScanLine(32)[0] = 42;
    g.SystemSheet.SetPaletteEntry(42, 0x12, 0x34, 0x56);
    // The result has red in the low byte and blue in the high one, the reverse of the usual RRGGBB
    // notation.
    EXPECT_EQ(g.BackgroundColor(), 0x563412u);
}

TEST_F(SystemGraphic, SetFontKindStoresTheKind)
{
    g.SetFontKind(1);
    EXPECT_EQ(g.FontKind, 1);
    g.SetFontKind(0);
    EXPECT_EQ(g.FontKind, 0);
}

// Loading from a game folder of its own.
class SystemGraphicLoad : public SystemGraphic {
protected:
    testsupport::TempFolder folder;

    void SetUp() override
    {
        // Runs first so that the sheets already hold traced pixels: zeros found after a Load then
        // come from Load, not from a new sheet.
        SystemGraphic::SetUp();
        GameFolder = folder.path();
        ProductRegistry.setPath(folder.path() + "cfg/Tessary.ini");
        platform::setExecutablePath(folder.path() + "Velmor");
        folder.write("Velmor.ini", "[Velmor]\nFullPackageFlag=1\n");
    }
    void TearDown() override
    {
        // These paths are global to the process and would otherwise point later tests at a folder
        // that belonged to this one.
        GameFolder.clear();
        ProductRegistry.setPath("");
        platform::setExecutablePath("");
    }
    // Makes a picture that can be told from the others by `salt`, which shifts the pixel indices
    // (wrapping at 256) and is the green value of each palette entry. Pixels are stored row by
    // row, so (x, y) is at y * w + x.
    static tools::IndexedImage Traced(int w, int h, int salt)
    {
        tools::IndexedImage im;
        im.width = w;
        im.height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) im.pixels.push_back(static_cast<uint8_t>(SourceIndex(x, y, w) + salt));
        for (int k = 0; k < 256; ++k) im.palette.insert(im.palette.end(), {uint8_t(k), uint8_t(salt), uint8_t(255 - k)});
        return im;
    }
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        // The string is built from a range, so zero bytes within the picture data do not end it.
        folder.write(relative, std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(SystemGraphicLoad, LoadTakesEachPictureFromItsFolderKeepingTheSheetSizes)
{
    // The first picture is larger than the 160 x 80 sheet on purpose: the sheet must keep its size
    // and take the top left part, hence the source stride of 200 in the check below.
    tools::IndexedImage sys = Traced(200, 100, 3), sys2 = Traced(80, 96, 5), frame = Traced(320, 240, 7);
    Write("System/Skin.png", tools::encodePng8(sys));
    Write("System2/Gauges.bmp", tools::encodeBmp8(sys2));
    Write("Frame/Border.xyz", tools::encodeXyz(frame));
    g.Load("Skin", "Gauges", "Border");

    ASSERT_EQ(g.SystemSheet.Width, 160);
    ASSERT_EQ(g.SystemSheet.Height, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x) ASSERT_EQ(At(g.SystemSheet, x, y), sys.pixels[size_t(y * 200 + x)]);
    EXPECT_EQ(g.SystemSheet.Palette[9].Green, 3);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(At(g.System2Sheet, x, y), sys2.pixels[size_t(y * 80 + x)]);
    // The strip has no file of its own: it is rows 64 to 79 of the System2 picture, with that
    // picture's palette.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(At(g.GaugeStripSheet, x, y), sys2.pixels[size_t((64 + y) * 80 + x)]);
    EXPECT_EQ(g.GaugeStripSheet.Palette[9].Green, 5);
    EXPECT_EQ(g.FrameSheet.Pixels, frame.pixels);
    EXPECT_TRUE(g.System2Sheet.Transparent);
    EXPECT_TRUE(g.GaugeStripSheet.Transparent);
    EXPECT_EQ(g.GaugeStripSheet.Opacity, 96);
    EXPECT_TRUE(g.FrameSheet.Transparent);

    // An empty name leaves its sheet cleared; the others load again.
    g.Load("Skin", "", "");
    // Pixel (1, 1) of the 200-wide source is at 1 * 200 + 1 = 201.
    EXPECT_EQ(At(g.SystemSheet, 1, 1), sys.pixels[201]);
    for (const TNimbraSheet* s : {&g.System2Sheet, &g.GaugeStripSheet, &g.FrameSheet}) {
        for (uint8_t p : s->Pixels) ASSERT_EQ(p, 0);
        EXPECT_EQ(s->Palette[9].Green, 0);
    }
    EXPECT_EQ(g.System2Sheet.Width, 80);
    EXPECT_EQ(g.FrameSheet.Height, 240);
}

TEST_F(SystemGraphicLoad, ANameThatFindsNoReadablePictureRaises)
{
    EXPECT_THROW(g.Load("Nowhere", "", ""), Exception);
    // The file starts with a proper PNG signature, so it is found and looks like a picture, but
    // what follows cannot be decoded.
    folder.write("System/Broken.png", "\x89PNG\r\n\x1a\n garbage");
    EXPECT_THROW(g.Load("Broken", "", ""), Exception);
    // A failed load leaves the sheet cleared, not with its former pixels.
    for (uint8_t p : g.SystemSheet.Pixels) ASSERT_EQ(p, 0);
    // A name that climbs out of the game folder is not looked up.
    Write("Outside.png", tools::encodePng8(Traced(160, 80, 1)));
    // The file is a readable picture of the right size, and System/../Outside.png would lead to
    // it. The exception therefore has to come from the name.
    EXPECT_THROW(g.Load("../Outside", "", ""), Exception);
}

}  // namespace
