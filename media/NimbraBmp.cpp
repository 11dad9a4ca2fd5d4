/*
 * Decodes 8-bit Windows BMP data into a palette-indexed bitmap whose rows run top to bottom.
 * ReadBmpImage takes headers and palette in file order through the byte reader, then jumps to the
 * pixel offset and either copies uncompressed rows or hands the same reader to the RLE8 decoder.
 * The reader's position is the shared state, and a read that would cross the end of the data
 * throws EReadError. SetFormat must size the bitmap before its scan lines are written.
 */
#include "media/NimbraBmp.h"

#include <algorithm>
#include <cstring>

void TNimbraBitmap::SetFormat(size_t width, size_t height, int bitsPerPixel)
{
    const size_t bytesPerPixel = size_t(bitsPerPixel / 8);
    // Checked so that width x height x bytes can neither overflow nor exceed the cap.
    if (width > NimbraMaxImageBytes || height > NimbraMaxImageBytes ||
        (width != 0 && height > NimbraMaxImageBytes / width / bytesPerPixel))
        throw EOutOfMemory();
    // The size members change only after the allocation has succeeded. At 8 bits an 8192 x 8192
    // image needs exactly the 67108864-byte cap and still passes; at 24 bits that width allows
    // 2730 rows (8192 / 3).
    Pixels.assign(width * height * bytesPerPixel, 0);
    Width = int(width);
    Height = int(height);
    BitsPerPixel = bitsPerPixel;
}

void TNimbraByteReader::Seek(size_t pos)
{
    // The end itself is a valid position. Keeping Pos at or below the size stops Remaining from
    // wrapping around.
    if (pos > Data.size()) throw EReadError();
    Pos = pos;
}

void TNimbraByteReader::Skip(size_t count)
{
    // Compared with what is left, since Pos + count could wrap for a huge count.
    if (count > Remaining()) throw EReadError();
    Pos += count;
}

const uint8_t* TNimbraByteReader::Take(size_t count)
{
    if (count > Remaining()) throw EReadError();
    // Points into the caller's buffer without copying, so it is valid only while that buffer
    // lives.
    const uint8_t* p = Data.data() + Pos;
    Pos += count;
    return p;
}

void TNimbraByteReader::Read(void* out, size_t count)
{
    if (count) std::memcpy(out, Take(count), count);
}

uint8_t TNimbraByteReader::U8() { return *Take(1); }

uint16_t TNimbraByteReader::U16LE()
{
    const uint8_t* p = Take(2);
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t TNimbraByteReader::U32LE()
{
    const uint8_t* p = Take(4);
    // Each byte is widened before the shift; as an int, a top byte of 0x80 or more would not fit
    // when shifted by 24.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t TNimbraByteReader::U32BE()
{
    const uint8_t* p = Take(4);
    return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

namespace {

constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiRle8 = 1;

[[noreturn]] void invalidBitmap() { throw EInvalidGraphic("Invalid Bitmap Image."); }
[[noreturn]] void invalidFormat() { throw EInvalidGraphic("Inavlid image format"); }

// RLE8 codes count rows bottom-up (row 0 is the
// lowest row of the picture); anything that falls outside the picture is
// dropped.
void decodeRle8(TNimbraByteReader& in, TNimbraBitmap& bitmap, bool topDown)
{
    const int width = bitmap.Width;
    const int height = bitmap.Height;
    int64_t x = 0;
    int64_t y = 0;
    auto put = [&](uint8_t value) {
        if (x >= 0 && x < width && y >= 0 && y < height) {
            const int row = topDown ? int(y) : height - 1 - int(y);
            bitmap.ScanLine(row)[x] = value;
        }
        ++x;
    };
    // Each pass consumes at least two bytes, so data without an end code stops at the last row or
    // with EReadError. Pixels that no code reaches keep the zero from SetFormat.
    while (y < height) {
        const uint8_t count = in.U8();
        const uint8_t code = in.U8();
        if (count > 0) {
            // The part of a run beyond the row's end is dropped.
            for (int i = 0; i < count && x < width; ++i) put(code);
            continue;
        }
        switch (code) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return;
        case 2:  // move right and up
            // Unlike an end of line, a move keeps x: from x 10, the bytes 0 2 5 1 lead to x 15 one
            // row on.
            x += in.U8();
            y += in.U8();
            break;
        default: {  // absolute run, padded to an even length
            const uint8_t* run = in.Take(code);
            for (int i = 0; i < code; ++i) put(run[i]);
            if (code & 1) in.Skip(1);
            break;
        }
        }
    }
}

}  // namespace

void ReadBmpImage(TNimbraBitmap& bitmap, std::span<const uint8_t> data)
{
    TNimbraByteReader in(data);
    if (in.U8() != 'B' || in.U8() != 'M') invalidBitmap();
    in.Skip(8);  // file size, reserved
    const uint32_t pixelOffset = in.U32LE();
    const uint32_t headerSize = in.U32LE();

    int64_t width = 0;
    int64_t height = 0;
    unsigned bitCount = 0;
    uint32_t compression = BiRgb;
    uint32_t colorsUsed = 0;
    size_t paletteEntrySize = 4;
    if (headerSize == 12) {
        width = in.U16LE();
        height = in.U16LE();
        in.Skip(2);  // planes
        bitCount = in.U16LE();
        paletteEntrySize = 3;
    } else if (headerSize == 40 || headerSize == 108 || headerSize == 124) {
        width = int32_t(in.U32LE());
        height = int32_t(in.U32LE());
        in.Skip(2);
        bitCount = in.U16LE();
        compression = in.U32LE();
        in.Skip(12);  // image size, resolution
        colorsUsed = in.U32LE();
        // 36 header bytes are read by now, the size field included, so a 40-byte header leaves 4
        // and a 124-byte one 88.
        in.Skip(headerSize - 36);
    } else {
        invalidBitmap();
    }
    if (bitCount != 8) invalidFormat();
    if (compression != BiRgb && compression != BiRle8) invalidFormat();
    const bool topDown = height < 0;
    // Held in 64 bits, so even -2147483648 can be negated.
    if (topDown) height = -height;
    if (width <= 0 || height <= 0) invalidBitmap();

    // Palette: all 256 entries unless the header says fewer; the rest black.
    const size_t paletteCount = colorsUsed == 0 ? 256 : std::min<uint32_t>(colorsUsed, 256);
    std::array<TNimbraPaletteEntry, 256> palette{};
    for (size_t i = 0; i < paletteCount; ++i) {
        const uint8_t* p = in.Take(paletteEntrySize);
        palette[i] = TNimbraPaletteEntry{p[2], p[1], p[0], 0};
    }
    if (pixelOffset < 14 + headerSize) invalidBitmap();
    in.Seek(pixelOffset);

    if (compression == BiRgb) {
        // Rows are padded to 4 bytes; the last one need not be.
        const size_t stride = (size_t(width) + 3) & ~size_t(3);
        const size_t rows = size_t(height);
        // Dividing first keeps the product below from overflowing. Width 5 gives a stride of 8, so
        // 3 rows need 2 * 8 + 5 = 21 bytes; a file that is too short throws before the bitmap is
        // touched.
        if (rows - 1 > in.Remaining() / stride) throw EReadError();
        const uint8_t* base = in.Take((rows - 1) * stride + size_t(width));
        bitmap.SetFormat(size_t(width), rows, 8);
        for (size_t i = 0; i < rows; ++i) {
            const size_t row = topDown ? i : rows - 1 - i;
            std::memcpy(bitmap.ScanLine(int(row)), base + i * stride, size_t(width));
        }
    } else {
        bitmap.SetFormat(size_t(width), size_t(height), 8);
        decodeRle8(in, bitmap, topDown);
    }
    bitmap.Palette = palette;
}
