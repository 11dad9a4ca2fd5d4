// The BMP reader behind the image loader, on files from the kit writer and
// from ImageMagick, and on damaged files.
#include <gtest/gtest.h>

#include "media/NimbraBmp.h"
#include "media/NimbraSheet.h"
#include "tests/media/ImageFixtures.h"
#include "tools/kit/ImageFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a w by h picture meant for both pixel encodings: the left third is a run of index 7, the
// rest changes from one pixel to the next. At width 33 the run is 11 pixels long; at width 1, w /
// 3 is 0 and there is no run.
tools::IndexedImage sampleImage(int w, int h)
{
    tools::IndexedImage image;
    image.width = w;
    image.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.pixels.push_back(uint8_t(x < w / 3 ? 7 : (x * 13 + y * 5) % 256));
    // Entry 3 becomes 252, 1, 3: three unequal values, so a reader that swapped red and blue would
    // fail the palette check in the layout test.
    for (int i = 0; i < 256; ++i) image.palette.insert(image.palette.end(), {uint8_t(255 - i), uint8_t(i / 2), uint8_t(i)});
    return image;
}

std::string outcome(const Bytes& file, TNimbraBitmap* out = nullptr)
{
    // The result is copied to `out` only after ReadBmpImage returns; when the read raises, `out`
    // keeps what it held.
    TNimbraBitmap bitmap;
    return fixtures::readOutcome([&] {
        ReadBmpImage(bitmap, file);
        if (out) *out = bitmap;
    });
}

// Stores v low byte first, as BMP fields are: 18 becomes 12 00 00 00 in hex. Nothing checks the
// range, so at + 3 must lie inside b.
void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
}

TEST(BmpReader, EveryHeaderLayoutAndRowOrder)
{
    struct Case {
        const char* name;
        tools::BmpOptions options;
    };
    const Case cases[] = {
        {"core header", {12, false, false}},
        {"info header", {40, false, false}},
        {"info header, top down", {40, true, false}},
        {"V4 header", {108, false, false}},
        {"V5 header, top down", {124, true, false}},
        {"RLE8", {40, false, true}},
        {"RLE8, V5", {124, false, true}},
        {"RLE8, top down", {40, true, true}},
    };
    // Uncompressed BMP rows are padded to a multiple of four bytes. These widths need 3, 3, 0 and
    // 3 bytes of padding, so both padded and unpadded rows are read.
    for (int w : {1, 5, 8, 33}) {
        const tools::IndexedImage image = sampleImage(w, 6);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(w));
            TNimbraBitmap bitmap;
            // Fatal on failure, because `bitmap` is filled only by a successful read and the
            // comparisons below would otherwise look at an empty one.
            ASSERT_EQ(outcome(tools::encodeBmp8(image, c.options), &bitmap), "loaded");
            EXPECT_EQ(bitmap.BitsPerPixel, 8);
            EXPECT_EQ(bitmap.Width, w);
            EXPECT_EQ(bitmap.Height, 6);
            // One comparison serves every layout: whichever row order the file uses, the reader
            // must deliver rows top down and without padding.
            EXPECT_EQ(bitmap.Pixels, image.pixels);
            EXPECT_EQ(bitmap.Palette[3], (TNimbraPaletteEntry{252, 1, 3, 0}));
        }
    }
}

TEST(BmpReader, HandWrittenRleCodes)
{
    // 4x3, bottom-up: delta, absolute run with padding, overlong run, end of bitmap.
    Bytes file = tools::encodeBmp8(sampleImage(4, 3), {40, false, true});
    // The start of the pixel data is stored at offset 10. Its low two bytes are enough while the
    // headers and palette stay below 64 KB.
    const size_t offset = file[10] | file[11] << 8;
    // Drops the encoder's own pixel data but keeps headers and palette, so the codes below take
    // its place.
    file.resize(offset);
    const Bytes codes = {
        3, 9,           // row 0 (bottom): 9 9 9
        0, 2, 1, 1,     // move right 1, up 1: x = 4, row 1
        0, 0,           // end of line: row 2 (top)... via row 1
        0, 3, 5, 6, 7, 0,  // row 2: absolute 5 6 7, padded
        9, 4,           // run of 9 fours: clipped to the one pixel left
        0, 1,           // end of bitmap
    };
    file.insert(file.end(), codes.begin(), codes.end());
    // Offset 34 is the info header's image size, which must now give the 18 bytes of codes instead
    // of the encoder's length.
    put32(file, 34, uint32_t(codes.size()));
    TNimbraBitmap bitmap;
    ASSERT_EQ(outcome(file, &bitmap), "loaded");
    // Rows top down: row 2, row 1 (skipped: zero), row 0.
    EXPECT_EQ(bitmap.Pixels, (Bytes{5, 6, 7, 4, 0, 0, 0, 0, 9, 9, 9, 0}));
}

TEST(BmpReader, RefusalsAndDamage)
{
    const Bytes good = tools::encodeBmp8(sampleImage(7, 5));
    const Bytes rle = tools::encodeBmp8(sampleImage(7, 5), {40, false, true});
    // Returns a patched copy, so each case differs from a good file only in the bytes named. The
    // patch must fit inside the file.
    auto with = [&](const Bytes& base, size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = base;
        size_t i = at;
        for (uint8_t v : bytes) b[i++] = v;
        return b;
    };
    struct Case {
        const char* name;
        Bytes file;
        const char* expected;
    };
    // The offsets are those of the BMP headers: 10 pixel data start, 14 header size, 18 width, 22
    // height, 28 bits per pixel, 30 compression. F9 FF FF FF is -7. The smallest height, 80000000
    // in hex, has no positive counterpart in 32 bits, so it cannot simply be negated.
    const Case cases[] = {
        {"24 bits", with(good, 28, {24, 0}), "Inavlid image format"},
        {"4 bits", with(good, 28, {4, 0}), "Inavlid image format"},
        {"1 bit", with(good, 28, {1, 0}), "Inavlid image format"},
        {"bit fields", with(good, 30, {3, 0, 0, 0}), "Inavlid image format"},
        {"RLE4", with(good, 30, {2, 0, 0, 0}), "Inavlid image format"},
        {"not BM", with(good, 0, {'B', 'A'}), "Invalid Bitmap Image."},
        {"header size 64", with(good, 14, {64, 0, 0, 0}), "Invalid Bitmap Image."},
        {"width 0", with(good, 18, {0, 0, 0, 0}), "Invalid Bitmap Image."},
        {"negative width", with(good, 18, {0xF9, 0xFF, 0xFF, 0xFF}), "Invalid Bitmap Image."},
        {"height 0", with(good, 22, {0, 0, 0, 0}), "Invalid Bitmap Image."},
        {"pixels inside the header", with(good, 10, {20, 0, 0, 0}), "Invalid Bitmap Image."},
        {"pixels beyond the file", with(good, 10, {0xFF, 0xFF, 0xFF, 0x7F}), "read error"},
        {"huge size", with(good, 18, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}), "read error"},
        {"huge RLE size", with(rle, 18, {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}), "out of memory"},
        {"smallest height", with(good, 22, {0, 0, 0, 0x80}), "read error"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.file), c.expected) << c.name;

    for (const Bytes* file : {&good, &rle}) {
        // Tries every length short of the whole file. Rows of 7 pixels take 8 bytes, so the last
        // byte of the uncompressed file is padding, and only that cut may still load.
        for (size_t n = 0; n < file->size(); ++n) {
            const std::string r = outcome(Bytes(file->begin(), file->begin() + ptrdiff_t(n)));
            // Only the padding after the last uncompressed row may be missing.
            if (file == &good && n == file->size() - 1 && r == "loaded") continue;
            EXPECT_TRUE(r == "read error" || r == "Invalid Bitmap Image.") << n << ": " << r;
        }
        for (size_t at = 0; at < file->size(); ++at) {
            Bytes b = *file;
            // The mask is not zero, so the byte really changes. A changed pixel or colour can
            // still load, which is why "loaded" is accepted here.
            b[at] ^= 0xA5;
            const std::string r = outcome(b);
            EXPECT_TRUE(r == "loaded" || r == "read error" || r == "Invalid Bitmap Image." ||
                        r == "Inavlid image format" || r == "out of memory")
                << at << ": " << r;
        }
    }
}

TEST(BmpReader, DecodesImageMagickFiles)
{
    if (!fixtures::haveConvert()) GTEST_SKIP() << fixtures::kNoConvert;
    testsupport::TempFolder dir;
    // Width 29 is not a multiple of four, so uncompressed rows carry padding. The 50 indices give
    // 50 different reds, 0 to 245, which fit a 256-entry palette without loss.
    constexpr int W = 29, H = 11;
    // Runs of one colour and noise of 50 colours.
    const Bytes rgb = fixtures::writePpm(dir / "in.ppm", W, H, 5, 41,
                                         [](int x, int y) { return x < 10 ? 3 : (x * 7 + y * 11) % 50; });
    struct Variant {
        const char* name;
        const char* args;
    };
    const Variant variants[] = {
        {"BMP3 RLE8", "-type Palette -compress RLE BMP3:"},
        {"BMP3 uncompressed", "-type Palette -compress None BMP3:"},
        {"BMP V5", "-type Palette BMP:"},
        {"BMP core header", "-type Palette BMP2:"},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const std::string out = dir / ("v" + std::to_string(&v - variants) + ".bmp");
        // Each args string ends in a format prefix such as "BMP3:", which has to touch the output
        // path; a space between them would break the command.
        ASSERT_TRUE(fixtures::runConvert(dir, dir / "in.ppm" + " " + v.args + out));
        TNimbraBitmap bitmap;
        // Goes through the loader by path, where the tests above hand bytes straight to
        // ReadBmpImage.
        LoadImageFile(bitmap, out);
        ASSERT_EQ(bitmap.Width, W);
        ASSERT_EQ(bitmap.Height, H);
        // Compares colours rather than indices, since the converter is free to order its palette
        // differently.
        fixtures::expectColours(bitmap, rgb);
    }
}

}  // namespace
