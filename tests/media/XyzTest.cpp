// The XYZ reader and the kit's XYZ writer.
#include <gtest/gtest.h>

#include <zlib.h>

#include "media/NimbraSheet.h"
#include "media/NimbraXyz.h"
#include "tests/media/ImageFixtures.h"
#include "tools/kit/ImageFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The eight bytes before the compressed stream: the signature, then width and height with the low
// byte first, so 320 is stored as 0x40, 0x01.
Bytes header(uint16_t w, uint16_t h)
{
    return {'X', 'Y', 'Z', '1', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
}

Bytes deflateBytes(const Bytes& raw)
{
    // Starts as the worst-case size of the buffer; compress2 replaces it with the size really
    // used, and the buffer is then cut to that.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

// The payload is not checked against w and h, which lets tests build streams that are too short or
// too long for their header.
Bytes xyzFile(uint16_t w, uint16_t h, const Bytes& payload)
{
    Bytes file = header(w, h);
    const Bytes packed = deflateBytes(payload);
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}

tools::IndexedImage sampleImage(int w, int h)
{
    tools::IndexedImage image;
    image.width = w;
    image.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.pixels.push_back(uint8_t((x * x + y * 7) % 251));
    // The blue value wraps above index 200: entry 201 gets 255.
    for (int i = 0; i < 256; ++i) image.palette.insert(image.palette.end(), {uint8_t(i), uint8_t(i ^ 0x55), uint8_t(200 - i)});
    return image;
}

// Returns "loaded" when the reader accepts the file, otherwise a text for the failure, so success
// and refusal can be compared in the same way.
std::string errorOf(const Bytes& file)
{
    TNimbraBitmap bitmap;
    return fixtures::readOutcome([&] { ReadXyzImage(bitmap, file); });
}

TEST(XyzReader, ScreenSizedRoundTrip)
{
    const tools::IndexedImage image = sampleImage(320, 240);
    const Bytes file = tools::encodeXyz(image);
    // Encoding the same picture twice must give identical bytes.
    EXPECT_EQ(file, tools::encodeXyz(image));
    TNimbraBitmap bitmap;
    ReadXyzImage(bitmap, file);
    EXPECT_EQ(bitmap.BitsPerPixel, 8);
    EXPECT_EQ(bitmap.Width, 320);
    EXPECT_EQ(bitmap.Height, 240);
    EXPECT_EQ(bitmap.Pixels, image.pixels);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(bitmap.Palette[i], (TNimbraPaletteEntry{uint8_t(i), uint8_t(i ^ 0x55), uint8_t(200 - i), 0}));

    // Exactly 768 + 320 x 240 = 77,568 bytes are taken: one byte more in the
    // stream no longer fits the buffer.
    Bytes payload(768, 0);
    payload.insert(payload.end(), image.pixels.begin(), image.pixels.end());
    ASSERT_EQ(payload.size(), 77568u);
    EXPECT_EQ(errorOf(xyzFile(320, 240, payload)), "loaded");
    payload.push_back(1);
    EXPECT_EQ(errorOf(xyzFile(320, 240, payload)), "Zlib Error");
}

TEST(XyzReader, ShortStreamLeavesZeros)
{
    Bytes payload(768, 9);
    payload.insert(payload.end(), {1, 2, 3, 4, 5});
    const Bytes file = xyzFile(4, 3, payload);
    TNimbraBitmap bitmap;
    ReadXyzImage(bitmap, file);
    // Five of the twelve pixels are in the stream. A short stream is no error as long as it ends
    // properly; the rest stays 0.
    EXPECT_EQ(bitmap.Pixels, (Bytes{1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bitmap.Palette[255], (TNimbraPaletteEntry{9, 9, 9, 0}));

    // Shorter than the palette: the palette's tail is black.
    ReadXyzImage(bitmap, xyzFile(2, 2, Bytes(30, 4)));
    // Thirty bytes fill ten entries, 0 to 9. The bitmap is reused, so a black entry 10 also shows
    // that the 9s of the previous load are gone.
    EXPECT_EQ(bitmap.Palette[9], (TNimbraPaletteEntry{4, 4, 4, 0}));
    EXPECT_EQ(bitmap.Palette[10], (TNimbraPaletteEntry{0, 0, 0, 0}));
}

TEST(XyzReader, RefusalCases)
{
    const Bytes good = tools::encodeXyz(sampleImage(9, 7));
    struct Case {
        const char* name;
        Bytes file;
        const char* expected;
    };
    // The last four bytes of a zlib stream are its checksum, so dropping six also cuts into the
    // compressed data.
    Bytes truncated(good.begin(), good.end() - 6);
    Bytes corrupt = good;
    // Offset 12 lies past the 8-byte header and the 2-byte zlib header, within the compressed
    // data.
    corrupt[12] ^= 0xFF;
    Bytes wrongSignature = good;
    wrongSignature[3] = '2';
    // Fewer than eight bytes is a read error; once the header is complete, trouble in the stream
    // is a Zlib Error.
    const Case cases[] = {
        {"wrong signature", wrongSignature, "Invalid XYZ Image"},
        {"three bytes", Bytes{'X', 'Y', 'Z'}, "read error"},
        {"no height", Bytes{'X', 'Y', 'Z', '1', 9, 0, 7}, "read error"},
        {"no stream", header(9, 7), "Zlib Error"},
        {"truncated stream", truncated, "Zlib Error"},
        {"corrupt stream", corrupt, "Zlib Error"},
        {"not zlib at all", [] {
             Bytes b = header(2, 2);
             // 0xAB can't start a zlib stream, as its low four bits do not name the deflate
             // method.
             b.insert(b.end(), 50, 0xAB);
             return b;
         }(), "Zlib Error"},
        {"65535 x 65535", [] {
             // Needs 768 + 65535 * 65535 = 4,294,836,993 bytes. The stream behind it is just a
             // two-byte zlib header, so "out of memory" instead of "Zlib Error" shows that the
             // size is refused before inflating.
             Bytes b = header(0xFFFF, 0xFFFF);
             b.insert(b.end(), {0x78, 0x9C});
             return b;
         }(), "out of memory"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.file), c.expected) << c.name;

    // The whole file is left out, so "loaded" is not an accepted result for a cut one.
    for (size_t n = 0; n < good.size(); ++n) {
        const std::string r = errorOf(Bytes(good.begin(), good.begin() + ptrdiff_t(n)));
        EXPECT_TRUE(r == "read error" || r == "Zlib Error" || r == "Invalid XYZ Image") << n << ": " << r;
    }
    for (size_t at = 0; at < good.size(); ++at) {
        Bytes file = good;
        file[at] ^= 0x5A;
        // Here "loaded" is allowed: changing the width from 9 to 83, for example, merely makes the
        // stream short, and the missing pixels are zeros. A read error is not allowed, since the
        // length is unchanged.
        const std::string r = errorOf(file);
        EXPECT_TRUE(r == "loaded" || r == "Zlib Error" || r == "Invalid XYZ Image" || r == "out of memory")
            << at << ": " << r;
    }
}

TEST(XyzReader, EmptyPictureIsRefusedByTheLoader)
{
    testsupport::TempFolder dir;
    // A palette and no pixels is exactly what a width of 0 calls for, so the stream itself is
    // complete and the refusal is due to the size.
    fixtures::writeBytes(dir / "e.xyz", xyzFile(0, 5, Bytes(768, 0)));
    TNimbraBitmap bitmap;
    try {
        LoadImageFile(bitmap, dir / "e.xyz");
        ADD_FAILURE() << "empty picture accepted";
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Invalid Bitmap Image.");
    }
}

}  // namespace
