/*
 * Turns CP932 characters into 12x12 ink cells with FreeType and keeps each result for the life of
 * the object. glyph() cuts the input down to one character and looks it up in the cache of its
 * face; on a miss, render() picks a font slot and draw() copies the glyph's pixels into the cell.
 * Bitmap fonts are asked first, by JIS code or plain byte, and the outline font second, by Unicode
 * code point. Fonts are opened on demand by open(), which remembers failures too, so a font file
 * installed later is not noticed by an existing object.
 */
#include "platform/FontRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "platform/Text.h"

namespace platform {

FontFiles defaultFontFiles()
{
    const std::string x11 = "/usr/share/fonts/X11/misc/";
    FontFiles f;
    f.fullWidth[0] = {x11 + "shnmk12.pcf.gz"};
    f.fullWidth[1] = {x11 + "shnmk12min.pcf.gz"};
    f.ascii = {x11 + "shnm6x12a.pcf.gz"};
    f.kana = {x11 + "shnm6x12r.pcf.gz"};
    f.outline[0] = {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"};
    f.outline[1] = {"/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf",
                    "/usr/share/fonts/truetype/fonts-japanese-mincho.ttf"};
    return f;
}

uint16_t cp932ToJis(unsigned char lead, unsigned char trail)
{
    // Leads 0x81..0x9F and 0xE0..0xEF carry two JIS rows each; trails
    // 0x40..0x7E and 0x80..0x9E give the odd row, 0x9F..0xFC the even one.
    if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF))) return 0;
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return 0;
    // The second lead range continues where the first stops: 0x9F gives pair 30 and 0xE0 gives
    // pair 31.
    int pair = (lead <= 0x9F ? lead - 0x81 : lead - 0xC1);
    // Trail 0x7F is unused, so trails above it move down by one to close the gap: 0x7E gives 62
    // and 0x80 gives 63.
    int t = trail - 0x40 - (trail > 0x7F ? 1 : 0);  // 0..187
    int row = pair * 2 + (t >= 94 ? 1 : 0);        // 0..93
    int col = t % 94;
    // Example: 0x88 0x9F has pair 7 and t 94, hence row 15 and column 0, which is JIS 0x3021.
    return static_cast<uint16_t>((row + 0x21) << 8 | (col + 0x21));
}

namespace {

// The first code point of UTF-8 text; 0 for empty or malformed text.
char32_t firstCodePoint(const std::string& s)
{
    if (s.empty()) return 0;
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(0);
    // The leading bits of the first byte tell the length; a continuation byte in first place gets
    // 0 and is rejected.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || s.size() < n) return 0;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    return cp;
}

// Moves a span [start, start + length) into [0, limit) as far as it can
// without pushing its other end out; returns the new start.
int fitSpan(int start, int length, int limit)
{
    int end = start + length;
    // With limit 12, a span of 4 at 10 moves back to 8. A span of 14 at 2 stops at 0 and still
    // sticks out on the right, so draw() has to clip as well.
    if (end > limit) start -= std::min(end - limit, std::max(start, 0));
    else if (start < 0) start += std::min(-start, limit - end);
    return start;
}

// The order matters: open() treats slots from OutlineGothic on as outline fonts, and SlotCount
// sizes the font table.
enum Slot { FullGothic, FullMincho, Ascii, Kana, OutlineGothic, OutlineMincho, SlotCount };

const char* consequence(int slot)
{
    switch (slot) {
    case FullGothic:
    case FullMincho: return "full-width characters are drawn with the outline font";
    case Ascii:
    case Kana: return "half-width characters are drawn with the outline font";
    default: return "characters missing from the 12-dot fonts are not drawn";
    }
}

}  // namespace

struct FontRaster::Impl {
    struct Font {
        std::vector<std::string> files;
        bool tried = false;
        FT_Face face = nullptr;
    };

    FT_Library library = nullptr;
    bool libraryTried = false;
    Font fonts[SlotCount];
    // One map per face. References to unordered_map elements survive rehashing, which glyph()
    // relies on when it returns them; erasing entries would break that promise.
    std::unordered_map<uint16_t, GlyphCell> cache[2];
    GlyphCell blank{};

    ~Impl()
    {
        // Faces go before the library, because closing the library destroys the faces still open
        // in it and would leave these pointers dangling.
        for (Font& f : fonts)
            if (f.face) FT_Done_Face(f.face);
        if (library) FT_Done_FreeType(library);
    }

    FT_Face open(int slot)
    {
        Font& f = fonts[slot];
        if (f.tried) return f.face;
        // Set before anything can fail, so a missing font is searched for and reported once rather
        // than for each character.
        f.tried = true;
        if (!libraryTried) {
            libraryTried = true;
            if (FT_Init_FreeType(&library) != 0) {
                library = nullptr;
                std::fprintf(stderr, "The font library could not be started; text is not drawn.\n");
            } else {
                // The classic hinting engine snaps monochrome outlines to
                // whole pixels in both directions.
                FT_UInt version = TT_INTERPRETER_VERSION_35;
                FT_Property_Set(library, "truetype", "interpreter-version", &version);
            }
        }
        if (!library) return nullptr;
        bool outline = slot >= OutlineGothic;
        for (const std::string& path : f.files) {
            FT_Face face = nullptr;
            if (FT_New_Face(library, path.c_str(), 0, &face) != 0) continue;
            bool ok;
            if (outline) {
                // A width of 0 means "same as the height".
                ok = FT_Set_Pixel_Sizes(face, 0, GlyphCellSize) == 0 && FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
            } else {
                // A bitmap font: its one strike, and its charmap as it comes
                // (Unicode for ISO 8859-1, the raw JIS codes otherwise).
                ok = face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0 && face->num_charmaps > 0 &&
                     FT_Set_Charmap(face, face->charmaps[0]) == 0;
            }
            if (!ok) {
                // A file that opens but lacks a usable size or charmap is closed again, and the
                // next candidate gets its turn.
                FT_Done_Face(face);
                continue;
            }
            f.face = face;
            return face;
        }
        std::fprintf(stderr, "Font file not found: %s; %s.\n",
                     f.files.empty() ? "(none given)" : f.files.front().c_str(), consequence(slot));
        return nullptr;
    }

    // Draws glyph `code` of the font in `slot` into the cell; false when the
    // font or the glyph is missing.
    bool draw(int slot, FT_ULong code, bool fullWidth, GlyphCell& cell)
    {
        FT_Face face = open(slot);
        if (!face) return false;
        FT_UInt index = FT_Get_Char_Index(face, code);
        // Index 0 is the font's "missing glyph" picture. Reporting failure instead lets render()
        // go on to the outline font.
        if (index == 0) return false;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
        FT_GlyphSlot g = face->glyph;
        if (g->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(g, FT_RENDER_MODE_MONO) != 0) return false;
        const FT_Bitmap& bm = g->bitmap;
        int width = static_cast<int>(bm.width), rows = static_cast<int>(bm.rows);
        // A half-width character owns the left half of the cell.
        int limit = fullWidth ? GlyphCellSize : GlyphCellSize / 2;
        int left = fitSpan(g->bitmap_left, width, limit);
        // bitmap_top counts upwards from the baseline while rows count downwards: a glyph 9 rows
        // high with bitmap_top 9 starts at row 1 and ends at row 9, just above the baseline row.
        int top = fitSpan(GlyphBaseline - g->bitmap_top, rows, GlyphCellSize);
        for (int r = 0; r < rows; ++r) {
            int y = top + r;
            if (y < 0 || y >= GlyphCellSize) continue;
            // Rows are pitch bytes apart, which can be more than the pixels need.
            const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
            for (int c = 0; c < width; ++c) {
                int x = left + c;
                if (x < 0 || x >= limit) continue;
                // Monochrome rows pack eight pixels to a byte, leftmost in the highest bit: column
                // 10 is byte 1, shifted right by 5. Gray pixels count as ink from half intensity
                // up.
                bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO   ? ((row[c >> 3] >> (7 - (c & 7))) & 1) != 0
                           : bm.pixel_mode == FT_PIXEL_MODE_GRAY ? row[c] >= 128
                                                                 : false;
                if (ink) cell[static_cast<size_t>(y * GlyphCellSize + x)] = 1;
            }
        }
        // A glyph without ink, such as a space, still counts as drawn, so no other font is tried
        // for it.
        return true;
    }

    // Expects one or two bytes and a cell already cleared, since draw() only sets ink. Each bitmap
    // attempt returns on success; whatever is left falls through to the outline font.
    void render(int face, std::string_view piece, GlyphCell& cell)
    {
        auto b0 = static_cast<unsigned char>(piece[0]);
        bool fullWidth = piece.size() == 2;
        if (fullWidth) {
            uint16_t jis = cp932ToJis(b0, static_cast<unsigned char>(piece[1]));
            if (jis != 0 && draw(face == 0 ? FullGothic : FullMincho, jis, true, cell)) return;
        } else if (b0 >= 0x20 && b0 <= 0x7E) {
            if (draw(Ascii, b0, false, cell)) return;
        } else if (b0 >= 0xA1 && b0 <= 0xDF) {
            if (draw(Kana, b0, false, cell)) return;
        }
        std::string utf8 = cp932ToUtf8(piece);
        // The converter writes '?' for bytes it cannot convert.
        if (utf8.find('?') != std::string::npos && piece.find('?') == std::string_view::npos) return;
        char32_t cp = firstCodePoint(utf8);
        // Control characters draw nothing, nor do the user-defined characters
        // (mapped to the private use area), whose pictures no font knows.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0xE000 && cp <= 0xF8FF)) return;
        draw(face == 0 ? OutlineGothic : OutlineMincho, cp, fullWidth, cell);
    }
};

FontRaster::FontRaster() : FontRaster(defaultFontFiles()) {}

FontRaster::FontRaster(FontFiles files) : impl(std::make_unique<Impl>())
{
    // Only the paths are stored here; no file is touched until a glyph or available() asks for it.
    impl->fonts[FullGothic].files = std::move(files.fullWidth[0]);
    impl->fonts[FullMincho].files = std::move(files.fullWidth[1]);
    impl->fonts[Ascii].files = std::move(files.ascii);
    impl->fonts[Kana].files = std::move(files.kana);
    impl->fonts[OutlineGothic].files = std::move(files.outline[0]);
    impl->fonts[OutlineMincho].files = std::move(files.outline[1]);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
FontRaster::~FontRaster() = default;

const GlyphCell& FontRaster::glyph(FontFace face, std::string_view piece)
{
    if (piece.empty()) return impl->blank;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(piece[i]); };
    uint16_t key;
    if (piece.size() >= 2 && isCp932LeadByte(byte(0))) {
        // Lead bytes start at 0x81, so two-byte keys are 0x8100 or more and cannot collide with
        // the one-byte keys below 0x100.
        key = static_cast<uint16_t>(byte(0) << 8 | byte(1));
        piece = piece.substr(0, 2);
    } else {
        key = byte(0);
        piece = piece.substr(0, 1);
    }
    int f = static_cast<int>(face) & 1;
    auto it = impl->cache[f].find(key);
    if (it != impl->cache[f].end()) return it->second;
    // The entry is made before drawing, so a character that comes out blank is cached too and not
    // attempted again.
    GlyphCell& cell = impl->cache[f][key];
    cell.fill(0);
    // A lead byte without its trail byte is no character.
    if (!(piece.size() == 1 && isCp932LeadByte(byte(0)))) impl->render(f, piece, cell);
    return cell;
}

bool FontRaster::available(FontFace face)
{
    int f = static_cast<int>(face) & 1;
    bool full = impl->open(f == 0 ? FullGothic : FullMincho) != nullptr;
    // Both fonts are opened even if the first succeeds. The shared half-width fonts have no say in
    // the answer.
    bool outline = impl->open(f == 0 ? OutlineGothic : OutlineMincho) != nullptr;
    return full || outline;
}

}  // namespace platform
