// The text renderer: layout, the right edge, clipping and colours with a
// fixed glyph source; one test through the real font; and pictures of a
// page of text and of windows to look at.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "tests/graphics/SystemGraphicTestSheets.h"
#include "tests/support/BoardImage.h"

namespace {

using namespace systemtest;

// Draws short strings with DrawText onto a small indexed sheet and compares the pixels with
// positions and colours worked out by hand. The fixture hands the drawer a glyph source whose
// single cell the test chooses and which logs every piece it is asked for, so the shape, the pen
// positions and the splitting of the text can be checked apart from any font. Colours come from
// swatches in the system sheet, which also holds the shadow index, so both must be prepared before
// drawing. Further on, one test compares the output with the cells of the real font, and the last
// two save PNG pictures for the eye.
constexpr uint8_t Paper = 0;  // what the target holds before drawing (no traced index)
// Differs from Paper, so a shadow pixel shows up in Changed() and InkColumns().
constexpr uint8_t ShadowIndex = 77;

class Text : public ::testing::Test {
protected:
    TQelSystemGraphic g;
    // Not owned: g holds the source, so this pointer is good only while g keeps that same source.
    FixedGlyphs* glyphs = nullptr;
    TNimbraSheet target;

    // The sheet is filled before SetShadow, because the shadow index is a pixel of that same
    // sheet. Each test therefore starts without a shadow and must switch it on itself.
    void SetUp() override
    {
        FillTraced(g.SystemSheet);
        SetShadow(0);
        auto source = std::make_unique<FixedGlyphs>();
        // Taken before the move, since the unique_ptr is empty afterwards.
        glyphs = source.get();
        g.SetGlyphSource(std::move(source));
        UseTarget(100, 40);
    }
    // The shadow colour is whatever index stands at column 16 of row 32 in the system sheet; 0
    // there means that no shadow is drawn.
    void SetShadow(uint8_t index) { g.SystemSheet.GetScanLine(32)[16] = index; }
    // Resizes and wipes the target, so that the counts taken afterwards belong to the next draw
    // alone.
    void UseTarget(int w, int h)
    {
        target.SetSize(w, h);
        target.FillRect(target.GetBoundsRect(), Paper);
    }
    uint8_t At(int x, int y) const { return target.GetScanLine(y)[x]; }
    // The swatches stand ten to a row, 16 pixels apart, in two rows starting at 48, and sampling
    // begins at (2, 4) inside each. Colour 19 at (0, 0) gives column 9 * 16 + 2 = 146 and row 48 +
    // 16 + 4 = 68. A negative colour would give a negative column, so callers pass the wrapped
    // number.
    uint8_t Swatch(int color, int j, int i) const
    {
        return g.SystemSheet.GetScanLine(48 + 16 * ((color / 10) % 2) + 4 + i)[(color % 10) * 16 + 2 + j];
    }
    // Columns of row `row` that are no longer paper.
    std::vector<int> InkColumns(int row) const
    {
        std::vector<int> xs;
        for (int x = 0; x < target.Width; ++x)
            if (At(x, row) != Paper) xs.push_back(x);
        return xs;
    }
    // Counts by difference from Paper, so a pixel drawn with index 0 would go unnoticed; glyph and
    // shadow pixels count alike.
    int Changed() const
    {
        int n = 0;
        for (uint8_t p : target.Pixels) n += p != Paper;
        return n;
    }
};

TEST_F(Text, EachPixelTakesItsColourFromTheSwatchOfTheTextColour)
{
    glyphs->cell = SolidCell();
    struct Case {
        int color, swatchColor;
    };
    // Colours wrap modulo 20, below zero too: 33 becomes 13, -1 becomes 19 and -7 becomes 13.
    for (Case c : {Case{0, 0}, Case{13, 13}, Case{9, 9}, Case{19, 19}, Case{20, 0}, Case{33, 13}, Case{-1, 19},
                   Case{-20, 0}, Case{-7, 13}}) {
        SCOPED_TRACE(c.color);
        UseTarget(100, 40);
        g.DrawText(target, 10, 5, "a", c.color);
        // The cell starts two rows below the y passed in, hence row 7 for y 5.
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j) ASSERT_EQ(At(10 + j, 7 + i), Swatch(c.swatchColor, j, i)) << j << "," << i;
        // 12 x 12 pixels and nothing more: the shadow is off here, so a stray one would raise the
        // count.
        EXPECT_EQ(Changed(), 144);
    }
    // Colour 13 samples the swatch at (48, 64) from (2, 4) inside it.
    EXPECT_EQ(Swatch(13, 0, 0), g.SystemSheet.GetScanLine(68)[50]);
}

TEST_F(Text, TheShadowLiesOneRightAndOneDownAndTheGlyphCoversItsOwnShadow)
{
    SetShadow(ShadowIndex);
    // The pair is column 3, row 4 of the cell. Drawn at (20, 6) it lands on x 20 + 3 = 23 and y 6
    // + 2 + 4 = 12.
    glyphs->cell = CellWith({{3, 4}});
    g.DrawText(target, 20, 6, "a", 2);
    EXPECT_EQ(At(23, 12), Swatch(2, 3, 4));
    EXPECT_EQ(At(24, 13), ShadowIndex);
    EXPECT_EQ(Changed(), 2);

    // The shadow of (3, 3) falls where the glyph pixel (4, 4) goes: the
    // glyph wins, because rows go top to bottom.
    UseTarget(100, 40);
    glyphs->cell = CellWith({{3, 3}, {4, 4}});
    g.DrawText(target, 20, 6, "a", 2);
    EXPECT_EQ(At(23, 11), Swatch(2, 3, 3));
    EXPECT_EQ(At(24, 12), Swatch(2, 4, 4));
    EXPECT_EQ(At(25, 13), ShadowIndex);
    // Two glyph pixels and one shadow: the other shadow, at (24, 12), lies hidden under the second
    // glyph pixel.
    EXPECT_EQ(Changed(), 3);

    // Shadow index 0: no shadow.
    SetShadow(0);
    UseTarget(100, 40);
    g.DrawText(target, 20, 6, "a", 2);
    EXPECT_EQ(Changed(), 2);
}

TEST_F(Text, ALaterCharacterOverwritesTheOneBeforeIt)
{
    SetShadow(ShadowIndex);
    glyphs->cell = SolidCell();
    // A single-byte character advances 6 but its cell is 12 wide, so neighbours overlap: "a"
    // covers columns 0 to 11 and "b" columns 6 to 17.
    g.DrawText(target, 0, 0, "ab", 4);
    // "b" starts at 6: its pixels replace the right half of "a" and the
    // shadow "a" threw on column 12.
    EXPECT_EQ(At(5, 2), Swatch(4, 5, 0));
    EXPECT_EQ(At(6, 2), Swatch(4, 0, 0));
    EXPECT_EQ(At(12, 3), Swatch(4, 6, 1));
    // The last shadow column of "b" is 17 + 1 = 18, and it begins one row below the glyph, so row
    // 2 of that column stays paper.
    EXPECT_EQ(At(18, 3), ShadowIndex);
    EXPECT_EQ(At(18, 2), Paper);
}

TEST_F(Text, PiecesAndAdvances)
{
    // One ink pixel at (0, 0) marks each drawn piece's pen position on row y + 2.
    glyphs->cell = CellWith({{0, 0}});
    // `pens` lists the columns where drawn pieces start, and `asked` is the log of the glyph
    // source, with a bar after each piece.
    struct Case {
        std::string text;
        std::vector<int> pens;
        std::string asked;
    };
    // Byte 0x01 draws nothing and advances 3, so "a", 0x01, "b" starts its second glyph at 4 + 6 +
    // 3 = 13. Some literals are split in two because a hex escape would otherwise swallow a
    // following letter such as "b" as another digit.
    const std::vector<Case> cases = {
        {"abc", {4, 10, 16}, "a|b|c|"},
        {"a\x01" "b", {4, 13}, "a|b|"},
        {"\x01\x01" "a", {10}, "a|"},
        {"\x82\xa0x", {4, 16}, "\x82\xa0|x|"},      // double-byte: 12
        {"\xe0\x40\xfc\xfc" "a", {4, 16, 28}, "\xe0\x40|\xfc\xfc|a|"},
        {"\xb1\xb2", {4, 10}, "\xb1|\xb2|"},        // half-width katakana: single bytes
        {"$$x", {4, 10}, "$|x|"},                   // "$$" is one "$"
        {"$", {4}, "$|"},                           // "$" at the end
        {"$1", {4, 10}, "$|1|"},                    // "$" and a digit
        {"$\x82\xa0", {4, 10}, "$|\x82\xa0|"},      // "$" and a double-byte character
        {"a\x82", {4}, "a|"},                       // a lead byte at the end is a blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        UseTarget(100, 40);
        // The log grows from draw to draw, so it is emptied for each case.
        glyphs->asked.clear();
        // The text lies in a buffer of exactly its length.
        std::vector<char> bytes(c.text.begin(), c.text.end());
        // The view has no terminator behind it, so a lead byte or a "$" at the end must be
        // recognised from the length alone.
        g.DrawText(target, 4, 1, std::string_view(bytes.data(), bytes.size()), 0);
        EXPECT_EQ(InkColumns(3), c.pens);
        EXPECT_EQ(glyphs->asked, c.asked);
        // One pixel per piece, which rules out ink on rows that InkColumns(3) does not look at.
        EXPECT_EQ(Changed(), int(c.pens.size()));
    }
}

TEST_F(Text, DollarAndALetterDrawsAnExtraGlyphAndAdvancesTwelve)
{
    glyphs->cell = CellWith({{0, 0}});
    struct Case {
        char letter;
        int glyph;
    };
    // "A" to "Z" are glyphs 0 to 25 and "a" to "z" follow from 26. The picks sit at the ends of
    // the alphabets and on both sides of a row change.
    for (Case c : {Case{'A', 0}, Case{'M', 12}, Case{'N', 13}, Case{'Z', 25}, Case{'a', 26}, Case{'n', 39},
                   Case{'z', 51}}) {
        SCOPED_TRACE(c.letter);
        UseTarget(100, 40);
        glyphs->asked.clear();
        std::string text = std::string("$") + c.letter + "b";
        g.DrawText(target, 8, 3, text, 5);
        // The extra glyphs stand 13 to a row in 12 x 12 cells: "n" is glyph 39, so it starts at
        // column 0 of the fourth row, y 36.
        int gx = 12 * (c.glyph % 13), gy = 12 * (c.glyph / 13);
        int ink = 0;
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j) {
                // Only zero or nonzero matters in the extra font sheet; the colour drawn still
                // comes from the swatch.
                bool set = g.ExtraFontSheet.GetScanLine(gy + i)[gx + j] != 0;
                ink += set;
                ASSERT_EQ(At(8 + j, 5 + i), set ? Swatch(5, j, i) : Paper) << j << "," << i;
            }
        // Guards against an empty glyph, with which the comparison above would pass without
        // showing anything.
        EXPECT_GT(ink, 10);
        EXPECT_EQ(glyphs->asked, "b|") << "the letter is consumed";
        EXPECT_EQ(At(20, 5), Swatch(5, 0, 0)) << "the next piece 12 pixels on";
        // The ink of the extra glyph plus the single pixel of the "b" after it.
        EXPECT_EQ(Changed(), ink + 1);
    }
}

TEST_F(Text, TheRightEdgeRuleAndItsFourPunctuationMarks)
{
    glyphs->cell = CellWith({{0, 0}});
    struct Case {
        std::string text;
        int x;
        bool drawn;
    };
    // On a target 100 wide a single-byte piece draws while x is below 88, and a double-byte or "$"
    // piece while x is below 82. The marks 0x8141 to 0x8144 are still drawn at 82 exactly; 0x8145
    // is not.
    const std::vector<Case> cases = {
        {"a", 87, true},         {"a", 88, false},        {"\x82\xa0", 81, true},  {"\x82\xa0", 82, false},
        {"\x81\x41", 82, true},  {"\x81\x42", 82, true},  {"\x81\x43", 82, true},  {"\x81\x44", 82, true},
        {"\x81\x45", 82, false}, {"\x81\x42", 83, false}, {"$A", 81, true},        {"$A", 82, false},
        {"\x81\x42", 81, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "piece of " << c.text.size() << " bytes at " << c.x);
        UseTarget(100, 40);
        g.DrawText(target, c.x, 0, c.text, 0);
        EXPECT_EQ(Changed() > 0, c.drawn);
    }
    // The pen still advances past a piece that was not drawn.
    UseTarget(100, 40);
    g.DrawText(target, 82, 0, "ab", 0);
    EXPECT_EQ(InkColumns(2), std::vector<int>{82 + 0}) << "x 82 < 88 draws, 88 does not";
    UseTarget(100, 40);
    // The first character takes the pen from 76 to 88, which is too far even for the punctuation
    // mark.
    g.DrawText(target, 76, 0, "\x82\xa0\x81\x42", 0);
    EXPECT_EQ(InkColumns(2), (std::vector<int>{76}));
    UseTarget(100, 40);
    // Here the mark lands on 82, the one column where it is drawn and another double-byte
    // character would be dropped.
    g.DrawText(target, 70, 0, "\x82\xa0\x81\x42", 0);
    EXPECT_EQ(InkColumns(2), (std::vector<int>{70, 82}));
}

TEST_F(Text, EveryWriteIsClippedToTheTarget)
{
    SetShadow(ShadowIndex);
    glyphs->cell = SolidCell();
    struct Case {
        int x, y;
    };
    // The positions cross every edge. At y -14 the glyph lies wholly above the target and only the
    // last shadow row reaches row 0; at y 17 only the glyph's top row fits.
    for (Case c : {Case{-5, -3}, Case{-11, 0}, Case{-20, 0}, Case{0, -14}, Case{0, -13}, Case{3, 17}, Case{3, 25},
                   Case{27, 8}, Case{28, 8}, Case{10, 5}}) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        UseTarget(40, 20);
        g.DrawText(target, c.x, c.y, "a", 1);
        // What the unclipped transfer would write, keeping what lies inside.
        std::vector<uint8_t> want(40 * 20, Paper);
        // The right edge rule comes before clipping: at x 28 the cell would fit exactly into 40
        // columns, yet the piece is skipped whole.
        bool drawn = c.x < 40 - 12;
        for (int i = 0; drawn && i < 12; ++i)
            for (int j = 0; j < 12; ++j) {
                auto put = [&](int x, int y, uint8_t v) {
                    if (x >= 0 && x < 40 && y >= 0 && y < 20) want[size_t(y * 40 + x)] = v;
                };
                // Writing shadow and glyph together, row by row, lets a later glyph pixel cover an
                // earlier shadow: the shadow of (0, 0) falls on (1, 1) and is then overwritten.
                put(c.x + 1 + j, c.y + 3 + i, ShadowIndex);
                put(c.x + j, c.y + 2 + i, Swatch(1, j, i));
            }
        EXPECT_EQ(target.Pixels, want);
    }
}

TEST_F(Text, TheFontKindIsReadWhenTheTextIsDrawn)
{
    g.DrawText(target, 0, 0, "a", 0);
    EXPECT_EQ(glyphs->lastFontKind, 0);
    g.SetFontKind(1);
    g.DrawText(target, 0, 0, "a", 0);
    EXPECT_EQ(glyphs->lastFontKind, 1);
    // Writes the field directly, without the setter, and the next draw must still follow it.
    g.FontKind = 0;
    g.DrawText(target, 0, 0, "a", 0);
    EXPECT_EQ(glyphs->lastFontKind, 0);
}

TEST_F(Text, EmptyTextAndEmptyTargetsDrawNothing)
{
    glyphs->cell = SolidCell();
    g.DrawText(target, 0, 0, "", 0);
    EXPECT_EQ(Changed(), 0);
    // A sheet never given a size holds no pixels, and drawing on it must leave it that way.
    TNimbraSheet empty;
    g.DrawText(empty, 0, 0, "abc", 0);
    EXPECT_TRUE(empty.Pixels.empty());
}

TEST(TextWithTheFont, RealGlyphsLandInTheCellWithTheirShadow)
{
    TQelSystemGraphic g;
    // The cast relies on g still holding its default source. It must not be carried over to a test
    // that calls SetGlyphSource.
    auto& font = static_cast<TQelFontGlyphSource&>(g.GlyphSource());
    if (!font.Raster.available(platform::FontFace::Gothic)) GTEST_SKIP() << "no font file for the gothic face";
    MakeArtwork(g.SystemSheet);
    TNimbraSheet target;
    target.SetSize(100, 30);
    std::string text = "Ag" + platform::utf8ToCp932("漢");
    g.DrawText(target, 4, 3, text, 0);
    // Keeps the addresses of three cells across further glyph() calls. The last piece is
    // everything after the two ASCII bytes, that is, the double-byte kanji.
    const platform::GlyphCell* cells[3] = {&font.Raster.glyph(platform::FontFace::Gothic, "A"),
                                           &font.Raster.glyph(platform::FontFace::Gothic, "g"),
                                           &font.Raster.glyph(platform::FontFace::Gothic, text.substr(2))};
    const int pens[3] = {4, 10, 16};
    for (int k = 0; k < 3; ++k) {
        int ink = 0;
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j)
                if ((*cells[k])[size_t(i * 12 + j)]) {
                    ++ink;
                    // The last piece is covered by nothing.
                    if (k == 2) {
                        // Checked only for the last piece, at rows from 3 + 2 = 5; index 0 would
                        // mean that the glyph pixel was not drawn.
                        EXPECT_NE(target.GetScanLine(5 + i)[pens[k] + j], 0) << j << "," << i;
                    }
                }
        EXPECT_GT(ink, 8) << "piece " << k;
    }
    // The kanji fills its cell down to the last row, and its shadow shows
    // one row below.
    int blankCols = 0;
    for (int j = 0; j < 12; ++j) blankCols += (*cells[2])[size_t(11 * 12 + j)] == 0;
    EXPECT_LT(blankCols, 12) << "the kanji reaches the last row of the cell";
    bool shadowBelow = false;
    // Row 17 is the first below the cell, and the columns run one past its right side because the
    // shadow is shifted by one.
    for (int x = 16; x < 29; ++x) shadowBelow |= target.GetScanLine(5 + 12)[x] == 9;
    EXPECT_TRUE(shadowBelow);
}

// Pictures to look at (scaled up, they must read like a 12-dot font).
class TextPictures : public ::testing::Test {
protected:
    TQelSystemGraphic g;
    void SetUp() override { MakeArtwork(g.SystemSheet); }
    // The colour table has to be rebuilt after the palette is replaced, or later conversion to
    // board colours would use the old one.
    void TakePalette(TNimbraSheet& sheet)
    {
        sheet.Palette = g.SystemSheet.Palette;
        sheet.UpdateColorTable();
    }
    // Turns the indexed sheet into a board, which is what the PNG writer takes. A failed ASSERT in
    // here leaves only this helper; the calling test goes on.
    static void Save(TNimbraSheet& sheet, const std::string& name)
    {
        TNimbraBoard board;
        board.SetSize(sheet.Width, sheet.Height);
        board.DrawSheet(0, 0, sheet, sheet.GetBoundsRect());
        std::string path = testsupport::testOutputFolder() + name;
        ASSERT_TRUE(testsupport::writeBoardPng(board, path)) << path;
    }
};

TEST_F(TextPictures, APageInTwentyColours)
{
    TNimbraSheet page;
    page.SetSize(320, 240);
    TakePalette(page);
    g.DrawWindowSkin(page, 0, 0, 320, 240);
    const std::string sample = platform::utf8ToCp932("Velmor あア漢字。$A");
    for (int c = 0; c < 20; ++c) {
        char number[8];
        std::snprintf(number, sizeof number, "%2d ", c);
        // Colours 0 to 9 fill the left column and 10 to 19 the right: colour 13 goes to x 164, y
        // 46.
        g.DrawText(page, 8 + (c / 10) * 156, 4 + (c % 10) * 14, number + sample, c);
    }
    const char* lines[] = {
        "The quick brown fox jumps over the lazy dog. 0123456789",
        "Agility +12, Defence -3 (max 999) \"quoted\" [ok] {y/n}",
        "いろはにほへと　ちりぬるを　わかよたれそ　つねならむ",
        "カタカナ・ｶﾀｶﾅ・漢字の表示。「括弧」！？、ＡＢＣ",
        "$A$B$C$D$E $a$b$c$d$e extras, $$ is a dollar.",
    };
    for (int k = 0; k < 5; ++k) g.DrawText(page, 8, 146 + 17 * k, platform::utf8ToCp932(lines[k]), k == 4 ? 1 : 0);
    Save(page, "text-page.png");

    g.SetFontKind(1);
    // Wipes the first page, since the same sheet is used again for the second font kind.
    page.FillRect(page.GetBoundsRect(), 0);
    g.DrawWindowSkin(page, 0, 0, 320, 240);
    for (int k = 0; k < 5; ++k) g.DrawText(page, 8, 8 + 17 * k, platform::utf8ToCp932(lines[k]), k);
    for (int c = 0; c < 10; ++c) g.DrawText(page, 8 + 30 * c, 100, platform::utf8ToCp932("明朝"), c + 10);
    Save(page, "text-page-mincho.png");
}

TEST_F(TextPictures, WindowsInBothWallpaperStyles)
{
    TNimbraSheet screen;
    screen.SetSize(320, 240);
    TakePalette(screen);
    screen.FillRect(screen.GetBoundsRect(), g.SystemSheet.GetScanLine(32)[0]);
    const char* lines[] = {"Potion          x 12", "ハイポーション    x  3", "Elixir  $A$B    x  1",
                           "解毒剤、万能薬。  x 99"};
    for (int style = 0; style < 2; ++style) {
        g.WallpaperStyle = style;
        g.SetFontKind(style);
        TNimbraSheet window;
        window.SetSize(200, 80);
        TakePalette(window);
        g.DrawWindowSkin(window, 0, 0, 200, 80);
        // The cursor goes in before the text so that the text lies over it. It spans y 24 to 40,
        // around the second line, whose cell starts at 6 + 16 + 2 = 24.
        g.DrawCursor(window, Rect(8, 8 + 16, 192, 8 + 32), style);
        for (int k = 0; k < 4; ++k) g.DrawText(window, 12, 6 + 16 * k, platform::utf8ToCp932(lines[k]), k == 2 ? 3 : 0);
        // The windows are 80 high and placed at y 20 and 130, so they neither overlap nor leave
        // the screen.
        screen.Draw(60, 20 + 110 * style, window, window.GetBoundsRect());
    }
    Save(screen, "text-windows.png");
}

}  // namespace
