#pragma once
// The game's text font: one CP932 character at a time as a 12x12
// monochrome cell (ink or no ink), the look of a 12-dot bitmap font.
// Full-width characters fill the cell, half-width ones its left 6 columns;
// the baseline lies on row 10, with descenders in rows 10 and 11.
//
// Two faces, gothic (font kind 0) and mincho. Each draws from 12-dot bitmap
// fonts (JIS X 0208 full-width characters per face, shared ASCII and
// half-width katakana), and a character those lack (the CP932 extensions)
// from an outline font rendered monochrome at 12 pixels. Font files are
// opened the first time they are needed; a missing one is reported once on
// standard error, and what it would have drawn comes out blank.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class FontFace : uint8_t { Gothic = 0, Mincho = 1 };

inline constexpr int GlyphCellSize = 12;
inline constexpr int GlyphBaseline = 10;  // rows above the baseline

// Rows top down, GlyphCellSize bytes each; 1 where there is ink, else 0.
using GlyphCell = std::array<uint8_t, GlyphCellSize * GlyphCellSize>;

// The font files of both faces. Each entry lists candidates, tried in order.
struct FontFiles {
    std::array<std::vector<std::string>, 2> fullWidth;  // 12-dot JIS X 0208, per face
    std::vector<std::string> ascii;                     // 6x12, ISO 8859-1
    std::vector<std::string> kana;                      // 6x12, JIS X 0201
    std::array<std::vector<std::string>, 2> outline;    // scalable, Unicode, per face
};

// The files of Debian's 12-dot Japanese bitmap fonts and IPA fonts.
FontFiles defaultFontFiles();

// The JIS X 0208 code (row and column each 0x21..0x7E) of a CP932
// double-byte character in rows 1 to 94, or 0 when it has none.
uint16_t cp932ToJis(unsigned char lead, unsigned char trail);

class FontRaster {
public:
    FontRaster();
    explicit FontRaster(FontFiles files);
    ~FontRaster();
    FontRaster(const FontRaster&) = delete;
    FontRaster& operator=(const FontRaster&) = delete;

    // The picture of one piece of CP932 text: one byte, or a lead byte and
    // its trail byte (longer input: its first character only). A piece that
    // does not convert, or that no font has a glyph for, is blank. The
    // reference stays valid while this object lives.
    const GlyphCell& glyph(FontFace face, std::string_view piece);

    // True when some font file of the face could be opened.
    bool available(FontFace face);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace platform
