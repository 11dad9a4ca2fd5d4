#pragma once
// The game's interface artwork and its one text renderer.
//
// TQelSystemGraphic keeps the system graphic (160x80: window skin, cursor,
// arrows, timer digits, small marks, vehicle shadow, text colour swatches),
// the second system graphic (80x96: pointers, gauges, number digits), its
// translucent time-gauge strip, the full-screen frame graphic and the 52
// extra glyphs, and draws from them: window skins, cursors and text into
// 8-bit sheets (as palette indices of the system graphic, so those sheets
// carry its palette), the rest onto a 16-bit board (the game screen).
//
// Text is CP932 bytes. A single-byte character advances 6 pixels, a
// double-byte one 12, the byte 1 three; "$" and a letter draws an extra
// glyph (12 pixels), "$$" one "$". Characters come one at a time from a
// glyph source onto a 12x12 scratch board; every non-black pixel there is
// ink, coloured from the text colour's swatch, with the shadow colour one
// pixel right and down.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "media/NimbraSheet.h"
#include "platform/FontRaster.h"

// Where the renderer takes the picture of one character from.
class TQelGlyphSource {
public:
    virtual ~TQelGlyphSource() = default;
    // The 12x12 picture of one CP932 piece (one byte, or a lead byte and its
    // trail byte) in the face of `fontKind` (0 gothic, else mincho).
    virtual const platform::GlyphCell& Glyph(std::string_view piece, int fontKind) = 0;
};

// The game font (platform::FontRaster).
class TQelFontGlyphSource : public TQelGlyphSource {
public:
    const platform::GlyphCell& Glyph(std::string_view piece, int fontKind) override;
    platform::FontRaster Raster;
};

class TQelSystemGraphic {
public:
    // Creates the sheets; raises when the built-in EXFONT picture cannot be
    // loaded.
    TQelSystemGraphic();
    ~TQelSystemGraphic();
    TQelSystemGraphic(const TQelSystemGraphic&) = delete;
    TQelSystemGraphic& operator=(const TQelSystemGraphic&) = delete;

    TNimbraSheet SystemSheet;     // 160x80, folder "System"
    TNimbraSheet ExtraFontSheet;  // 156x48, the 52 extra glyphs
    TNimbraBoard GlyphBoard;      // 12x12 scratch for one character
    int WallpaperStyle = 0;       // 0: window backgrounds stretched, else tiled
    int FontKind = 0;             // 0: gothic face, else mincho
    TNimbraSheet System2Sheet;    // 80x96, Transparent, folder "System2"
    TNimbraSheet GaugeStripSheet; // 80x16 from (0, 64) of System2, Transparent, Opacity 96
    TNimbraSheet FrameSheet;      // 320x240, Transparent, folder "Frame"

    // Loads the three pictures by bare name from their folders ("System",
    // "System2", "Frame"); an empty name leaves that sheet cleared, a name
    // that resolves to no readable image raises the image loader's error.
    void Load(const std::string& systemName, const std::string& system2Name, const std::string& frameName);
    void SetFontKind(int kind);
    // Replaces where characters come from (tests use fixed pictures).
    void SetGlyphSource(std::unique_ptr<TQelGlyphSource> source);
    TQelGlyphSource& GlyphSource() { return *FGlyphSource; }

    // The colour of the index at pixel (0, 32), as 0x00BBGGRR.
    uint32_t BackgroundColor() const;

    // Onto a board (the game screen), through the board's blits.
    void DrawUpArrow(TNimbraBoard& board, int x, int y);
    void DrawDownArrow(TNimbraBoard& board, int x, int y);
    // Both layers of the vehicle shadow at opacity strength div 4 (0..256).
    void DrawShadow(TNimbraBoard& board, int x, int y, int strength);
    // "mm:ss" of a frame count (clamped to 0..359999); the colon shows in
    // the second half of every second.
    void DrawTimer(TNimbraBoard& board, int x, int y, int frames);
    void DrawSmallCell(TNimbraBoard& board, int x, int y, int column, int row);
    // Gauge of kind 0 hit points, 1 skill points, 2 time: caps at x - 16
    // and x + 25, body 25 wide, fill 0..25 pixels.
    void DrawGauge(TNimbraBoard& board, int x, int y, int kind, int fill);
    void DrawTranslucentGauge(TNimbraBoard& board, int x, int y, int kind, int fill);
    void DrawPointer(TNimbraBoard& board, int x, int y, int tick);
    void DrawHeroMarker(TNimbraBoard& board, int x, int y, int tick);
    // Decimal digits of value, 8 pixels apart.
    void DrawNumber(TNimbraBoard& board, int x, int y, int value);
    void DrawFrameGraphic(TNimbraBoard& board);

    // Into 8-bit sheets, clipped to the target.
    void DrawWindowSkin(TNimbraSheet& target, int x, int y, int width, int height);
    void DrawWindowBackground(TNimbraSheet& target, int x, int y, int width, int height);
    void DrawWindowFrame(TNimbraSheet& target, int x, int y, int width, int height);
    // Text from pen x with its glyph box from row y + 2, in colour 0..19
    // (others taken modulo 20).
    void DrawText(TNimbraSheet& target, int x, int y, std::string_view text, int color);
    // The selection cursor (frame 0 or 1) over the rectangle.
    void DrawCursor(TNimbraSheet& target, const TRect& rect, int frame);

private:
    std::unique_ptr<TQelGlyphSource> FGlyphSource;

    void DrawSystemCell(TNimbraBoard& board, int x, int y, const TRect& cell);
    void DrawGaugeFrom(TNimbraBoard& board, TNimbraSheet& sheet, int row, int x, int y, int fill);
    void DrawAnimatedCell(TNimbraBoard& board, int x, int y, int row, int tick);
    void TransferGlyph(TNimbraSheet& target, int x, int y, int sx, int sy, uint8_t shadow);
};
