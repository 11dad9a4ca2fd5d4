#pragma once
// Synthetic artwork for the system-graphic tests: every pixel index tells
// where it came from, and every index has its own RGB565 colour, so a drawn
// sheet or board can be traced back to the source pixel that made it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/GR_System.h"

namespace systemtest {

// Index of source pixel (x, y) of a sheet of the given width: never 0, and
// distinct for sources that differ by less than 255 places in reading order.
inline uint8_t SourceIndex(int x, int y, int width)
{
    return static_cast<uint8_t>(1 + ((x + width * y) * 97) % 255);
}

// Palette entry k: red from the low 5 bits of k, green from the high 3, blue
// 0, so the RGB565 colour of index k is unique and tells k back.
inline void SetTracingPalette(TNimbraSheet& sheet)
{
    for (int k = 0; k < 256; ++k)
        sheet.SetPaletteEntry(k, static_cast<uint8_t>((k & 31) << 3), static_cast<uint8_t>((k >> 5) << 2), 0);
    sheet.UpdateColorTable();
}
// The board colour no palette entry has: what a test fills a board with.
inline constexpr uint16_t Untouched = 0x001F;
// A board of the given size holding Untouched everywhere.
inline void ResetBoard(TNimbraBoard& board, int width, int height)
{
    board.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) board.SetPixel(x, y, Untouched);
}
// The index whose colour a board pixel has, or -1 for Untouched.
inline int IndexOfColor(uint16_t p)
{
    if (p == Untouched) return -1;
    return (p >> 11) | (((p >> 5) & 63) << 5);
}

// Fills a sheet with SourceIndex pixels; `holes` says which pixels are 0.
template <class Holes>
void FillTraced(TNimbraSheet& sheet, Holes holes)
{
    for (int y = 0; y < sheet.Height; ++y)
        for (int x = 0; x < sheet.Width; ++x)
            sheet.GetScanLine(y)[x] = holes(x, y) ? 0 : SourceIndex(x, y, sheet.Width);
    SetTracingPalette(sheet);
}
inline void FillTraced(TNimbraSheet& sheet)
{
    FillTraced(sheet, [](int, int) { return false; });
}

// A glyph source of fixed pictures: every piece draws `cell`, except the
// pieces given their own picture; records the pieces it was asked for.
class FixedGlyphs : public TQelGlyphSource {
public:
    platform::GlyphCell cell{};
    std::string asked;  // pieces separated by '|'
    int lastFontKind = -1;

    const platform::GlyphCell& Glyph(std::string_view piece, int fontKind) override
    {
        asked.append(piece);
        asked += '|';
        lastFontKind = fontKind;
        return cell;
    }
};

// A cell with ink at the given positions (column, row).
inline platform::GlyphCell CellWith(std::initializer_list<std::pair<int, int>> ink)
{
    platform::GlyphCell c{};
    for (auto [x, y] : ink) c[size_t(y * platform::GlyphCellSize + x)] = 1;
    return c;
}
// A full 12x12 block of ink.
inline platform::GlyphCell SolidCell()
{
    platform::GlyphCell c{};
    c.fill(1);
    return c;
}

// A system graphic that looks like one: a blue gradient background, a
// two-line white frame, a yellow cursor ring, arrows, and twenty colour
// swatches shaded from light (top) to dark (bottom), shadow colour 9.
inline void MakeArtwork(TNimbraSheet& sys)
{
    sys.SetSize(160, 80);
    sys.FillRect(sys.GetBoundsRect(), 0);
    auto put = [&](int x, int y, int index) { sys.GetScanLine(y)[x] = static_cast<uint8_t>(index); };
    sys.SetPaletteEntry(0, 0, 0, 0);
    for (int k = 1; k <= 8; ++k)
        sys.SetPaletteEntry(k, static_cast<uint8_t>(20 + 3 * k), static_cast<uint8_t>(30 + 5 * k),
                            static_cast<uint8_t>(90 + 10 * k));
    sys.SetPaletteEntry(9, 10, 10, 20);     // shadow
    sys.SetPaletteEntry(10, 255, 255, 255); // frame, inner line
    sys.SetPaletteEntry(12, 150, 150, 180); // frame, outer line
    sys.SetPaletteEntry(14, 255, 230, 120); // cursor
    // Background: vertical gradient, dark at the bottom.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) put(x, y, 8 - y / 4);
    // Frame cell (32..63): outer grey line, inner white line.
    for (int y = 0; y < 32; ++y)
        for (int x = 32; x < 64; ++x) {
            int d = std::min({x - 32, 63 - x, y, 31 - y});
            bool corner = (x == 32 || x == 63) && (y == 0 || y == 31);
            if (!corner && d == 0) put(x, y, 12);
            else if (!corner && d == 1) put(x, y, 10);
        }
    // Arrows inside the frame cell: (40, 8) up, (40, 16) down.
    for (int r = 0; r < 4; ++r)
        for (int c = 7 - r; c <= 8 + r; ++c) {
            put(40 + c, 10 + r, 10);
            put(40 + c, 21 - r, 10);
        }
    // Cursor cells (64..127): a ring of two pixels.
    for (int f = 0; f < 2; ++f)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                int d = std::min({x, 31 - x, y, 31 - y});
                if (d < (f == 0 ? 2 : 1)) put(64 + 32 * f + x, y, 14);
            }
    put(0, 32, 1);   // background colour of menu screens
    put(16, 32, 9);  // shadow colour
    // Swatches: index 16 + 12c + row, shaded from a light top to a dark bottom.
    static constexpr uint8_t base[20][3] = {
        {255, 255, 255}, {130, 190, 255}, {255, 120, 100}, {140, 255, 140}, {255, 230, 90},
        {200, 150, 255}, {255, 170, 60},  {120, 240, 240}, {255, 140, 220}, {190, 190, 190},
        {255, 80, 80},   {80, 140, 255},  {90, 210, 90},   {240, 200, 40},  {170, 110, 240},
        {230, 130, 40},  {60, 200, 200},  {230, 90, 180},  {140, 140, 150}, {255, 250, 200}};
    for (int c = 0; c < 20; ++c) {
        for (int r = 0; r < 12; ++r) {
            int k = 16 + 12 * c + r;
            auto shade = [&](int v) { return static_cast<uint8_t>(v * (100 - 4 * r) / 100); };
            sys.SetPaletteEntry(k, shade(base[c][0]), shade(base[c][1]), shade(base[c][2]));
        }
        int cx = 16 * (c % 10), cy = 48 + 16 * (c / 10);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) put(cx + x, cy + y, 16 + 12 * c + std::clamp(y - 4, 0, 11));
    }
    sys.UpdateColorTable();
}

}  // namespace systemtest
