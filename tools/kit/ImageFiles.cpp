/*
 * Turns indexed images, raw RGB rows and game boards into complete XYZ, PNG or BMP files held in
 * byte vectors. Each encoder first rejects malformed input with std::invalid_argument, then
 * appends header fields, palette and pixels in file order through the little-endian or big-endian
 * helpers. XYZ and PNG share one zlib step, while BMP rows are stored plain or run-length coded. A
 * board is first widened to RGB and then takes the 24-bit PNG path. No state is kept between
 * calls, and the disk is touched only by the final write function.
 */
#include "tools/kit/ImageFiles.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <zlib.h>

#include "media/NimbraSheet.h"
#include "platform/Files.h"

namespace tools {

namespace {

void put16le(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32le(std::vector<uint8_t>& out, uint32_t v)
{
    put16le(out, v & 0xFFFF);
    put16le(out, v >> 16);
}

void put32be(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

std::vector<uint8_t> deflateAll(const std::vector<uint8_t>& raw)
{
    // compressBound gives the worst-case packed size, so compress2 cannot run out of room. The
    // call then overwrites size with the real length, which the resize below trims to.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("deflate failed");
    packed.resize(size);
    return packed;
}

// The encoders index and copy without further checks, so they depend on this running first.
// Negative sizes are ruled out before the casts to size_t, which would turn them into huge values.
// The palette limit of 768 bytes is 256 entries of three bytes, and a partial entry is refused.
void checkImage(const IndexedImage& image)
{
    if (image.width < 0 || image.height < 0 ||
        image.pixels.size() != size_t(image.width) * size_t(image.height) || image.palette.size() > 768 ||
        image.palette.size() % 3 != 0)
        throw std::invalid_argument("malformed indexed image");
}

void putChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size)
{
    put32be(out, uint32_t(size));
    // Taken after the length field is written, because a PNG CRC covers the four type bytes and
    // the data but not the length; hence size + 4 below.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    put32be(out, uint32_t(crc32(0, out.data() + start, uInt(size + 4))));
}

// Rows of `rowBytes` bytes each get filter byte 0.
std::vector<uint8_t> encodePng(int width, int height, int colourType, size_t rowBytes,
                               std::span<const uint8_t> rows, const std::vector<uint8_t>* palette)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    put32be(header, uint32_t(width));
    put32be(header, uint32_t(height));
    // Bit depth, colour type, then compression, filter and interlace methods, all zero.
    header.insert(header.end(), {8, uint8_t(colourType), 0, 0, 0});
    putChunk(out, "IHDR", header.data(), header.size());
    if (palette) {
        std::vector<uint8_t> plte = *palette;
        // PNG requires at least one PLTE entry, so an empty palette becomes a single black one.
        if (plte.empty()) plte.assign(3, 0);
        putChunk(out, "PLTE", plte.data(), plte.size());
    }
    std::vector<uint8_t> raw;
    // The extra byte per row is the filter type: a 5-pixel RGB row has 15 data bytes and takes 16
    // here.
    raw.reserve((rowBytes + 1) * size_t(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rows.begin() + ptrdiff_t(rowBytes) * y, rows.begin() + ptrdiff_t(rowBytes) * (y + 1));
    }
    const std::vector<uint8_t> packed = deflateAll(raw);
    constexpr size_t chunkLimit = 65536;
    // The chunks are slices of one zlib stream, not separate streams. 150000 packed bytes give
    // chunks of 65536, 65536 and 18928.
    for (size_t at = 0; at < packed.size(); at += chunkLimit)
        putChunk(out, "IDAT", packed.data() + at, std::min(chunkLimit, packed.size() - at));
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

// RLE8 codes for one row: runs of equal bytes as (count, value), stretches
// of three or more bytes without a repeat in absolute mode.
void rleRow(std::vector<uint8_t>& out, const uint8_t* row, int width)
{
    int i = 0;
    while (i < width) {
        // The count must fit in one byte, so 300 equal pixels become runs of 255 and 45.
        int run = 1;
        while (i + run < width && run < 255 && row[i + run] == row[i]) ++run;
        if (run >= 2) {
            out.push_back(uint8_t(run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        int literal = 1;
        // Stops just before a byte that starts a pair, leaving the pair for the run branch on the
        // next pass. The row 1 2 3 4 4 gives a literal of 3 and then a run: 0 3 1 2 3 0, 2 4.
        while (i + literal < width && literal < 255 &&
               !(i + literal + 1 < width && row[i + literal] == row[i + literal + 1]))
            ++literal;
        // After a zero byte, the values 0, 1 and 2 mean end of line, end of bitmap and delta, so
        // absolute mode cannot express fewer than three pixels. Shorter stretches are written as
        // runs of one.
        if (literal >= 3) {
            out.push_back(0);
            out.push_back(uint8_t(literal));
            out.insert(out.end(), row + i, row + i + literal);
            // Absolute data is padded to an even number of bytes; the pad is not included in the
            // count.
            if (literal & 1) out.push_back(0);
        } else {
            for (int k = 0; k < literal; ++k) {
                out.push_back(1);
                out.push_back(row[i + k]);
            }
        }
        i += literal;
    }
}

}  // namespace

// Flattens the palette structs to red, green, blue triples. Nothing is validated here; the
// encoders do that when they receive the image.
IndexedImage imageOfSheet(const TNimbraSheet& sheet)
{
    IndexedImage image;
    image.width = sheet.Width;
    image.height = sheet.Height;
    image.pixels = sheet.Pixels;
    for (const TNimbraPaletteEntry& e : sheet.Palette) image.palette.insert(image.palette.end(), {e.Red, e.Green, e.Blue});
    return image;
}

std::vector<uint8_t> encodeXyz(const IndexedImage& image)
{
    checkImage(image);
    if (image.width > 0xFFFF || image.height > 0xFFFF) throw std::invalid_argument("image too large for XYZ");
    // Padding the palette to 768 bytes keeps the pixels at a fixed offset in the unpacked data,
    // however few entries the image has.
    std::vector<uint8_t> raw(768, 0);
    std::copy(image.palette.begin(), image.palette.end(), raw.begin());
    raw.insert(raw.end(), image.pixels.begin(), image.pixels.end());
    std::vector<uint8_t> out = {'X', 'Y', 'Z', '1'};
    put16le(out, uint32_t(image.width));
    put16le(out, uint32_t(image.height));
    const std::vector<uint8_t> packed = deflateAll(raw);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

std::vector<uint8_t> encodePng8(const IndexedImage& image)
{
    checkImage(image);
    return encodePng(image.width, image.height, 3, size_t(image.width), image.pixels, &image.palette);
}

std::vector<uint8_t> encodePng24(int width, int height, std::span<const uint8_t> rgb)
{
    if (width < 0 || height < 0 || rgb.size() != size_t(width) * size_t(height) * 3)
        throw std::invalid_argument("malformed RGB image");
    return encodePng(width, height, 2, size_t(width) * 3, rgb, nullptr);
}

std::vector<uint8_t> encodeBoardPng(const TNimbraBoard& board)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(board.Width()) * size_t(board.Height()) * 3);
    for (int y = 0; y < board.Height(); ++y) {
        for (int x = 0; x < board.Width(); ++x) {
            const uint16_t p = board.Pixel(x, y);
            const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            // Copies the top bits of each channel into the freed low bits so the full range is
            // reached: red 31 gives 248 | 7 = 255, where a plain shift would stop at 248. Red 16
            // gives 128 | 4 = 132.
            rgb.insert(rgb.end(), {uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2)});
        }
    }
    return encodePng24(board.Width(), board.Height(), rgb);
}

void writeBoardPng(const TNimbraBoard& board, const std::string& path)
{
    writeImageFile(path, encodeBoardPng(board));
}

std::vector<uint8_t> encodeBmp8(const IndexedImage& image, const BmpOptions& options)
{
    checkImage(image);
    const int hs = options.headerSize;
    if (hs != 12 && hs != 40 && hs != 108 && hs != 124) throw std::invalid_argument("BMP header size");
    const bool core = hs == 12;
    // The 12-byte header has 16-bit dimensions, no compression field and no negative height to
    // signal top-down rows.
    if (core && (options.topDown || options.rle8 || image.width > 0xFFFF || image.height > 0xFFFF))
        throw std::invalid_argument("the core header has no such option");

    // Pixel data is built before the headers because they store its size, which is unknown in
    // advance with RLE8.
    std::vector<uint8_t> pixels;
    const int w = image.width, h = image.height;
    for (int k = 0; k < h; ++k) {
        const int y = options.topDown ? k : h - 1 - k;
        const uint8_t* row = image.pixels.data() + size_t(y) * size_t(w);
        if (options.rle8) {
            rleRow(pixels, row, w);
            // Ends a row with 0 0 and the last one with 0 1, end of bitmap. The test uses k, the
            // order of writing, so it holds for both row directions.
            pixels.insert(pixels.end(), {0, uint8_t(k == h - 1 ? 1 : 0)});
        } else {
            pixels.insert(pixels.end(), row, row + w);
            // Rows are padded to a multiple of four bytes: width 5 adds 3. The outer % 4 makes
            // width 8 add 0 rather than 4.
            pixels.resize(pixels.size() + size_t((4 - w % 4) % 4), 0);
        }
    }
    // With no rows the loop wrote no end marker, so it is added here.
    if (options.rle8 && h == 0) pixels.insert(pixels.end(), {0, 1});

    const uint32_t paletteSize = core ? 256 * 3 : 256 * 4;
    // Pixels start after the 14-byte file header, the info header and the palette: 14 + 40 + 1024
    // = 1078, or 14 + 12 + 768 = 794 for the core header.
    const uint32_t offset = 14 + uint32_t(hs) + paletteSize;
    std::vector<uint8_t> out = {'B', 'M'};
    put32le(out, offset + uint32_t(pixels.size()));
    put32le(out, 0);
    put32le(out, offset);
    put32le(out, uint32_t(hs));
    if (core) {
        put16le(out, uint32_t(w));
        put16le(out, uint32_t(h));
        put16le(out, 1);
        put16le(out, 8);
    } else {
        put32le(out, uint32_t(w));
        // A negative height tells readers that the rows run top down.
        put32le(out, uint32_t(options.topDown ? -h : h));
        put16le(out, 1);
        put16le(out, 8);
        put32le(out, options.rle8 ? 1 : 0);
        put32le(out, uint32_t(pixels.size()));
        put32le(out, 2835);  // 72 dpi
        put32le(out, 2835);
        put32le(out, 256);
        put32le(out, 0);
        // The fields that the 108 and 124 byte headers add beyond the first 40 bytes stay zero.
        out.resize(out.size() + size_t(hs - 40), 0);
    }
    for (int i = 0; i < 256; ++i) {
        uint8_t rgb[3] = {0, 0, 0};
        // Entries past the end of the image's palette stay black. BMP stores blue first, and all
        // but the core header add a fourth byte.
        if (size_t(i) * 3 + 2 < image.palette.size()) std::memcpy(rgb, &image.palette[size_t(i) * 3], 3);
        out.insert(out.end(), {rgb[2], rgb[1], rgb[0]});
        if (!core) out.push_back(0);
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

void writeImageFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    platform::writeFileAtomic(path, bytes);
}

}  // namespace tools
