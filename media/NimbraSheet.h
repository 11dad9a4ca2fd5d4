#pragma once
// Sheets (8-bit indexed pictures with a palette and a table of RGB565
// colours derived from it), their colour controls, the 16-bit boards that
// sheets are drawn onto, and the clipping helpers every blit uses.
//
// Colour effects (tone, saturation, blend, brightness, hue) are applied to
// the 256 palette entries when the colour table is rebuilt, never to pixels;
// the blits look every pixel up in the table.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "media/NimbraBmp.h"

// A rectangle with exclusive right and bottom edges.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
inline TRect Bounds(int x, int y, int width, int height) { return TRect{x, y, x + width, y + height}; }
inline TPoint Point(int x, int y) { return TPoint{x, y}; }

// Sine and cosine by 256ths of a full turn.
extern const std::array<double, 256> SinTable;
extern const std::array<double, 256> CosTable;
inline double SinByte(uint8_t angle) { return SinTable[angle]; }
inline double CosByte(uint8_t angle) { return CosTable[angle]; }

// Clipping helpers. Each changes the caller's variables in place; a length
// that ends at 0 or below means nothing is to be drawn. All divisions
// truncate toward zero.
void ClipSpan(int& position, int& length, int limit);
void ClipRect(int& x, int& y, int& width, int& height, int limitWidth, int limitHeight);
void ClipSpanPair(int& position, int& partner, int& length, int limit);
void ClipBlit(int& srcX, int& srcY, int& dstX, int& dstY, int& width, int& height,
              int srcWidth, int srcHeight, int dstWidth, int dstHeight);
void ClipScaledSpan(int& position, int& partner, int& length, int& partnerLength, int limit);
void ClipStretchBlit(int& srcX, int& srcY, int& srcWidth, int& srcHeight,
                     int& dstX, int& dstY, int& dstWidth, int& dstHeight,
                     int srcLimitWidth, int srcLimitHeight, int dstLimitWidth, int dstLimitHeight);
void ClipScaledPair(int& positionA, int& positionB, int& lengthA, int& lengthB, int limitA, int limitB);

class TNimbraSheet;

// Tint settings of a sheet. The tones of a sheet's two controls add; their
// blends apply one after the other.
class TNimbraColorControl {
public:
    explicit TNimbraColorControl(TNimbraSheet* sheet) : Sheet(sheet) {}

    TNimbraSheet* Sheet;
    int ToneR = 100;        // percent, 100 neutral
    int ToneG = 100;
    int ToneB = 100;
    int Saturation = 100;   // percent, 100 neutral
    int BlendR = 0;         // blend colour, 5 bits per channel (green too)
    int BlendG = 0;
    int BlendB = 0;
    int BlendStrength = 0;  // 0 none .. 32 full

    // Each setter stores its values only when one differs, and then rebuilds
    // the sheet's colour table when Rebuild is true.
    void Reset(bool Rebuild);
    void SetTone(int toneR, int toneG, int toneB, int saturation, bool Rebuild);
    void SetBlend(int blendR, int blendG, int blendB, int blendStrength, bool Rebuild);
    void SetAll(int toneR, int toneG, int toneB, int saturation,
                int blendR, int blendG, int blendB, int blendStrength, bool Rebuild);
};

class TNimbraSheet {
public:
    TNimbraSheet();
    TNimbraSheet(const TNimbraSheet&) = delete;
    TNimbraSheet& operator=(const TNimbraSheet&) = delete;

    std::vector<uint8_t> Pixels;  // Width x Height indices, rows top down, no padding
    std::array<TNimbraPaletteEntry, 256> Palette{};
    std::array<uint16_t, 256> ColorTable{};  // RGB565 after all colour settings
    int Width = 0;
    int Height = 0;
    bool Transparent = false;  // index 0 is not drawn
    int Opacity = 255;         // below 255 the blits mix with the board
    bool AutoSize = false;     // loading resizes the sheet to the image
    TNimbraColorControl ColorControl1{this};
    TNimbraColorControl ColorControl2{this};
    int Brightness = 100;      // percent: 0 black, 100 normal, 200 white

    // A changed size reallocates zeroed pixels; an unchanged one keeps them.
    void SetSize(int width, int height);
    // Zeroes the pixels, the palette and the colour table (the size stays).
    void Clear();
    void FreePixels();
    void SetPaletteEntry(int index, uint8_t red, uint8_t green, uint8_t blue);
    void UpdateColorTable();
    // Turns the hue of palette entries 1..255 by `degrees`, then rebuilds the table.
    void RotateHue(int degrees);
    TRect GetBoundsRect() const { return TRect{0, 0, Width, Height}; }
    uint8_t* GetScanLine(int y) { return Pixels.data() + ptrdiff_t(y) * Width; }
    const uint8_t* GetScanLine(int y) const { return Pixels.data() + ptrdiff_t(y) * Width; }

    // Copies an 8-bit image (from `source` on) into the sheet and takes its
    // palette; other depths raise EInvalidGraphic "Inavlid image format".
    void LoadFromBitmap(const TNimbraBitmap& bitmap, TPoint source);
    // Clears the sheet, then loads a BMP, PNG or XYZ file. With RaiseErrors
    // false a failure leaves the sheet cleared and says nothing.
    void LoadFromFileAt(const std::string& fileName, TPoint source, bool RaiseErrors);
    void LoadFromFile(const std::string& fileName, bool RaiseErrors);
    // The built-in pictures of the executable, given as the bytes of an image
    // file: any of the three formats, or the XYZ format only.
    void LoadFromResource(std::span<const uint8_t> imageFile, bool RaiseErrors);
    void LoadFromXyzResource(std::span<const uint8_t> xyzFile, bool RaiseErrors);

    void Mirror();
    // These three do not clip: rectangles must lie inside the sheet.
    bool RectsEqual(const TRect& a, const TRect& b) const;
    bool RectIsClear(const TRect& r) const;
    bool RectIsSolid(const TRect& r) const;
    // Clipped to the sheet.
    void FillRect(const TRect& r, uint8_t index);
    // 8-bit copy of a rectangle of `source` to (x, y), clipped; a Transparent
    // source leaves the destination under its index 0 unchanged.
    void Draw(int x, int y, const TNimbraSheet& source, const TRect& sourceRect);
};

// Reads a BMP, PNG or XYZ file (chosen by its first four bytes) into `bitmap`.
void LoadImageFile(TNimbraBitmap& bitmap, const std::string& fileName);
// The same on the bytes of a file.
void LoadImageBytes(TNimbraBitmap& bitmap, std::span<const uint8_t> data);

// How the sheet blits run: their fast paths (vector rows of 32 pixels where
// the processor has them, eight pixels a word elsewhere, worked-out runs of
// the rotated walk) or the plain pixel-by-pixel loops. Both draw the same
// pixels; the plain path is there so that tests check either on any
// machine. Fast unless set.
enum class NimbraBlitPath { Fast, Plain };
void SetNimbraBlitPath(NimbraBlitPath path);
NimbraBlitPath GetNimbraBlitPath();

// A 16-bit RGB565 drawing surface (red in bits 11-15, green 5-10, blue 0-4).
// Rows are stored top down; row y starts Pitch bytes after row y - 1.
class TNimbraBoard {
public:
    TNimbraBoard() = default;
    TNimbraBoard(const TNimbraBoard&) = delete;
    TNimbraBoard& operator=(const TNimbraBoard&) = delete;

    int Pitch = 0;         // bytes from one row to the next (0 while empty)
    int Brightness = 100;  // percent, 0..200; pushed into every sheet drawn

    // An unchanged size only clears; otherwise reallocates and clears.
    void SetSize(int width, int height);
    void Clear();
    // Fills the clipped rectangle with `color` (0x00BBGGRR) adjusted by Brightness.
    void FillRect(const TRect& r, uint32_t color);
    uint16_t* GetTopRow() { return Bitmap.data(); }
    const uint16_t* GetTopRow() const { return Bitmap.data(); }
    uint16_t* GetScanLine(int y) { return Bitmap.data() + ptrdiff_t(y) * (Pitch / 2); }
    const uint16_t* GetScanLine(int y) const { return Bitmap.data() + ptrdiff_t(y) * (Pitch / 2); }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // One pixel, for tests and tools (no range check).
    uint16_t Pixel(int x, int y) const { return GetScanLine(y)[x]; }
    void SetPixel(int x, int y, uint16_t value) { GetScanLine(y)[x] = value; }

    void DrawBoard(int x, int y, const TNimbraBoard& source, const TRect& sourceRect);
    void DrawSheet(int x, int y, TNimbraSheet& sheet, const TRect& sourceRect);
    void StretchDrawSheet(const TRect& dest, TNimbraSheet& sheet, const TRect& sourceRect);
    // Scaled about (x, y); callers pass half the source width and height.
    void DrawSheetZoomed(int x, int y, TNimbraSheet& sheet, const TRect& sourceRect,
                         int halfWidth, int halfHeight, double zoom);
    // Turned clockwise by `angle` 256ths of a turn about the pivot (relative
    // to the source rectangle's top-left corner), which lands at (x, y).
    // Only the part of the source rectangle that lies on the sheet is drawn.
    void DrawSheetRotated(int x, int y, TNimbraSheet& sheet, const TRect& sourceRect,
                          int pivotX, int pivotY, uint8_t angle, double zoom);
    // Scaled about (x, y) with every row shifted sideways along a sine.
    void DrawSheetWave(int x, int y, TNimbraSheet& sheet, const TRect& sourceRect,
                       int halfWidth, int halfHeight, int amplitude, int period,
                       uint8_t phase, double zoom);

private:
    std::vector<uint16_t> Bitmap;
    int FWidth = 0;
    int FHeight = 0;

    void PushBrightness(TNimbraSheet& sheet) const;
};
