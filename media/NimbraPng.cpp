#include "media/NimbraPng.h"

#include <cstring>
#include <utility>
#include <vector>
#include <zlib.h>

#include "platform/Files.h"

namespace {

[[noreturn]] void invalidPng() { throw EInvalidGraphic("Invalid PNG Image"); }
[[noreturn]] void unsupportedPng() { throw EInvalidGraphic("Unsupported PNG Image"); }

// One inflate stream, ended whatever way the reader leaves.
struct Inflater {
    z_stream z{};
    Inflater()
    {
        if (inflateInit(&z) != Z_OK) throw Exception("Zlib Error");
    }
    ~Inflater() { inflateEnd(&z); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    void feed(const uint8_t* data, uint32_t size)
    {
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = size;
    }
};

struct Chunk {
    uint32_t length = 0;
    char type[4] = {};
    bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

// Reads a chunk's length and type; its data and CRC must still be in the
// file, so no length can make the reader run past the end.
Chunk readChunkHeader(TNimbraByteReader& in)
{
    Chunk c;
    c.length = in.U32BE();
    in.Read(c.type, 4);
    if (in.Remaining() < 4 || c.length > in.Remaining() - 4) throw EReadError();
    return c;
}

uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    if (pb <= pc) return uint8_t(b);
    return uint8_t(c);
}

// Undoes the row's filter in place; row[0] is the filter type, `above` the
// previous decoded row (same layout). Unknown types leave the row as it is.
void unfilter(std::vector<uint8_t>& row, const std::vector<uint8_t>& above, size_t bpp)
{
    uint8_t* x = row.data() + 1;
    const uint8_t* b = above.data() + 1;
    const size_t n = row.size() - 1;
    switch (row[0]) {
    case 1:
        for (size_t i = bpp; i < n; ++i) x[i] = uint8_t(x[i] + x[i - bpp]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i) x[i] = uint8_t(x[i] + b[i]);
        break;
    case 3:
        for (size_t i = 0; i < n; ++i) {
            const int a = i >= bpp ? x[i - bpp] : 0;
            x[i] = uint8_t(x[i] + (a + b[i]) / 2);
        }
        break;
    case 4:
        for (size_t i = 0; i < n; ++i) {
            const int a = i >= bpp ? x[i - bpp] : 0;
            const int c = i >= bpp ? b[i - bpp] : 0;
            x[i] = uint8_t(x[i] + paeth(a, b[i], c));
        }
        break;
    default:
        break;
    }
}

class PngReader {
public:
    PngReader(TNimbraBitmap& bitmap, std::span<const uint8_t> data) : Bitmap(bitmap), In(data) {}

    void Run()
    {
        static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        if (In.Remaining() < 8 || std::memcmp(In.Take(8), signature, 8) != 0) invalidPng();
        for (;;) {
            const Chunk c = readChunkHeader(In);
            if (c.is("IHDR")) {
                Header(c);
            } else if (c.is("PLTE")) {
                Palette(c);
            } else if (c.is("IDAT")) {
                ImageData(c);
            } else if (c.is("IEND")) {
                if (c.length != 0) invalidPng();
                In.Skip(4);
                return;
            } else {
                In.Skip(c.length);
            }
            In.Skip(4);  // CRC, not checked
        }
    }

private:
    TNimbraBitmap& Bitmap;
    TNimbraByteReader In;
    Inflater Zip;
    bool HaveHeader = false;
    size_t BytesPerPixel = 1;
    size_t Rows = 0;
    size_t NextRow = 0;
    std::vector<uint8_t> Current, Previous;  // filter byte + row bytes
    uint8_t PaletteData[768] = {};

    void Header(const Chunk& c)
    {
        if (HaveHeader || c.length > 13) invalidPng();
        uint8_t h[13] = {};
        In.Read(h, c.length);
        const uint32_t width = uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
        const uint32_t height = uint32_t(h[4]) << 24 | uint32_t(h[5]) << 16 | uint32_t(h[6]) << 8 | h[7];
        const uint8_t depth = h[8], colourType = h[9], interlace = h[12];
        int bits = 0;
        if (colourType == 2 && depth == 8)
            bits = 24;
        else if (colourType == 3 && depth == 8)
            bits = 8;
        else
            unsupportedPng();
        if (interlace != 0) unsupportedPng();
        // The format has no empty images: a side of 0 is a damaged header.
        if (width == 0 || height == 0) invalidPng();
        Bitmap.SetFormat(width, height, bits);  // capped: EOutOfMemory beyond
        BytesPerPixel = size_t(bits / 8);
        Rows = height;
        Current.assign(size_t(width) * BytesPerPixel + 1, 0);
        Previous.assign(Current.size(), 0);
        HaveHeader = true;
    }

    void Palette(const Chunk& c)
    {
        if (c.length > 768) invalidPng();
        In.Read(PaletteData, c.length);
        for (int i = 0; i < 256; ++i)
            Bitmap.Palette[i] = TNimbraPaletteEntry{PaletteData[i * 3], PaletteData[i * 3 + 1],
                                                    PaletteData[i * 3 + 2], 0};
    }

    // Decodes rows from the next undecoded one on. A row is finished from
    // the following IDAT chunks if this one runs out in its middle; a row
    // that would start after the chunk's data is used up waits for the next
    // IDAT. The zlib results are not checked: a broken stream simply stops
    // yielding bytes, and the image then runs into a chunk that is not IDAT.
    void ImageData(const Chunk& c)
    {
        if (!HaveHeader) invalidPng();
        z_stream& z = Zip.z;
        Zip.feed(In.Take(c.length), c.length);
        while (NextRow < Rows) {
            z.next_out = Current.data();
            z.avail_out = uInt(Current.size());
            if (z.avail_in == 0) {
                // The stream may still hold output of input already taken.
                inflate(&z, Z_NO_FLUSH);
                if (z.avail_out == Current.size()) break;
            }
            while (z.avail_out > 0) {
                if (z.avail_in > 0) {
                    inflate(&z, Z_NO_FLUSH);
                    if (z.avail_out == 0) break;
                }
                In.Skip(4);  // CRC of the chunk that ran out
                const Chunk next = readChunkHeader(In);
                if (!next.is("IDAT")) invalidPng();
                Zip.feed(In.Take(next.length), next.length);
            }
            FinishRow();
        }
    }

    void FinishRow()
    {
        unfilter(Current, Previous, BytesPerPixel);
        uint8_t* out = Bitmap.ScanLine(int(NextRow));
        const size_t n = Current.size() - 1;
        std::memcpy(out, Current.data() + 1, n);
        if (BytesPerPixel == 3) {
            for (size_t i = 0; i + 2 < n; i += 3) std::swap(out[i], out[i + 2]);
        }
        std::swap(Current, Previous);
        ++NextRow;
    }
};

}  // namespace

void ReadPngImage(TNimbraBitmap& bitmap, std::span<const uint8_t> data)
{
    PngReader reader(bitmap, data);
    reader.Run();
}

void LoadPngFile(TNimbraBitmap& bitmap, const std::string& fileName)
{
    const std::vector<uint8_t> data = platform::readFile(fileName);
    ReadPngImage(bitmap, data);
}
