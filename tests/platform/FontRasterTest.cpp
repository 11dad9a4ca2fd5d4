// The 12x12 text font: JIS codes of CP932 characters, where glyphs sit in
// the cell, the outline fallback, and missing font files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/FontRaster.h"
#include "platform/Text.h"

namespace {

using platform::FontFace;
using platform::FontRaster;
using platform::GlyphCell;

// Starts inside out, so the first inked pixel sets all four edges. A blank cell keeps ink at 0 and
// right at -1, which also passes upper limits on right; tests therefore check ink as well.
struct Box {
    int left = 12, top = 12, right = -1, bottom = -1, ink = 0;  // inclusive
};
// Cells are stored row by row, 12 pixels each: column 5 of row 9 is index 9 * 12 + 5 = 113. Any
// nonzero value counts as ink.
Box InkBox(const GlyphCell& cell)
{
    Box b;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            if (cell[size_t(y * 12 + x)]) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
                ++b.ink;
            }
    return b;
}
// The literals here are UTF-8, while glyph takes CP932 bytes.
std::string Sjis(const char* utf8) { return platform::utf8ToCp932(utf8); }

TEST(Cp932ToJis, RowsAndColumnsOfTheDoubleByteRange)
{
    struct Case {
        unsigned lead, trail, jis;
    };
    // Each lead byte covers two JIS rows: trails 0x40 to 0x9E fill the first and 0x9F to 0xFC the
    // second. Trail 0x7F is skipped, so 0x7E gives column 0x5F and 0x80 gives 0x60. Leads jump
    // from 0x9F to 0xE0 while the JIS rows run on from 0x5E to 0x5F. The last six pairs have a
    // lead or trail outside the range and give 0.
    for (Case c : {Case{0x81, 0x40, 0x2121}, Case{0x81, 0x7E, 0x215F}, Case{0x81, 0x80, 0x2160},
                   Case{0x81, 0x9E, 0x217E}, Case{0x81, 0x9F, 0x2221}, Case{0x81, 0xFC, 0x227E},
                   Case{0x82, 0xA0, 0x2422}, Case{0x88, 0x9F, 0x3021}, Case{0x9F, 0xFC, 0x5E7E},
                   Case{0xE0, 0x40, 0x5F21}, Case{0xEA, 0xA4, 0x7426}, Case{0xEF, 0xFC, 0x7E7E},
                   Case{0x81, 0x7F, 0}, Case{0x81, 0x3F, 0}, Case{0x81, 0xFD, 0}, Case{0xF0, 0x40, 0},
                   Case{0xFA, 0x40, 0}, Case{0x41, 0x41, 0}}) {
        EXPECT_EQ(platform::cp932ToJis(uint8_t(c.lead), uint8_t(c.trail)), c.jis)
            << std::hex << c.lead << " " << c.trail;
    }
}

class Font : public ::testing::Test {
protected:
    FontRaster raster;
    // A skip in SetUp also skips the test body. Only the first candidate of each list is looked
    // at, so a font present just under a later name skips the test too.
    void SetUp() override
    {
        platform::FontFiles files = platform::defaultFontFiles();
        for (const auto* list : {&files.fullWidth[0], &files.fullWidth[1], &files.ascii, &files.kana,
                                 &files.outline[0], &files.outline[1]})
            if (list->empty() || !std::filesystem::exists(list->front()))
                GTEST_SKIP() << "font file not installed: " << (list->empty() ? "" : list->front());
    }
};

TEST_F(Font, HalfWidthCharactersKeepToTheLeftSixColumnsOnBaselineTen)
{
    // The last two are half-width katakana, single bytes in CP932, and must keep to columns 0 to 5
    // like the ASCII characters.
    for (const char* s : {"A", "H", "W", "m", "0", "|", "\xb1", "\xdf"}) {
        SCOPED_TRACE(s);
        Box b = InkBox(raster.glyph(FontFace::Gothic, s));
        EXPECT_GT(b.ink, 2);
        EXPECT_LE(b.right, 5);
    }
    // Capitals stand on the baseline: their last row is 9.
    for (const char* s : {"A", "H", "E", "1"}) EXPECT_EQ(InkBox(raster.glyph(FontFace::Gothic, s)).bottom, 9) << s;
    // Descenders go below it and stay inside the cell.
    for (const char* s : {"g", "p", "y", "j"}) {
        Box b = InkBox(raster.glyph(FontFace::Gothic, s));
        // Rows 10 and 11 are all the room there is below the baseline.
        EXPECT_GE(b.bottom, 10) << s;
        EXPECT_LE(b.bottom, 11) << s;
    }
    EXPECT_EQ(InkBox(raster.glyph(FontFace::Gothic, " ")).ink, 0);
}

TEST_F(Font, FullWidthCharactersFillTheCell)
{
    for (const char* u : {"漢", "字", "あ", "ア", "Ａ", "■"}) {
        SCOPED_TRACE(u);
        Box b = InkBox(raster.glyph(FontFace::Gothic, Sjis(u)));
        // Ink must reach column 8 or beyond, start by column 3 and span at least nine rows. A
        // glyph drawn at half width would fail the first of these.
        EXPECT_GT(b.right, 7);
        EXPECT_LT(b.left, 4);
        EXPECT_GE(b.bottom - b.top, 8);
    }
    // The ideographic full stop sits low at the left.
    Box stop = InkBox(raster.glyph(FontFace::Gothic, Sjis("。")));
    EXPECT_GT(stop.ink, 0);
    EXPECT_LE(stop.right, 5);
    EXPECT_GE(stop.top, 7);
    // The ideographic space is a real character with an empty cell.
    EXPECT_EQ(InkBox(raster.glyph(FontFace::Gothic, Sjis("　"))).ink, 0);
}

TEST_F(Font, TheTwoFacesDifferAndEachKeepsItsOwnCache)
{
    std::string a = Sjis("あ");
    // Both references are held across later calls, so adding a glyph to the cache must not move
    // those already there.
    const GlyphCell& gothic = raster.glyph(FontFace::Gothic, a);
    const GlyphCell& mincho = raster.glyph(FontFace::Mincho, a);
    EXPECT_NE(gothic, mincho);
    // Comparing addresses shows that the stored cell comes back; equal pixels alone could also
    // come from drawing it again.
    EXPECT_EQ(&raster.glyph(FontFace::Gothic, a), &gothic) << "cached";
    EXPECT_EQ(&raster.glyph(FontFace::Mincho, a), &mincho);
    // Longer input draws its first character.
    EXPECT_EQ(raster.glyph(FontFace::Gothic, a + "xyz"), gothic);
    // The same for a single-byte first character: the cut falls after one byte here and after two
    // above.
    EXPECT_EQ(raster.glyph(FontFace::Gothic, "Az"), raster.glyph(FontFace::Gothic, "A"));
}

TEST_F(Font, CharactersOutsideTheBitmapFontComeFromTheOutlineFont)
{
    // NEC row 13 and an IBM extension kanji are not in JIS X 0208.
    for (const char* u : {"①", "Ⅹ", "髙"}) {
        SCOPED_TRACE(u);
        std::string s = Sjis(u);
        // Makes sure the conversion gave a double-byte character, so that a failure below points
        // to the drawing.
        ASSERT_EQ(s.size(), 2u);
        EXPECT_GT(InkBox(raster.glyph(FontFace::Gothic, s)).ink, 5);
    }
}

TEST_F(Font, PiecesThatAreNoCharactersAreBlank)
{
    // A lead byte without its trail, two pairs with no standard character, two control characters,
    // a zero byte and empty input. The zero byte needs the explicit length, or the literal would
    // make an empty string.
    for (std::string s : {std::string("\x82"), std::string("\x85\x40"), std::string("\xf0\x40"), std::string("\x01"),
                          std::string("\x7f"), std::string("\x00", 1), std::string()}) {
        SCOPED_TRACE(s.size());
        EXPECT_EQ(InkBox(raster.glyph(FontFace::Gothic, s)).ink, 0);
    }
}

TEST(FontFiles, MissingFilesAreReportedOnceAndDrawNothing)
{
    platform::FontFiles none;
    none.fullWidth[0] = {"/nonexistent/full12.pcf.gz"};
    none.fullWidth[1] = {"/nonexistent/full12min.pcf.gz"};
    none.ascii = {"/nonexistent/ascii.pcf.gz"};
    none.kana = {"/nonexistent/kana.pcf.gz"};
    none.outline[0] = {"/nonexistent/gothic.ttf"};
    none.outline[1] = {"/nonexistent/mincho.ttf"};
    // Built before the capture starts, so the reports counted below must come from the glyph calls
    // and not from the constructor.
    FontRaster raster(none);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(InkBox(raster.glyph(FontFace::Gothic, "A")).ink, 0);
    // A second character from the same missing file must not repeat the report.
    EXPECT_EQ(InkBox(raster.glyph(FontFace::Gothic, "B")).ink, 0);
    EXPECT_EQ(InkBox(raster.glyph(FontFace::Gothic, Sjis("漢"))).ink, 0);
    EXPECT_EQ(InkBox(raster.glyph(FontFace::Gothic, Sjis("字"))).ink, 0);
    EXPECT_FALSE(raster.available(FontFace::Gothic));
    std::string said = ::testing::internal::GetCapturedStderr();
    auto count = [&](const std::string& what) {
        size_t n = 0;
        // The search resumes one character after each hit, so every occurrence in the text is
        // counted.
        for (size_t p = said.find(what); p != std::string::npos; p = said.find(what, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Font file not found: /nonexistent/ascii.pcf.gz"), 1u) << said;
    EXPECT_EQ(count("Font file not found: /nonexistent/full12.pcf.gz"), 1u) << said;
    EXPECT_EQ(count("Font file not found: /nonexistent/gothic.ttf"), 1u) << said;
    // A file is looked for only when a glyph of its face is drawn.
    EXPECT_EQ(count("/nonexistent/full12min.pcf.gz"), 0u) << "the mincho face was never asked for";
}

TEST(FontFiles, WithoutTheBitmapFontsTheOutlineFontDrawsEverything)
{
    platform::FontFiles files = platform::defaultFontFiles();
    // Empties the lists of both faces, so full-width characters have only the outline font left.
    files.fullWidth = {};
    // The missing first candidate is passed over in silence because the second one is found; the
    // check on the captured text below relies on this.
    files.ascii = {"/nonexistent/ascii.pcf.gz", files.ascii.empty() ? "" : files.ascii.front()};
    files.kana.clear();
    FontRaster raster(files);
    if (!raster.available(FontFace::Gothic)) GTEST_SKIP() << "no outline font installed";
    ::testing::internal::CaptureStderr();
    // The second candidate for ASCII is the real file.
    EXPECT_GT(InkBox(raster.glyph(FontFace::Gothic, "A")).ink, 3);
    Box kanji = InkBox(raster.glyph(FontFace::Gothic, Sjis("漢")));
    // Drawn while stderr is captured, since the message about half-width characters is expected
    // from these calls.
    Box kana = InkBox(raster.glyph(FontFace::Gothic, "\xb1"));
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_GT(kanji.ink, 10);
    EXPECT_GT(kana.ink, 3);
    // Half-width characters keep to the left six columns in the outline font too.
    EXPECT_LE(kana.right, 5);
    EXPECT_EQ(said.find("ascii.pcf.gz"), std::string::npos) << said;
    EXPECT_NE(said.find("half-width characters are drawn with the outline font"), std::string::npos) << said;
}

}  // namespace
