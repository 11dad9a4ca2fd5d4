/*
 * Draws the parts of the user interface from a few picture sheets: arrows, timer, gauges, numbers
 * and frame picture go onto a board, while windows, cursor and text go into a paletted sheet.
 * SystemSheet is shared by most of them, and its transparency and opacity are state that carries
 * over from one draw to the next. Text takes a longer path: each character is first put on
 * GlyphBoard, then its inked pixels are coloured from a swatch of SystemSheet and copied to the
 * target. Load supplies the pictures, so it should come before drawing.
 */
#include "graphics/GR_System.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "database/QD_Resource.h"  // IsAsciiLetter
#include "graphics/PictureLookup.h"
#include "platform/Resources.h"
#include "platform/Text.h"

namespace {

constexpr int GlyphSize = platform::GlyphCellSize;

// The full-width punctuation that may still stand in the last cell of a
// line: "、" "。" "，" "．".
bool IsLineEndPunctuation(std::string_view piece)
{
    // Tests for the CP932 codes 0x8141 to 0x8144. The size check comes first, so one-byte pieces
    // are rejected before a second byte is read.
    return piece.size() == 2 && static_cast<unsigned char>(piece[0]) == 0x81 &&
           static_cast<unsigned char>(piece[1]) >= 0x41 && static_cast<unsigned char>(piece[1]) <= 0x44;
}

// Glyph rectangle of an extra-glyph letter in the 156x48 sheet.
TRect ExtraGlyphRect(unsigned char letter)
{
    // Capitals fill places 0..25 and small letters 26..51, thirteen to a row. The letter 'c' is
    // 28, which is column 2 of row 2, or pixel (24, 24). The argument must be an ASCII letter;
    // DrawText checks this before calling.
    int index = letter >= 'a' ? 26 + (letter - 'a') : letter - 'A';  // 0..51
    return Bounds(GlyphSize * (index % 13), GlyphSize * (index / 13), GlyphSize, GlyphSize);
}

// The full-width blank an extra glyph counts as (two bytes, 12 pixels).
constexpr char FullWidthBlank[] = "\x81\x40";

}  // namespace

const platform::GlyphCell& TQelFontGlyphSource::Glyph(std::string_view piece, int fontKind)
{
    // Kind 0 selects the Gothic face and every other value Mincho.
    return Raster.glyph(fontKind == 0 ? platform::FontFace::Gothic : platform::FontFace::Mincho, piece);
}

TQelSystemGraphic::TQelSystemGraphic() : FGlyphSource(std::make_unique<TQelFontGlyphSource>())
{
    SystemSheet.SetSize(160, 80);
    SystemSheet.Transparent = true;
    ExtraFontSheet.SetSize(156, 48);
    GlyphBoard.SetSize(GlyphSize, GlyphSize);
    System2Sheet.SetSize(80, 96);
    System2Sheet.Transparent = true;
    GaugeStripSheet.SetSize(80, 16);
    GaugeStripSheet.Transparent = true;
    // The strip has its own sheet so that its fixed opacity of 96 does not affect gauges drawn
    // from System2Sheet.
    GaugeStripSheet.Opacity = 96;
    FrameSheet.SetSize(320, 240);
    FrameSheet.Transparent = true;
    std::vector<uint8_t> exfont = platform::loadResource("EXFONT");
    ExtraFontSheet.LoadFromResource(exfont, true);
}

TQelSystemGraphic::~TQelSystemGraphic() = default;

void TQelSystemGraphic::Load(const std::string& systemName, const std::string& system2Name,
                             const std::string& frameName)
{
    LoadPictureFile(SystemSheet, systemName, "System");
    LoadPictureFile(System2Sheet, system2Name, "System2");
    // The same picture is read a second time with the point (0, 64), for a sheet only 16 rows
    // high. DrawTranslucentGauge therefore uses row 0 where DrawGauge would use row 64 for kind 2.
    LoadPictureFile(GaugeStripSheet, system2Name, "System2", Point(0, 64));
    LoadPictureFile(FrameSheet, frameName, "Frame");
}

void TQelSystemGraphic::SetFontKind(int kind) { FontKind = kind; }

void TQelSystemGraphic::SetGlyphSource(std::unique_ptr<TQelGlyphSource> source)
{
    // A null source is ignored and the current one stays, because DrawText uses FGlyphSource
    // without a null check.
    if (source) FGlyphSource = std::move(source);
}

uint32_t TQelSystemGraphic::BackgroundColor() const
{
    // The colour is that of pixel (0, 32), looked up in the sheet's palette. Red goes in the
    // lowest byte: red 255, green 128, blue 0 gives 0x0080FF.
    const TNimbraPaletteEntry& e = SystemSheet.Palette[SystemSheet.GetScanLine(32)[0]];
    return uint32_t(e.Red) | uint32_t(e.Green) << 8 | uint32_t(e.Blue) << 16;
}

// ---------------------------------------------------------------------------
// Onto the board

void TQelSystemGraphic::DrawSystemCell(TNimbraBoard& board, int x, int y, const TRect& cell)
{
    SystemSheet.Transparent = true;
    board.DrawSheet(x, y, SystemSheet, cell);
}

void TQelSystemGraphic::DrawUpArrow(TNimbraBoard& board, int x, int y) { DrawSystemCell(board, x, y, Bounds(40, 8, 16, 8)); }

void TQelSystemGraphic::DrawDownArrow(TNimbraBoard& board, int x, int y)
{
    DrawSystemCell(board, x, y, Bounds(40, 16, 16, 8));
}

void TQelSystemGraphic::DrawShadow(TNimbraBoard& board, int x, int y, int strength)
{
    // Both cells are laid over the same spot at a quarter of the strength, so 128 draws each at
    // opacity 32. The opacity must go back to 255 afterwards, since the other methods that draw
    // from SystemSheet do not set it.
    SystemSheet.Opacity = strength / 4;
    DrawSystemCell(board, x, y, Bounds(128, 32, 16, 16));
    DrawSystemCell(board, x, y, Bounds(144, 32, 16, 16));
    SystemSheet.Opacity = 255;
}

void TQelSystemGraphic::DrawTimer(TNimbraBoard& board, int x, int y, int frames)
{
    // The limit is 99 minutes 59 seconds, the most that four digits can show. At 60 frames a
    // second, 4530 frames give 1 minute and 15 seconds, drawn as 01 and 15.
    frames = std::clamp(frames, 0, 359999);
    int minutes = frames / 3600, seconds = (frames / 60) % 60;
    const int digits[4] = {minutes / 10, minutes % 10, seconds / 10, seconds % 10};
    // Place 2 is left free for the colon, which is drawn only in the second half of each second
    // and so blinks.
    const int positions[4] = {0, 1, 3, 4};
    for (int k = 0; k < 4; ++k)
        DrawSystemCell(board, x + 8 * positions[k], y, Bounds(32 + 8 * digits[k], 32, 8, 16));
    if (frames % 60 >= 30) DrawSystemCell(board, x + 16, y, Bounds(112, 32, 8, 16));
}

void TQelSystemGraphic::DrawSmallCell(TNimbraBoard& board, int x, int y, int column, int row)
{
    DrawSystemCell(board, x, y, Bounds(128 + 8 * column, 8 * row, 8, 8));
}

// Here x is the left edge of the 25-pixel body, and the caps stand outside it, so the gauge spans
// x - 16 to x + 41. The empty gauge is drawn first and the fill goes over it.
void TQelSystemGraphic::DrawGaugeFrom(TNimbraBoard& board, TNimbraSheet& sheet, int row, int x, int y, int fill)
{
    board.DrawSheet(x - 16, y, sheet, Bounds(0, row, 16, 16));
    board.StretchDrawSheet(Bounds(x, y, 25, 16), sheet, Bounds(16, row, 16, 16));
    board.DrawSheet(x + 25, y, sheet, Bounds(32, row, 16, 16));
    // The fill never runs past the body into the right cap.
    fill = std::min(fill, 25);
    // A full gauge takes its fill from another cell than a partial one. A fill of 0 or less leaves
    // the gauge empty.
    if (fill > 24) board.StretchDrawSheet(Bounds(x, y, fill, 16), sheet, Bounds(64, row, 16, 16));
    else if (fill > 0) board.StretchDrawSheet(Bounds(x, y, fill, 16), sheet, Bounds(48, row, 16, 16));
}

void TQelSystemGraphic::DrawGauge(TNimbraBoard& board, int x, int y, int kind, int fill)
{
    DrawGaugeFrom(board, System2Sheet, 32 + 16 * kind, x, y, fill);
}

// The kind is ignored, as the strip holds just one row of gauge cells.
void TQelSystemGraphic::DrawTranslucentGauge(TNimbraBoard& board, int x, int y, int /*kind*/, int fill)
{
    DrawGaugeFrom(board, GaugeStripSheet, 0, x, y, fill);
}

void TQelSystemGraphic::DrawAnimatedCell(TNimbraBoard& board, int x, int y, int row, int tick)
{
    static constexpr int frames[4] = {0, 1, 2, 1};
    // One cycle lasts 80 ticks. Tick 70 is step 3, which shows frame 1 again at x = 16. A negative
    // tick leaves a negative remainder in C++, so 4 is added to keep the table index in range.
    int step = (tick / 20) % 4;
    if (step < 0) step += 4;
    board.DrawSheet(x, y, System2Sheet, Bounds(16 * frames[step], row, 16, 16));
}

void TQelSystemGraphic::DrawPointer(TNimbraBoard& board, int x, int y, int tick) { DrawAnimatedCell(board, x, y, 0, tick); }

void TQelSystemGraphic::DrawHeroMarker(TNimbraBoard& board, int x, int y, int tick)
{
    DrawAnimatedCell(board, x, y, 16, tick);
}

void TQelSystemGraphic::DrawNumber(TNimbraBoard& board, int x, int y, int value)
{
    // Sixteen characters hold any 32-bit value with its sign and the closing zero. Digits run
    // rightward from x, 8 pixels each, without right alignment.
    char text[16];
    std::snprintf(text, sizeof text, "%.1d", value);
    for (int k = 0; text[k] != 0; ++k) {
        // A minus sign (a negative value) has no cell; it keeps its place.
        if (text[k] >= '0' && text[k] <= '9')
            board.DrawSheet(x + 8 * k, y, System2Sheet, Bounds(8 * (text[k] - '0'), 80, 8, 16));
    }
}

void TQelSystemGraphic::DrawFrameGraphic(TNimbraBoard& board) { board.DrawSheet(0, 0, FrameSheet, Bounds(0, 0, 320, 240)); }

// ---------------------------------------------------------------------------
// Into sheets

void TQelSystemGraphic::DrawWindowBackground(TNimbraSheet& target, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) return;
    // Only the part inside the target is written.
    int j0 = std::max(0, -x), j1 = std::min(width, target.Width - x);
    int i0 = std::max(0, -y), i1 = std::min(height, target.Height - y);
    if (j0 >= j1 || i0 >= i1) return;
    bool stretch = WallpaperStyle == 0;
    // Each of the 32 source rows is widened once, then copied to every
    // target row that takes it.
    size_t n = size_t(j1 - j0);
    std::vector<int> columns(n);
    // The product is taken in 64 bits so that it cannot overflow for a large width. Stretched to
    // width 160, column 100 reads source column 20; tiled, it reads 100 % 32 = 4.
    for (int j = j0; j < j1; ++j) columns[size_t(j - j0)] = stretch ? int(int64_t(j) * 32 / width) : j % 32;
    std::vector<uint8_t> rows(32 * n);
    bool built[32] = {};
    for (int i = i0; i < i1; ++i) {
        int sy = stretch ? int(int64_t(i) * 32 / height) : i % 32;
        uint8_t* row = &rows[size_t(sy) * n];
        if (!built[sy]) {
            const uint8_t* src = SystemSheet.GetScanLine(sy);
            for (size_t k = 0; k < n; ++k) row[k] = src[columns[k]];
            built[sy] = true;
        }
        // Palette indices are copied raw and overwrite whatever was there, with no transparency.
        // The colours come out right only if the target's palette agrees with that of SystemSheet.
        std::memcpy(target.GetScanLine(y + i) + x + j0, row, n);
    }
}

void TQelSystemGraphic::DrawWindowFrame(TNimbraSheet& target, int x, int y, int width, int height)
{
    if (width < 8 || height < 8) return;
    SystemSheet.Transparent = true;
    // The size is rounded up to whole pieces, less the two corners. Width 20 gives one edge piece
    // at offset 8, and the right corner at offset 12 overlaps it.
    int nh = (width + 7) / 8 - 2, nv = (height + 7) / 8 - 2;
    for (int i = 1; i <= nh; ++i) {
        int sx = i % 2 == 1 ? 48 : 40;
        target.Draw(x + 8 * i, y, SystemSheet, Bounds(sx, 0, 8, 8));
        target.Draw(x + 8 * i, y + height - 8, SystemSheet, Bounds(sx, 24, 8, 8));
    }
    for (int i = 1; i <= nv; ++i) {
        int sy = i % 2 == 1 ? 16 : 8;
        target.Draw(x, y + 8 * i, SystemSheet, Bounds(32, sy, 8, 8));
        target.Draw(x + width - 8, y + 8 * i, SystemSheet, Bounds(56, sy, 8, 8));
    }
    // The corners come last so that they cover the edge pieces that run under them when a size is
    // not a multiple of 8.
    target.Draw(x, y, SystemSheet, Bounds(32, 0, 8, 8));
    target.Draw(x + width - 8, y, SystemSheet, Bounds(56, 0, 8, 8));
    target.Draw(x, y + height - 8, SystemSheet, Bounds(32, 24, 8, 8));
    target.Draw(x + width - 8, y + height - 8, SystemSheet, Bounds(56, 24, 8, 8));
}

void TQelSystemGraphic::DrawWindowSkin(TNimbraSheet& target, int x, int y, int width, int height)
{
    // The background must go first: it replaces every pixel of the window and would wipe out a
    // frame already drawn.
    DrawWindowBackground(target, x, y, width, height);
    DrawWindowFrame(target, x, y, width, height);
}

void TQelSystemGraphic::DrawCursor(TNimbraSheet& target, const TRect& rect, int frame)
{
    int width = rect.Width(), height = rect.Height();
    if (width < 8 || height < 8) return;
    SystemSheet.Transparent = true;
    // Each cursor frame is a 32x32 block, so frame 0 starts at column 64 and frame 1 at column 96.
    int cx = 64 + 32 * frame;
    int nh = (width + 7) / 8 - 2, nv = (height + 7) / 8 - 2;
    auto alternate = [](int k) { return k % 2 == 1 ? 16 : 8; };
    auto piece = [&](int dx, int dy, int sx, int sy) { target.Draw(dx, dy, SystemSheet, Bounds(sx, sy, 8, 8)); };
    // The order is inside, edges, corners. Pieces overlap when a size is not a multiple of 8, and
    // each later group covers the overrun of the one before, which keeps the outline whole.
    for (int i = 1; i <= nv; ++i)
        for (int j = 1; j <= nh; ++j) piece(rect.Left + 8 * j, rect.Top + 8 * i, cx + alternate(j), alternate(i));
    for (int j = 1; j <= nh; ++j) {
        piece(rect.Left + 8 * j, rect.Top, cx + alternate(j), 0);
        piece(rect.Left + 8 * j, rect.Bottom - 8, cx + alternate(j), 24);
    }
    for (int i = 1; i <= nv; ++i) {
        piece(rect.Left, rect.Top + 8 * i, cx, alternate(i));
        piece(rect.Right - 8, rect.Top + 8 * i, cx + 24, alternate(i));
    }
    piece(rect.Left, rect.Top, cx, 0);
    piece(rect.Right - 8, rect.Top, cx + 24, 0);
    piece(rect.Left, rect.Bottom - 8, cx, 24);
    piece(rect.Right - 8, rect.Bottom - 8, cx + 24, 24);
}

// Copies the ink of GlyphBoard into the target: the shadow index at
// (+1, +3) and the swatch colour at (+0, +2), row by row from the top, so
// the glyph covers its own shadow. Every write is clipped to the target.
void TQelSystemGraphic::TransferGlyph(TNimbraSheet& target, int x, int y, int sx, int sy, uint8_t shadow)
{
    // True when the glyph and its shadow both fit: the shadow reaches one column and three rows
    // beyond the glyph cell's own size. The per-pixel checks can then be skipped.
    bool inside = x >= 0 && y + 2 >= 0 && x + GlyphSize + 1 <= target.Width && y + GlyphSize + 3 <= target.Height;
    for (int i = 0; i < GlyphSize; ++i) {
        const uint16_t* ink = GlyphBoard.GetScanLine(i);
        const uint8_t* swatch = SystemSheet.GetScanLine(sy + i) + sx;
        for (int j = 0; j < GlyphSize; ++j) {
            if (ink[j] == 0) continue;
            if (inside) {
                if (shadow != 0) target.GetScanLine(y + 3 + i)[x + 1 + j] = shadow;
                // The colour is taken from the swatch pixel at the same place in the cell, so a
                // patterned swatch shows through the letters.
                target.GetScanLine(y + 2 + i)[x + j] = swatch[j];
                continue;
            }
            // The shadow and the glyph pixel are tested separately, since one can be inside while
            // the other is not. At x = -1 the first column is cut off, but its shadow falls in
            // column 0.
            int gx = x + j, gy = y + 2 + i;
            if (shadow != 0 && gx + 1 >= 0 && gx + 1 < target.Width && gy + 1 >= 0 && gy + 1 < target.Height)
                target.GetScanLine(gy + 1)[gx + 1] = shadow;
            if (gx >= 0 && gx < target.Width && gy >= 0 && gy < target.Height) target.GetScanLine(gy)[gx] = swatch[j];
        }
    }
}

// Walks the bytes once, drawing a piece of one or two bytes at a time and moving on 6 pixels per
// byte. There is no line wrapping: a piece that does not fit on the right is skipped, though the
// position still advances.
void TQelSystemGraphic::DrawText(TNimbraSheet& target, int x, int y, std::string_view text, int color)
{
    if (target.Width <= 0 || target.Height <= 0) return;
    // Colours repeat every 20, also for negative numbers. Colour 13 reads its swatch from (50,
    // 68): fourth cell of the second row, with margins of 2 and 4 pixels that centre on the cell's
    // patterned part.
    int c = color % 20;
    if (c < 0) c += 20;
    int sx = (c % 10) * 16 + 2, sy = 48 + 16 * ((c / 10) % 2) + 4;
    uint8_t shadow = SystemSheet.GetScanLine(32)[16];
    size_t p = 0;
    while (p < text.size()) {
        auto b = static_cast<unsigned char>(text[p]);
        // Byte 1 is a spacing code: it draws nothing and moves the position by 3 pixels, half of a
        // one-byte character.
        if (b == 1) {
            p += 1;
            x += 3;
            continue;
        }
        std::string_view piece = text.substr(p, 1);
        // A lead byte without its trail byte (the end of the text) is a blank.
        bool blank = false;
        if (platform::isCp932LeadByte(b)) {
            if (p + 1 < text.size()) piece = text.substr(p, 2);
            else blank = true;
        }
        // The board is reused for each character, so without this the ink of the previous one
        // would show through.
        GlyphBoard.Clear();
        bool ink = false;
        if (b == '$' && p + 1 < text.size() && IsAsciiLetter(static_cast<unsigned char>(text[p + 1]))) {
            GlyphBoard.DrawSheet(0, 0, ExtraFontSheet, ExtraGlyphRect(static_cast<unsigned char>(text[p + 1])));
            // The replacement piece has two bytes, the same as the dollar sign and its letter. The
            // steps at the end of the loop therefore consume both and advance 12 pixels.
            piece = std::string_view(FullWidthBlank, 2);
            ink = true;
        } else if (!blank) {
            // A doubled dollar sign stands for one. The first is skipped here and the second by
            // the common step below, while piece still holds a single "$" and takes 6 pixels.
            if (b == '$' && p + 1 < text.size() && text[p + 1] == '$') p += 1;
            const platform::GlyphCell& cell = FGlyphSource->Glyph(piece, FontKind);
            for (int i = 0; i < GlyphSize; ++i) {
                uint16_t* row = GlyphBoard.GetScanLine(i);
                for (int j = 0; j < GlyphSize; ++j)
                    if (cell[size_t(i * GlyphSize + j)] != 0) {
                        row[j] = 0xFFFF;
                        ink = true;
                    }
            }
        }
        int n = static_cast<int>(piece.size());
        // Keeps 6 pixels free on the right. In a target 100 wide a two-byte piece has the limit
        // 82: it is drawn up to x = 81, and at exactly 82 only if it is one of the listed
        // punctuation marks.
        int limit = target.Width - 6 * n - 6;
        if (ink && (x < limit || (x == limit && IsLineEndPunctuation(piece)))) TransferGlyph(target, x, y, sx, sy, shadow);
        p += size_t(n);
        x += 6 * n;
    }
}
