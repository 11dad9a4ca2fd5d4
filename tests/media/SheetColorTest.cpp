// Colour tables, colour controls, hue rotation and the 8-bit sheet routines.
#include <gtest/gtest.h>

#include <cmath>

#include "media/NimbraSheet.h"
#include "tests/media/ImageFixtures.h"

namespace {

struct Rgb8 {
    uint8_t r, g, b;
};

// One run of the colour pipeline: a palette colour, the settings of both controls, the brightness
// and the 16-bit table value expected. That value packs 5 bits of red, 6 of green and 5 of blue as
// red * 2048 + green * 32 + blue; 255, 128, 64 with neutral settings is 31, 32, 8.
struct ColorCase {
    const char* name;
    Rgb8 colour;
    // 100 is neutral. The cases expect the two tones to add around it, so 125 and 125 act as 125 +
    // 125 - 100 = 150, held to 0 to 200. Above 100 a channel moves towards white: 128 at 150 fits
    // 128 + 127 * 50 / 100 = 191, which gives 23 in red and 47 in green.
    int tone1[4];   // ToneR, ToneG, ToneB, Saturation of ColorControl1
    int tone2[4];
    // Colours run to 31 and strength to 32, which replaces the colour outright. Green is doubled
    // for its 6 bits and so reaches 62, not 63; that is why a full white blend is 0xFFDF and not
    // 0xFFFF.
    int blend1[4];  // BlendR, BlendG, BlendB, BlendStrength
    int blend2[4];
    int brightness;
    uint16_t expected;
};

// Expected values worked out by hand from the integer pipeline.
const ColorCase kColorCases[] = {
    {"plain", {255, 128, 64}, {100, 100, 100, 100}, {100, 100, 100, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}, 100,
     31 * 2048 + 32 * 32 + 8},
    {"grey at saturation 0, green twice", {255, 0, 0}, {100, 100, 100, 0}, {100, 100, 100, 100}, {0, 0, 0, 0},
     {0, 0, 0, 0}, 100, 9 * 2048 + 18 * 32 + 9},
    {"saturation 150 clamps blue", {100, 150, 200}, {100, 100, 100, 150}, {100, 100, 100, 100}, {0, 0, 0, 0},
     {0, 0, 0, 0}, 100, 7 * 2048 + 40 * 32 + 31},
    {"saturation 200 of pure red", {255, 0, 0}, {100, 100, 100, 200}, {100, 100, 100, 100}, {0, 0, 0, 0},
     {0, 0, 0, 0}, 100, 0xF800},
    {"tone 150", {128, 128, 128}, {150, 150, 150, 100}, {100, 100, 100, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}, 100,
     23 * 2048 + 47 * 32 + 23},
    {"tones 125 + 125 act as 150", {128, 128, 128}, {125, 125, 125, 100}, {125, 125, 125, 100}, {0, 0, 0, 0},
     {0, 0, 0, 0}, 100, 23 * 2048 + 47 * 32 + 23},
    {"tones 150 + 150 clamp to 200", {10, 20, 30}, {150, 150, 150, 100}, {150, 150, 150, 100}, {0, 0, 0, 0},
     {0, 0, 0, 0}, 100, 0xFFFF},
    {"tones 20 + 20 clamp to 0", {255, 255, 255}, {20, 20, 20, 100}, {20, 20, 20, 100}, {0, 0, 0, 0},
     {0, 0, 0, 0}, 100, 0},
    {"tone 50 per channel", {255, 255, 255}, {50, 100, 0, 100}, {100, 100, 100, 100}, {0, 0, 0, 0},
     {0, 0, 0, 0}, 100, 15 * 2048 + 63 * 32 + 0},
    {"full white blend gives 0xFFDF", {0, 0, 0}, {100, 100, 100, 100}, {100, 100, 100, 100}, {31, 31, 31, 32},
     {0, 0, 0, 0}, 100, 0xFFDF},
    {"half blend", {0, 0, 0}, {100, 100, 100, 100}, {100, 100, 100, 100}, {31, 31, 31, 16}, {0, 0, 0, 0}, 100,
     15 * 2048 + 31 * 32 + 15},
    {"blends apply in turn", {0, 0, 0}, {100, 100, 100, 100}, {100, 100, 100, 100}, {31, 0, 0, 32},
     {0, 0, 31, 16}, 100, 15 * 2048 + 15},
    {"blend strength 0 ignores the colour", {0, 0, 0}, {100, 100, 100, 100}, {100, 100, 100, 100},
     {31, 31, 31, 0}, {0, 0, 0, 0}, 100, 0},
    {"brightness 0", {255, 255, 255}, {100, 100, 100, 100}, {100, 100, 100, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0,
     0},
    {"brightness 50", {255, 255, 255}, {100, 100, 100, 100}, {100, 100, 100, 100}, {0, 0, 0, 0}, {0, 0, 0, 0},
     50, 15 * 2048 + 31 * 32 + 15},
    {"brightness 200", {0, 0, 0}, {100, 100, 100, 100}, {100, 100, 100, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}, 200,
     0xFFFF},
    {"brightness 150 after tone 50", {255, 255, 255}, {50, 50, 50, 100}, {100, 100, 100, 100}, {0, 0, 0, 0},
     {0, 0, 0, 0}, 150, 23 * 2048 + 47 * 32 + 23},
};

TEST(SheetColorTable, PipelineCases)
{
    for (const ColorCase& c : kColorCases) {
        SCOPED_TRACE(c.name);
        TNimbraSheet sheet;
        sheet.SetPaletteEntry(7, c.colour.r, c.colour.g, c.colour.b);
        // Passing false holds back the rebuild, so the table is built by UpdateColorTable after
        // both controls and the brightness are in place.
        sheet.ColorControl1.SetAll(c.tone1[0], c.tone1[1], c.tone1[2], c.tone1[3], c.blend1[0], c.blend1[1],
                                   c.blend1[2], c.blend1[3], false);
        sheet.ColorControl2.SetAll(c.tone2[0], c.tone2[1], c.tone2[2], c.tone2[3], c.blend2[0], c.blend2[1],
                                   c.blend2[2], c.blend2[3], false);
        sheet.Brightness = c.brightness;
        sheet.UpdateColorTable();
        EXPECT_EQ(sheet.ColorTable[7], c.expected);
    }
}

TEST(SheetColorTable, DefaultsAreTheChannelsShifted)
{
    TNimbraSheet sheet;
    fixtures::fillDistinctPalette(sheet);
    for (int i = 0; i < 256; ++i) {
        const auto& p = sheet.Palette[i];
        EXPECT_EQ(sheet.ColorTable[i], (p.Red >> 3) * 2048 + (p.Green >> 2) * 32 + (p.Blue >> 3)) << i;
    }
    // Index 0 goes through the same pipeline.
    sheet.Brightness = 200;
    sheet.UpdateColorTable();
    EXPECT_EQ(sheet.ColorTable[0], 0xFFFF);
}

TEST(SheetColorTable, SettersRebuildOnlyOnChangeAndWhenAsked)
{
    TNimbraSheet sheet;
    sheet.SetPaletteEntry(1, 255, 255, 255);
    sheet.UpdateColorTable();
    ASSERT_EQ(sheet.ColorTable[1], 0xFFFF);
    // The palette changes without a rebuild: the table only follows a rebuild.
    sheet.SetPaletteEntry(1, 0, 0, 0);
    // Entry 1 is black now, so any rebuild would turn the table value to 0. It stays 0xFFFF only
    // if these calls, which ask for a rebuild but change nothing, skip it.
    sheet.ColorControl1.SetTone(100, 100, 100, 100, true);  // same values
    sheet.ColorControl1.SetBlend(0, 0, 0, 0, true);
    sheet.ColorControl1.Reset(true);
    EXPECT_EQ(sheet.ColorTable[1], 0xFFFF);

    sheet.ColorControl1.SetTone(100, 100, 100, 99, false);  // changed, no rebuild asked
    EXPECT_EQ(sheet.ColorControl1.Saturation, 99);
    EXPECT_EQ(sheet.ColorTable[1], 0xFFFF);

    // A real change with true passed rebuilds at last. The terms in the expected value all divide
    // to 0 (green is 4 * 2 * 2 / 32), so the table falls from 0xFFFF to 0 and shows that the new
    // palette was read.
    sheet.ColorControl2.SetBlend(1, 2, 3, 4, true);
    EXPECT_EQ(sheet.ColorControl2.BlendG, 2);
    EXPECT_EQ(sheet.ColorTable[1], (4 * 1 / 32) * 2048 + (4 * 2 * 2 / 32) * 32 + 4 * 3 / 32);

    sheet.ColorControl2.Reset(true);
    EXPECT_EQ(sheet.ColorControl2.BlendStrength, 0);
    EXPECT_EQ(sheet.ColorTable[1], 0);
}

struct HueCase {
    const char* name;
    Rgb8 before;
    int degrees;
    Rgb8 after;
};

// Angles wrap at 360 in both directions: 480 acts as 120 and -480 as -120, the same as 240. For
// orange the turn of 60 makes green the full channel, and red falls to 255 - 128 = 127.
const HueCase kHueCases[] = {
    {"red by 120 is green", {255, 0, 0}, 120, {0, 255, 0}},
    {"red by 240 is blue", {255, 0, 0}, 240, {0, 0, 255}},
    {"red by -120 is blue, not grey", {255, 0, 0}, -120, {0, 0, 255}},
    {"red by 480 is green", {255, 0, 0}, 480, {0, 255, 0}},
    {"red by -480 is blue", {255, 0, 0}, -480, {0, 0, 255}},
    {"orange by 60, x rounds half to even", {255, 128, 0}, 60, {127, 255, 0}},
    {"grey has no hue", {90, 90, 90}, 77, {90, 90, 90}},
    {"blue by 360 stays", {0, 0, 255}, 360, {0, 0, 255}},
};

TEST(SheetHue, RotationCases)
{
    for (const HueCase& c : kHueCases) {
        SCOPED_TRACE(c.name);
        TNimbraSheet sheet;
        sheet.SetPaletteEntry(0, c.before.r, c.before.g, c.before.b);
        sheet.SetPaletteEntry(5, c.before.r, c.before.g, c.before.b);
        // No UpdateColorTable follows, since RotateHue has to rebuild the table itself.
        sheet.RotateHue(c.degrees);
        EXPECT_EQ(sheet.Palette[5].Red, c.after.r);
        EXPECT_EQ(sheet.Palette[5].Green, c.after.g);
        EXPECT_EQ(sheet.Palette[5].Blue, c.after.b);
        // Index 0 never changes; the table follows the new palette.
        EXPECT_EQ(sheet.Palette[0].Red, c.before.r);
        EXPECT_EQ(sheet.Palette[0].Green, c.before.g);
        EXPECT_EQ(sheet.ColorTable[5], (c.after.r >> 3) * 2048 + (c.after.g >> 2) * 32 + (c.after.b >> 3));
    }
}

TEST(SheetHue, ZeroDegreesOnlyRebuildsTheTable)
{
    TNimbraSheet sheet;
    sheet.SetPaletteEntry(3, 200, 10, 10);
    // The palette was set without a rebuild, so the table can only be right if RotateHue rebuilds
    // it even for 0 degrees. 200, 10, 10 becomes 25, 2, 1.
    sheet.RotateHue(0);
    EXPECT_EQ(sheet.Palette[3], (TNimbraPaletteEntry{200, 10, 10, 0}));
    EXPECT_EQ(sheet.ColorTable[3], (200 >> 3) * 2048 + (10 >> 2) * 32 + (10 >> 3));
}

TEST(SheetBasics, CreateSizeClearAndFree)
{
    TNimbraSheet sheet;
    EXPECT_EQ(sheet.Width, 0);
    EXPECT_TRUE(sheet.Pixels.empty());
    EXPECT_FALSE(sheet.Transparent);
    EXPECT_EQ(sheet.Opacity, 255);
    EXPECT_EQ(sheet.Brightness, 100);
    EXPECT_EQ(sheet.ColorControl1.Sheet, &sheet);
    EXPECT_EQ(sheet.ColorControl2.ToneG, 100);

    sheet.SetSize(4, 3);
    sheet.GetScanLine(2)[3] = 9;
    sheet.SetSize(4, 3);  // unchanged size keeps the pixels
    EXPECT_EQ(sheet.GetScanLine(2)[3], 9);
    // 3 by 4 has the same 12 pixels as 4 by 3, so SetSize has to compare the sides and not the
    // area; a real change clears the pixels.
    sheet.SetSize(3, 4);
    EXPECT_EQ(sheet.Pixels, std::vector<uint8_t>(12, 0));

    sheet.GetScanLine(1)[1] = 5;
    sheet.SetPaletteEntry(4, 1, 2, 3);
    sheet.UpdateColorTable();
    // Clear keeps the size and zeroes pixels, palette and table, whereas FreePixels below drops
    // the pixels and the size.
    sheet.Clear();
    EXPECT_EQ(sheet.Width, 3);
    EXPECT_EQ(sheet.Pixels, std::vector<uint8_t>(12, 0));
    EXPECT_EQ(sheet.Palette[4], TNimbraPaletteEntry{});
    EXPECT_EQ(sheet.ColorTable[4], 0);

    sheet.FreePixels();
    EXPECT_EQ(sheet.Width, 0);
    EXPECT_EQ(sheet.Height, 0);
    EXPECT_TRUE(sheet.Pixels.empty());
    EXPECT_EQ(sheet.GetBoundsRect(), Rect(0, 0, 0, 0));
}

TEST(SheetBasics, MirrorAndRectQueries)
{
    TNimbraSheet sheet;
    sheet.SetSize(5, 2);
    const uint8_t rows[2][5] = {{1, 2, 3, 4, 5}, {0, 0, 7, 0, 0}};
    for (int y = 0; y < 2; ++y) std::copy(rows[y], rows[y] + 5, sheet.GetScanLine(y));
    sheet.Mirror();
    EXPECT_EQ(std::vector<uint8_t>(sheet.GetScanLine(0), sheet.GetScanLine(0) + 5),
              (std::vector<uint8_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(sheet.GetScanLine(1)[2], 7);

    // Right and bottom edges are exclusive, so this covers row 0 alone. Solid means no pixel is 0
    // and clear means every pixel is 0; an empty rectangle is both.
    EXPECT_TRUE(sheet.RectIsSolid(Rect(0, 0, 5, 1)));
    EXPECT_FALSE(sheet.RectIsSolid(Rect(0, 0, 5, 2)));
    EXPECT_TRUE(sheet.RectIsClear(Rect(0, 1, 2, 2)));
    EXPECT_FALSE(sheet.RectIsClear(Rect(0, 1, 3, 2)));
    EXPECT_TRUE(sheet.RectIsClear(Rect(2, 0, 2, 2)));  // empty
    EXPECT_TRUE(sheet.RectIsSolid(Rect(2, 2, 4, 2)));

    EXPECT_TRUE(sheet.RectsEqual(Rect(0, 1, 2, 2), Rect(3, 1, 5, 2)));
    EXPECT_FALSE(sheet.RectsEqual(Rect(0, 0, 2, 1), Rect(3, 0, 5, 1)));
    EXPECT_FALSE(sheet.RectsEqual(Rect(0, 0, 2, 1), Rect(0, 0, 3, 1)));
    EXPECT_TRUE(sheet.RectsEqual(Rect(0, 0, 2, 0), Rect(1, 1, 3, 1)));
}

TEST(SheetBasics, FillRectAndDrawClip)
{
    TNimbraSheet dest;
    dest.SetSize(6, 4);
    dest.FillRect(Rect(-2, -2, 2, 1), 3);
    dest.FillRect(Rect(5, 3, 10, 10), 4);
    EXPECT_EQ(dest.GetScanLine(0)[0], 3);
    EXPECT_EQ(dest.GetScanLine(0)[1], 3);
    EXPECT_EQ(dest.GetScanLine(0)[2], 0);
    EXPECT_EQ(dest.GetScanLine(1)[0], 0);
    EXPECT_EQ(dest.GetScanLine(3)[5], 4);

    TNimbraSheet source;
    source.SetSize(3, 3);
    // Makes rows 0, 11, 0, then 13, 0, 15, then 0, 17, 0, so each nonzero value shows which source
    // pixel it came from.
    for (int i = 0; i < 9; ++i) source.Pixels[i] = uint8_t(i % 2 == 0 ? 0 : 10 + i);
    dest.Draw(4, -1, source, source.GetBoundsRect());  // clipped to 2x2 at (4, 0)
    EXPECT_EQ(dest.GetScanLine(0)[4], 13);  // source (0, 1)
    EXPECT_EQ(dest.GetScanLine(0)[5], 0);   // source (1, 1), copied although 0
    EXPECT_EQ(dest.GetScanLine(1)[5], 17);  // source (1, 2)
    EXPECT_EQ(dest.GetScanLine(2)[4], 0);

    // Transparent: index 0 keeps what was there.
    dest.FillRect(dest.GetBoundsRect(), 1);
    source.Transparent = true;
    dest.Draw(0, 0, source, source.GetBoundsRect());
    EXPECT_EQ(dest.GetScanLine(0)[0], 1);
    EXPECT_EQ(dest.GetScanLine(0)[1], 11);
    EXPECT_EQ(dest.GetScanLine(1)[1], 1);

    // Onto itself with overlap reads the original pixels.
    TNimbraSheet self;
    self.SetSize(4, 1);
    for (int i = 0; i < 4; ++i) self.Pixels[i] = uint8_t(i + 1);
    // A plain copy from left to right would read pixels it had just written and give 1, 1, 1, 1.
    self.Draw(1, 0, self, Rect(0, 0, 3, 1));
    EXPECT_EQ(self.Pixels, (std::vector<uint8_t>{1, 1, 2, 3}));
}

// ----------------------------------------------------------------- clipping

struct SpanCase {
    const char* name;
    // The span from pos with length len is cut to 0 up to limit, and the partner span shrinks in
    // proportion. For -3, 0, 7, 5 the length becomes 4, the partner length 5 * 4 / 7 = 2 and the
    // partner start 3 * 2 / 4 = 1, each division truncated.
    int pos, partner, len, plen, limit;
    int ePos, ePartner, eLen, ePlen;
};

const SpanCase kScaledSpanCases[] = {
    {"inside", 3, 7, 10, 20, 100, 3, 7, 10, 20},
    {"off the low end", -10, 0, 20, 40, 100, 0, 20, 10, 20},
    {"off the high end", 90, 5, 20, 40, 100, 90, 5, 10, 20},
    {"partner length 0 becomes 1", 99, 0, 3, 1, 100, 99, 0, 1, 1},
    {"truncating divisions", -3, 0, 7, 5, 100, 0, 1, 4, 2},
    {"all below the start", -5, 2, 3, 9, 100, -5, 2, -2, 9},
    {"beyond the end, empty", 150, 0, 0, 8, 100, 150, 0, -50, 1},
    {"both ends", -2, 10, 8, 16, 4, 0, 14, 4, 8},
};

TEST(SheetClipping, ScaledSpanCases)
{
    for (const SpanCase& c : kScaledSpanCases) {
        SCOPED_TRACE(c.name);
        int pos = c.pos, partner = c.partner, len = c.len, plen = c.plen;
        // All four are passed by reference and rewritten. A length of 0 or less afterwards means
        // nothing is left; a span wholly below 0 keeps its start, its partner and the partner
        // length, with only len turned negative.
        ClipScaledSpan(pos, partner, len, plen, c.limit);
        EXPECT_EQ(pos, c.ePos);
        EXPECT_EQ(partner, c.ePartner);
        EXPECT_EQ(len, c.eLen);
        EXPECT_EQ(plen, c.ePlen);
    }
}

TEST(SheetClipping, SpanPairAndBlit)
{
    struct PairCase {
        int pos, partner, len, limit, ePos, ePartner, eLen;
    };
    const PairCase cases[] = {
        {-4, 10, 10, 20, 0, 14, 6},
        {15, 0, 10, 20, 15, 0, 5},
        {25, 0, 10, 20, 25, 0, -5},
        {-12, 0, 10, 20, 0, 12, -2},
    };
    for (const PairCase& c : cases) {
        int pos = c.pos, partner = c.partner, len = c.len;
        // Without scaling the partner moves by the same amount as pos: -4 to 0 takes 10 to 14.
        // Unlike the scaled clip, a span that ends below 0 still has both starts moved, as the
        // last case shows.
        ClipSpanPair(pos, partner, len, c.limit);
        EXPECT_EQ(pos, c.ePos);
        EXPECT_EQ(partner, c.ePartner);
        EXPECT_EQ(len, c.eLen);
    }

    int sx = -3, sy = 2, dx = 5, dy = -4, w = 10, h = 10;
    // Either side can cut the other. Across, the source start costs 3 pixels and moves dx to 8,
    // and the destination width of 12 leaves 4. Down, dy costs 4 rows and moves sy to 6, and the
    // source height of 8 leaves 2.
    ClipBlit(sx, sy, dx, dy, w, h, 8, 8, 12, 12);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 6);
    EXPECT_EQ(dx, 8);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);

    int x = -1, y = 3, cw = 5, ch = 5;
    ClipRect(x, y, cw, ch, 3, 6);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(cw, 3);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(ch, 3);
}

TEST(SheetClipping, StretchBlitAndScaledPair)
{
    // A 10-wide source onto 20 destination columns starting at -4.
    int sx = 0, sy = 0, sw = 10, sh = 10, dx = -4, dy = 0, dw = 20, dh = 20;
    ClipStretchBlit(sx, sy, sw, sh, dx, dy, dw, dh, 10, 10, 100, 100);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dw, 16);
    EXPECT_EQ(sw, 8);  // 10 x 16 div 20
    EXPECT_EQ(sx, 2);  // 0 + 4 x 8 div 16

    int a = 0, b = 230, la = 16, lb = 32;
    // Here the second span is the one cut: 230 + 32 passes 240 by 22, leaving 10, and the first
    // shrinks with it.
    ClipScaledPair(a, b, la, lb, 16, 240);
    EXPECT_EQ(b, 230);
    EXPECT_EQ(lb, 10);
    EXPECT_EQ(la, 5);  // 16 x 10 div 32
}

TEST(SheetTables, SineAndCosineByTurn)
{
    // A full turn is 256 steps, so 64 is 90 degrees and 32 is 45. The last two checks allow 1e-15
    // because pi and the square root are rounded.
    EXPECT_DOUBLE_EQ(SinByte(0), 0.0);
    EXPECT_DOUBLE_EQ(SinByte(64), 1.0);
    EXPECT_DOUBLE_EQ(CosByte(0), 1.0);
    EXPECT_DOUBLE_EQ(CosByte(128), -1.0);
    EXPECT_NEAR(SinByte(192), -1.0, 1e-15);
    EXPECT_NEAR(SinByte(32), std::sqrt(0.5), 1e-15);
}

}  // namespace
