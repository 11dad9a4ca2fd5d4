// The PNG reader: small generated files, files written by ImageMagick, and
// damaged files that must fail cleanly.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <functional>

#include "media/NimbraPng.h"
#include "media/NimbraSheet.h"
#include "tests/media/ImageFixtures.h"
#include "tools/kit/ImageFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends v most significant byte first, the order PNG uses for its lengths, sizes and CRCs: 300
// is 0x012C and goes out as 0, 0, 1, 0x2C.
void put32be(Bytes& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// Builds one PNG chunk as length, type, data and CRC. The length counts the data alone, so a chunk
// is 12 bytes longer than its data. Exactly four characters of the type are copied.
Bytes chunk(const char* type, const Bytes& data, bool goodCrc = true)
{
    Bytes out;
    put32be(out, uint32_t(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uint32_t crc = uint32_t(crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4), data.data(), uInt(data.size())));
    put32be(out, goodCrc ? crc : ~crc);
    return out;
}

// Returns the 13 data bytes of a header, which the caller wraps with chunk(). Nothing is checked,
// so tests can ask for width 0 or a side of 0xFFFFFFFF.
Bytes ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour, uint8_t interlace = 0)
{
    Bytes d;
    put32be(d, w);
    put32be(d, h);
    d.insert(d.end(), {depth, colour, 0, 0, interlace});
    return d;
}

Bytes deflateBytes(const Bytes& raw, int level = Z_DEFAULT_COMPRESSION)
{
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), uLong(raw.size()), level), Z_OK);
    out.resize(size);
    return out;
}

const Bytes kSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The result is built in a vector of its own, so a caller may pass a file as the first part and
// assign the result back to it, as IndexedFile::build does.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The Paeth predictor picks the neighbour nearest to a + b - c, with ties going to a, then b, then
// c, an order the reader must share. For a = 10, b = 20, c = 12 the estimate is 18, the distances
// are 8, 2 and 6, and b wins.
uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Filters rows of `rowBytes` bytes with the given filter type per row (the
// encoder's side of the standard filters); type 5 and above store raw bytes.
Bytes filterRows(const Bytes& pixels, size_t rowBytes, size_t bpp, const std::vector<int>& types)
{
    Bytes out;
    const size_t rows = pixels.size() / rowBytes;
    for (size_t y = 0; y < rows; ++y) {
        // Both pointers go into the unfiltered pixels. The prediction has to come from original
        // values, since those are what the decoder has rebuilt when it reaches the same byte.
        const uint8_t* x = &pixels[y * rowBytes];
        const uint8_t* up = y > 0 ? &pixels[(y - 1) * rowBytes] : nullptr;
        const int type = types[y % types.size()];
        out.push_back(uint8_t(type));
        for (size_t i = 0; i < rowBytes; ++i) {
            // Neighbours outside the picture count as 0. a lies bpp bytes back, so in RGB rows a
            // red byte is predicted from the red byte of the pixel before it.
            const int a = i >= bpp ? x[i - bpp] : 0, b = up ? up[i] : 0, c = up && i >= bpp ? up[i - bpp] : 0;
            int pred = 0;
            switch (type) {
            case 1: pred = a; break;
            case 2: pred = b; break;
            case 3: pred = (a + b) / 2; break;
            case 4: pred = paeth(a, b, c); break;
            default: break;
            }
            // The difference wraps modulo 256: 3 predicted as 5 is stored as 254, and adding 5
            // back gives 259, which is 3 again as a byte.
            out.push_back(uint8_t(x[i] - pred));
        }
    }
    return out;
}

// Makes repeatable pixels from a seed: a ramp that holds each value for three bytes and then rises
// by 5, with pseudo-random bytes dropped in where s >> 16 is divisible by 7. The ramp wraps, so at
// byte 156 it stands at 260, stored as 4.
Bytes patternPixels(size_t count, int seed)
{
    Bytes p(count);
    uint32_t s = uint32_t(seed) * 2654435761u + 1;
    for (size_t i = 0; i < count; ++i) {
        s = s * 1103515245u + 12345u;
        p[i] = uint8_t((s >> 16) % 7 == 0 ? (s >> 8) : (i / 3) * 5);
    }
    return p;
}

Bytes paletteBytes(int entries)
{
    Bytes p;
    for (int i = 0; i < entries; ++i) p.insert(p.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i)});
    return p;
}

// Passes only when the reader throws E with exactly this text. Handlers are tried in order, so the
// general one must come second or it would catch an E derived from std::exception.
template <class E>
void expectThrowText(const Bytes& file, const char* text)
{
    TNimbraBitmap bitmap;
    try {
        ReadPngImage(bitmap, file);
        ADD_FAILURE() << "no exception, expected " << text;
    } catch (const E& e) {
        EXPECT_STREQ(e.what(), text);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong exception: " << e.what() << ", expected " << text;
    }
}

// A 12x5 indexed PNG whose rows use every filter type, in chunks of `split` bytes.
struct IndexedFile {
    static constexpr int W = 12, H = 5;
    // Has to be declared before stream, whose initialiser reads it; members are initialised in
    // declaration order.
    Bytes pixels = patternPixels(W * H, 1);
    Bytes stream = deflateBytes(filterRows(pixels, W, 1, {0, 1, 2, 3, 4}));
    // The default split is larger than the stream and gives a single IDAT. split must not be 0, or
    // the loop would never advance. extraEndChunk adds an empty IDAT once the stream is complete.
    Bytes build(size_t split = 1 << 20, bool extraEndChunk = false) const
    {
        Bytes file = concat({kSignature, chunk("IHDR", ihdr(W, H, 8, 3)), chunk("PLTE", paletteBytes(200))});
        for (size_t at = 0; at < stream.size(); at += split) {
            const size_t n = std::min(split, stream.size() - at);
            const Bytes part(stream.begin() + ptrdiff_t(at), stream.begin() + ptrdiff_t(at + n));
            file = concat({file, chunk("IDAT", part)});
        }
        if (extraEndChunk) file = concat({file, chunk("IDAT", {})});
        return concat({file, chunk("IEND", {})});
    }
};

TEST(PngReader, IndexedRowsWithEveryFilterAcrossChunkSplits)
{
    const IndexedFile f;
    // With a split of 1 each byte of the stream sits in its own IDAT, so both the zlib header and
    // the compressed rows are broken across chunks. The reader has to carry its inflate state and
    // a part-filled row from one chunk to the next.
    for (size_t split : {size_t(1) << 20, size_t(1), size_t(2), size_t(7), size_t(13), size_t(40)}) {
        SCOPED_TRACE(split);
        TNimbraBitmap bitmap;
        ReadPngImage(bitmap, f.build(split, split == 7));
        ASSERT_EQ(bitmap.BitsPerPixel, 8);
        ASSERT_EQ(bitmap.Width, IndexedFile::W);
        ASSERT_EQ(bitmap.Height, IndexedFile::H);
        EXPECT_EQ(bitmap.Pixels, f.pixels);
        EXPECT_EQ(bitmap.Palette[199], (TNimbraPaletteEntry{199, uint8_t(199 * 3), 56, 0}));
        EXPECT_EQ(bitmap.Palette[200], TNimbraPaletteEntry{});  // beyond PLTE: black
    }
}

TEST(PngReader, RgbRowsBecomeBlueGreenRed)
{
    constexpr int W = 7, H = 6;
    const Bytes rgb = patternPixels(W * H * 3, 2);
    // Row 0 uses filter 4 with no row above it; b and c are then 0 and the predictor reduces to a,
    // the byte to the left.
    const Bytes file = concat({kSignature, chunk("IHDR", ihdr(W, H, 8, 2)),
                               chunk("IDAT", deflateBytes(filterRows(rgb, W * 3, 3, {4, 3, 2, 1, 0, 4}))),
                               chunk("IEND", {})});
    TNimbraBitmap bitmap;
    ReadPngImage(bitmap, file);
    ASSERT_EQ(bitmap.BitsPerPixel, 24);
    for (int i = 0; i < W * H; ++i) {
        ASSERT_EQ(bitmap.Pixels[i * 3 + 0], rgb[i * 3 + 2]) << i;
        ASSERT_EQ(bitmap.Pixels[i * 3 + 1], rgb[i * 3 + 1]) << i;
        ASSERT_EQ(bitmap.Pixels[i * 3 + 2], rgb[i * 3 + 0]) << i;
    }
    // The sheet takes only 8-bit pictures.
    TNimbraSheet sheet;
    try {
        sheet.LoadFromBitmap(bitmap, TPoint{});
        ADD_FAILURE() << "a 24-bit picture was accepted";
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Inavlid image format");
    }
}

TEST(PngReader, IgnoresCrcsAncillaryChunksAndTrailingData)
{
    const IndexedFile f;
    const Bytes tail = deflateBytes(filterRows(f.pixels, 12, 1, {0}));
    // Bad CRCs everywhere, tRNS and unknown chunks, the stream's end in an IDAT of its own.
    Bytes file = concat({kSignature, chunk("IHDR", ihdr(12, 5, 8, 3), false), chunk("gAMA", {0, 0, 0xB1, 0x8F}),
                         chunk("PLTE", paletteBytes(256), false), chunk("tRNS", {0, 0, 0}), chunk("zzZz", Bytes(9, 7))});
    // The last 4 bytes of a zlib stream are its checksum, so the first IDAT already holds every
    // pixel and the second brings only the trailer. The reader must accept a chunk that adds no
    // pixels.
    file = concat({file, chunk("IDAT", Bytes(tail.begin(), tail.end() - 4), false),
                   chunk("IDAT", Bytes(tail.end() - 4, tail.end())), chunk("tEXt", {'a', 0, 'b'}),
                   chunk("IEND", {}, false)});
    TNimbraBitmap bitmap;
    ReadPngImage(bitmap, file);
    EXPECT_EQ(bitmap.Pixels, f.pixels);
    EXPECT_EQ(bitmap.Palette[255], (TNimbraPaletteEntry{255, uint8_t(255 * 3), 0, 0}));
}

TEST(PngReader, UnknownFilterTypeLeavesTheRowAsStored)
{
    const Bytes pixels = patternPixels(6 * 3, 3);
    // Row 1 claims filter type 7: its stored bytes are taken as they are.
    Bytes raw = filterRows(pixels, 6, 1, {0, 7, 2});
    // Row 2 uses filter 2 and is rebuilt from row 1, so a wrong row 1 would spoil it as well.
    // There is no PLTE here: the picture is expected to load without one.
    const Bytes file = concat({kSignature, chunk("IHDR", ihdr(6, 3, 8, 3)), chunk("IDAT", deflateBytes(raw)),
                               chunk("IEND", {})});
    TNimbraBitmap bitmap;
    ReadPngImage(bitmap, file);
    EXPECT_EQ(bitmap.Pixels, pixels);
}

TEST(PngReader, EarlyEndAtARowBoundaryLeavesRowsUnwritten)
{
    // Rows 0 and 1 flushed in the first IDAT, then IEND: rows 2.. stay zero.
    const Bytes pixels = patternPixels(4 * 4, 4);
    const Bytes raw = filterRows(pixels, 4, 1, {0});
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 6), Z_OK);
    Bytes out(256);
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = 10;  // two rows of 1 + 4 bytes
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    // A sync flush writes out everything for the 10 bytes fed so far and ends on a byte boundary,
    // without marking the end of the stream. Z_FINISH would close the stream, which is a different
    // case.
    ASSERT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    const Bytes file = concat({kSignature, chunk("IHDR", ihdr(4, 4, 8, 3)), chunk("IDAT", out), chunk("IEND", {})});
    TNimbraBitmap bitmap;
    ReadPngImage(bitmap, file);
    EXPECT_EQ(Bytes(bitmap.Pixels.begin(), bitmap.Pixels.begin() + 8), Bytes(pixels.begin(), pixels.begin() + 8));
    EXPECT_EQ(Bytes(bitmap.Pixels.begin() + 8, bitmap.Pixels.end()), Bytes(8, 0));
}

TEST(PngReader, RefusalCases)
{
    const IndexedFile f;
    const Bytes idat = chunk("IDAT", f.stream);
    const Bytes plte = chunk("PLTE", paletteBytes(16));
    const Bytes end = chunk("IEND", {});
    struct Case {
        const char* name;
        Bytes file;
        const char* text;
    };
    // Two cases below need this cut to fall inside a row. If a change to the pixels or the
    // compression moved it to a row boundary, the first of them would become an early end that
    // loads.
    const Bytes half(f.stream.begin(), f.stream.begin() + ptrdiff_t(f.stream.size() / 2));
    Bytes ihdr14 = ihdr(12, 5, 8, 3);
    ihdr14.push_back(0);
    // These headers ask for a form the reader doesn't take. The short header also has width and
    // height 0, yet counts as unsupported, while a supported form with width 0 is invalid, so the
    // format has to be judged before the size.
    const Case unsupported[] = {
        {"interlaced", concat({kSignature, chunk("IHDR", ihdr(12, 5, 8, 3, 1)), plte, idat, end}), "Unsupported PNG Image"},
        {"4-bit indices", concat({kSignature, chunk("IHDR", ihdr(12, 5, 4, 3)), plte, idat, end}), "Unsupported PNG Image"},
        {"grey", concat({kSignature, chunk("IHDR", ihdr(12, 5, 8, 0)), idat, end}), "Unsupported PNG Image"},
        {"16-bit RGB", concat({kSignature, chunk("IHDR", ihdr(12, 5, 16, 2)), idat, end}), "Unsupported PNG Image"},
        {"RGBA", concat({kSignature, chunk("IHDR", ihdr(12, 5, 8, 6)), idat, end}), "Unsupported PNG Image"},
        {"short header reads as depth 0", concat({kSignature, chunk("IHDR", Bytes(8, 0)), idat, end}), "Unsupported PNG Image"},
    };
    // Several files here leave out PLTE, since a missing palette isn't an error and the refusal
    // has to come from the damage each case names.
    const Case invalid[] = {
        {"signature", concat({Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0B}, chunk("IHDR", ihdr(12, 5, 8, 3))}),
         "Invalid PNG Image"},
        {"header of 14 bytes", concat({kSignature, chunk("IHDR", ihdr14), idat, end}), "Invalid PNG Image"},
        {"second header", concat({kSignature, chunk("IHDR", ihdr(12, 5, 8, 3)), chunk("IHDR", ihdr(12, 5, 8, 3)), idat, end}),
         "Invalid PNG Image"},
        {"image data before the header", concat({kSignature, idat, chunk("IHDR", ihdr(12, 5, 8, 3)), end}),
         "Invalid PNG Image"},
        {"palette of 257 entries", concat({kSignature, chunk("IHDR", ihdr(12, 5, 8, 3)), chunk("PLTE", paletteBytes(257)), idat, end}),
         "Invalid PNG Image"},
        {"IEND with data", concat({kSignature, chunk("IHDR", ihdr(12, 5, 8, 3)), idat, chunk("IEND", {1})}),
         "Invalid PNG Image"},
        {"IEND inside a row", concat({kSignature, chunk("IHDR", ihdr(12, 5, 8, 3)), chunk("IDAT", half), end}),
         "Invalid PNG Image"},
        {"other chunk inside a row", concat({kSignature, chunk("IHDR", ihdr(12, 5, 8, 3)), chunk("IDAT", half),
                                             chunk("tEXt", {'x'}), chunk("IDAT", Bytes(f.stream.begin() + ptrdiff_t(half.size()), f.stream.end())), end}),
         "Invalid PNG Image"},
        // Rows of a filter byte and no pixels.
        {"width 0", concat({kSignature, chunk("IHDR", ihdr(0, 5, 8, 3)), plte, chunk("IDAT", deflateBytes(Bytes(5, 0))), end}),
         "Invalid PNG Image"},
        {"width 0, RGB", concat({kSignature, chunk("IHDR", ihdr(0, 5, 8, 2)), chunk("IDAT", deflateBytes(Bytes(5, 1))), end}),
         "Invalid PNG Image"},
        {"height 0", concat({kSignature, chunk("IHDR", ihdr(12, 0, 8, 3)), plte, end}), "Invalid PNG Image"},
        {"garbage stream", concat({kSignature, chunk("IHDR", ihdr(12, 5, 8, 3)), chunk("IDAT", Bytes(40, 0xFF)), end}),
         "Invalid PNG Image"},
    };
    for (const Case& c : unsupported) {
        SCOPED_TRACE(c.name);
        expectThrowText<EInvalidGraphic>(c.file, c.text);
    }
    for (const Case& c : invalid) {
        SCOPED_TRACE(c.name);
        expectThrowText<EInvalidGraphic>(c.file, c.text);
    }
}

TEST(PngReader, HugeSizesAreOutOfMemoryBeforeAllocating)
{
    // The first two sides are the largest signed and unsigned 32-bit values. 100000 squared at 3
    // bytes a pixel is 30,000,000,000, which would wrap to 4,230,196,224 in 32 bits, so the size
    // check must not be done on a wrapped product.
    for (uint32_t side : {0x7FFFFFFFu, 0xFFFFFFFFu, 100000u}) {
        const Bytes file = concat({kSignature, chunk("IHDR", ihdr(side, side, 8, 2)), chunk("IEND", {})});
        TNimbraBitmap bitmap;
        EXPECT_THROW(ReadPngImage(bitmap, file), EOutOfMemory) << side;
    }
}

// Every way of damaging a good file must end in one of the reader's errors
// (or, for flipped bytes, possibly a picture), never in a crash or a hang.
TEST(PngReader, DamagedFilesFailCleanly)
{
    const Bytes good = IndexedFile{}.build(9);
    auto outcome = [](const Bytes& file) -> std::string {
        TNimbraBitmap bitmap;
        try {
            ReadPngImage(bitmap, file);
            return "loaded";
        } catch (const EReadError&) {
            return "read error";
        } catch (const EInvalidGraphic& e) {
            return e.what();
        } catch (const EOutOfMemory&) {
            return "out of memory";
        } catch (const std::exception& e) {
            return std::string("other: ") + e.what();
        }
    };
    // Tries every proper prefix, from the empty file to one that lacks only the last byte. Even
    // that byte must be there, although CRC values aren't checked.
    for (size_t n = 0; n < good.size(); ++n) {
        const std::string r = outcome(Bytes(good.begin(), good.begin() + ptrdiff_t(n)));
        EXPECT_TRUE(r == "read error" || r == "Invalid PNG Image") << "cut at " << n << ": " << r;
    }
    // Chunk lengths replaced by impossible values, chunk by chunk.
    for (size_t at = 8; at + 8 <= good.size();) {
        const uint32_t len = uint32_t(good[at]) << 24 | good[at + 1] << 16 | good[at + 2] << 8 | good[at + 3];
        // The file's own size is too long for any chunk, as each starts at least 8 bytes in.
        for (uint32_t bad : {0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u, uint32_t(good.size())}) {
            Bytes file = good;
            for (int k = 0; k < 4; ++k) file[at + k] = uint8_t(bad >> (24 - 8 * k));
            const std::string r = outcome(file);
            EXPECT_TRUE(r == "read error" || r == "Invalid PNG Image") << "length at " << at << ": " << r;
        }
        // Steps by the undamaged length plus 12 bytes for length, type and CRC: from the header at
        // 8 with 13 data bytes to 33.
        at += 12 + len;
    }
    // Single flipped bytes anywhere.
    for (size_t at = 0; at < good.size(); ++at) {
        // Flips the lowest bit, the highest bit and then all 8 bits. A flip in a CRC leaves the
        // picture loadable, which is why "loaded" is an accepted outcome.
        for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
            Bytes file = good;
            file[at] ^= mask;
            const std::string r = outcome(file);
            EXPECT_TRUE(r == "loaded" || r == "read error" || r == "Invalid PNG Image" ||
                        r == "Unsupported PNG Image" || r == "out of memory")
                << "flip at " << at << ": " << r;
        }
    }
}

TEST(PngReader, LoadsFilesFromTheKitWriter)
{
    tools::IndexedImage image;
    image.width = 300;
    image.height = 260;  // more than 64 KiB of image data: several IDAT chunks
    image.pixels = patternPixels(size_t(300) * 260, 5);
    image.palette = paletteBytes(256);
    const Bytes file = tools::encodePng8(image);
    EXPECT_EQ(file, tools::encodePng8(image));  // deterministic
    TNimbraBitmap bitmap;
    ReadPngImage(bitmap, file);
    EXPECT_EQ(bitmap.Pixels, image.pixels);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(bitmap.Palette[i], (TNimbraPaletteEntry{image.palette[i * 3], image.palette[i * 3 + 1],
                                                          image.palette[i * 3 + 2], 0}));
}

// ImageMagick writes a picture of 40 colours as an indexed PNG and as RGB;
// both must decode to the same colours as the PPM it started from.
TEST(PngReader, DecodesImageMagickFiles)
{
    if (!fixtures::haveConvert()) GTEST_SKIP() << fixtures::kNoConvert;
    testsupport::TempFolder dir;
    constexpr int W = 37, H = 23;
    const Bytes rgb = fixtures::writePpm(dir / "in.ppm", W, H, 6, 37,
                                         [](int x, int y) { return (x * 5 + y * 3) % 40; });
    // The PNG8: and PNG24: prefixes force the kind of file, since ImageMagick would otherwise
    // choose one from the picture's colours.
    ASSERT_TRUE(fixtures::runConvert(dir, dir / "in.ppm" + " -type Palette PNG8:" + dir / "p8.png"));
    ASSERT_TRUE(fixtures::runConvert(dir, dir / "in.ppm" + " PNG24:" + dir / "p24.png"));
    ASSERT_TRUE(fixtures::runConvert(dir, dir / "in.ppm" + " -interlace PNG PNG24:" + dir / "i24.png"));

    TNimbraBitmap indexed;
    LoadPngFile(indexed, dir / "p8.png");
    ASSERT_EQ(indexed.Width, W);
    ASSERT_EQ(indexed.Height, H);
    // ImageMagick picks the order of the palette, so the check compares colours and not indices.
    fixtures::expectColours(indexed, rgb);
    // Through the sheet loader as well.
    TNimbraSheet sheet;
    // Set before loading, because a new sheet is 0 by 0 and has to take its size from the picture.
    sheet.AutoSize = true;
    sheet.LoadFromFile(dir / "p8.png", true);
    EXPECT_EQ(sheet.Width, W);
    EXPECT_EQ(sheet.Pixels, indexed.Pixels);

    TNimbraBitmap direct;
    LoadPngFile(direct, dir / "p24.png");
    ASSERT_EQ(direct.BitsPerPixel, 24);
    for (int i = 0; i < W * H; ++i) {
        ASSERT_EQ(direct.Pixels[i * 3 + 2], rgb[i * 3]) << i;
        ASSERT_EQ(direct.Pixels[i * 3 + 1], rgb[i * 3 + 1]) << i;
        ASSERT_EQ(direct.Pixels[i * 3], rgb[i * 3 + 2]) << i;
    }
    // This file is 8-bit RGB like p24.png, so interlacing is the only reason to refuse it.
    TNimbraBitmap interlaced;
    try {
        LoadPngFile(interlaced, dir / "i24.png");
        ADD_FAILURE() << "interlaced file accepted";
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Unsupported PNG Image");
    }
}

}  // namespace
