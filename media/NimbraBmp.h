#pragma once
// The in-memory image that the image readers produce (8-bit indexed with a
// 256-entry palette, or 24-bit), the exception they raise for malformed
// pictures, a bounds-checked little byte reader they share, and the reader
// for Windows BMP files (8 bits per pixel, uncompressed or RLE8).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/SysUtils.h"

// A picture that is not what its reader expects.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

struct TNimbraPaletteEntry {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t Flags = 0;
    bool operator==(const TNimbraPaletteEntry&) const = default;
};

// Largest pixel buffer a reader will allocate; a bigger image is treated as
// running out of memory (EOutOfMemory) before anything is allocated.
inline constexpr size_t NimbraMaxImageBytes = size_t(1) << 26;

// Width x Height pixels, rows top to bottom without padding. 8 bits per
// pixel: one palette index per pixel. 24 bits per pixel: blue, green, red per
// pixel (the order of Windows bitmaps); the palette is then unused.
// BitsPerPixel 0 means no image has been read.
struct TNimbraBitmap {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
    std::array<TNimbraPaletteEntry, 256> Palette{};
    std::vector<uint8_t> Pixels;

    bool Empty() const { return Width <= 0 || Height <= 0; }
    size_t RowBytes() const { return size_t(Width) * size_t(BitsPerPixel / 8); }
    uint8_t* ScanLine(int y) { return Pixels.data() + size_t(y) * RowBytes(); }
    const uint8_t* ScanLine(int y) const { return Pixels.data() + size_t(y) * RowBytes(); }
    // Resizes to width x height at 8 or 24 bits, all pixels zero; raises
    // EOutOfMemory when the buffer would exceed NimbraMaxImageBytes.
    void SetFormat(size_t width, size_t height, int bitsPerPixel);
};

// Reads a byte buffer front to back; every read past the end raises
// EReadError, so a truncated file never reads out of bounds.
class TNimbraByteReader {
public:
    explicit TNimbraByteReader(std::span<const uint8_t> data) : Data(data) {}
    size_t Position() const { return Pos; }
    size_t Remaining() const { return Data.size() - Pos; }
    size_t Size() const { return Data.size(); }
    void Seek(size_t pos);
    void Skip(size_t count);
    // Pointer to the next `count` bytes, which are then passed over.
    const uint8_t* Take(size_t count);
    void Read(void* out, size_t count);
    uint8_t U8();
    uint16_t U16LE();
    uint32_t U32LE();
    uint32_t U32BE();

private:
    std::span<const uint8_t> Data;
    size_t Pos = 0;
};

// Reads a whole BMP file: core (12-byte), info (40), V4 (108) and V5 (124)
// headers; 8 bits per pixel, BI_RGB or BI_RLE8, bottom-up or top-down.
// Other depths raise EInvalidGraphic "Inavlid image format", a malformed file
// EInvalidGraphic "Invalid Bitmap Image.", a truncated one EReadError.
void ReadBmpImage(TNimbraBitmap& bitmap, std::span<const uint8_t> data);
