// Loading pictures into sheets: dispatch by signature, copying from a source
// point, and what a failed load leaves behind.
#include <gtest/gtest.h>

#include "media/NimbraSheet.h"
#include "tests/media/ImageFixtures.h"
#include "tools/kit/ImageFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Pixel values run from 1 to 200, so a cleared 0 or a fill of 250 can't be mistaken for picture
// data. Palette entry i is (i, seed, 255 - i), which lets a test work out the expected colour from
// the index alone.
tools::IndexedImage sampleImage(int w, int h, int seed)
{
    tools::IndexedImage image;
    image.width = w;
    image.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.pixels.push_back(uint8_t(1 + (x + y * w + seed) % 200));
    for (int i = 0; i < 256; ++i) image.palette.insert(image.palette.end(), {uint8_t(i), uint8_t(seed), uint8_t(255 - i)});
    return image;
}

// Builds the bitmap by hand instead of through a decoder, so the copying test does not depend on
// any file format. The packed three-byte palette is widened to four-field entries with the last
// field 0.
TNimbraBitmap bitmapOf(const tools::IndexedImage& image)
{
    TNimbraBitmap bitmap;
    bitmap.SetFormat(size_t(image.width), size_t(image.height), 8);
    bitmap.Pixels = image.pixels;
    for (int i = 0; i < 256; ++i)
        bitmap.Palette[i] = {image.palette[i * 3], image.palette[i * 3 + 1], image.palette[i * 3 + 2], 0};
    return bitmap;
}

TEST(SheetLoad, EachFormatBySignatureWhateverTheName)
{
    testsupport::TempFolder dir;
    const tools::IndexedImage image = sampleImage(11, 9, 3);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // PNG bytes carry a .bmp name and BMP bytes a .png name, so a loader that went by the
    // extension would pick the wrong decoder.
    const Case cases[] = {
        {"picture.png.bmp", tools::encodePng8(image)},
        {"picture.xyz", tools::encodeXyz(image)},
        {"picture.png", tools::encodeBmp8(image)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::writeBytes(dir / c.name, c.bytes);
        TNimbraSheet sheet;
        sheet.AutoSize = true;
        sheet.LoadFromFile(dir / c.name, true);
        EXPECT_EQ(sheet.Width, 11);
        EXPECT_EQ(sheet.Height, 9);
        // A row of 11 bytes is not a multiple of four, the row alignment of BMP, so equality here
        // also shows that no row padding ends up in Pixels.
        EXPECT_EQ(sheet.Pixels, image.pixels);
        EXPECT_EQ(sheet.Palette[40], (TNimbraPaletteEntry{40, 3, 215, 0}));
        // The colour table holds 5-6-5 values derived from the palette: (40, 3, 215) becomes 5 *
        // 2048 + 0 * 32 + 26 = 10266. Loading must refresh it together with the palette.
        EXPECT_EQ(sheet.ColorTable[40], (40 >> 3) * 2048 + (3 >> 2) * 32 + (215 >> 3));

        TNimbraSheet fromMemory;
        fromMemory.AutoSize = true;
        fromMemory.LoadFromResource(c.bytes, true);
        EXPECT_EQ(fromMemory.Pixels, image.pixels);
    }
    TNimbraSheet logo;
    logo.AutoSize = true;
    logo.LoadFromXyzResource(tools::encodeXyz(image), true);
    EXPECT_EQ(logo.Pixels, image.pixels);
    // This entry point does not dispatch by signature: PNG bytes that LoadFromResource accepts are
    // refused here.
    EXPECT_THROW(logo.LoadFromXyzResource(tools::encodePng8(image), true), EInvalidGraphic);
}

TEST(SheetLoad, CopiesFromTheSourcePointIntoAFixedSize)
{
    const tools::IndexedImage image = sampleImage(6, 5, 0);
    const TNimbraBitmap bitmap = bitmapOf(image);
    auto px = [&](int x, int y) { return image.pixels[size_t(y * 6 + x)]; };
    struct Case {
        const char* name;
        int sheetW, sheetH;
        TPoint point;
    };
    // The point is the picture position that lands on the sheet's top left pixel. With {3, 2} on a
    // 4 x 4 sheet, columns 0 to 2 and rows 0 to 2 are covered and the rest stays as it was. With
    // {-2, -1}, picture pixel (0, 0) lands on sheet pixel (2, 1).
    const Case cases[] = {
        {"same size", 6, 5, {0, 0}},
        {"larger sheet keeps the rest", 9, 8, {0, 0}},
        {"smaller sheet takes what fits", 3, 2, {0, 0}},
        {"from a point", 4, 4, {3, 2}},
        {"negative point copies nothing outside", 5, 5, {-2, -1}},
        {"point beyond the picture", 4, 4, {7, 0}},
        {"far negative", 4, 4, {-100, -100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNimbraSheet sheet;
        sheet.SetSize(c.sheetW, c.sheetH);
        // The picture's values are 1 to 30 here, so 250 marks a pixel the load did not touch.
        sheet.FillRect(sheet.GetBoundsRect(), 250);
        sheet.LoadFromBitmap(bitmap, c.point);
        for (int y = 0; y < c.sheetH; ++y) {
            for (int x = 0; x < c.sheetW; ++x) {
                const int sx = c.point.X + x, sy = c.point.Y + y;
                const uint8_t expected = sx >= 0 && sx < 6 && sy >= 0 && sy < 5 ? px(sx, sy) : 250;
                ASSERT_EQ(sheet.GetScanLine(y)[x], expected) << x << "," << y;
            }
        }
        // The palette is taken over even when the point lies outside the picture and no pixel is
        // copied.
        EXPECT_EQ(sheet.Palette[7], (TNimbraPaletteEntry{7, 0, 248, 0}));
    }
    // AutoSize takes the picture's size first.
    TNimbraSheet sized;
    sized.AutoSize = true;
    sized.SetSize(2, 2);
    // The sheet grows from 2 x 2 to 6 x 5, but the point still applies: pixel (0, 0) takes picture
    // pixel (1, 1), and (5, 4) would need (6, 5), which lies outside, so it holds the 0 of the
    // resized sheet.
    sized.LoadFromBitmap(bitmap, TPoint{1, 1});
    EXPECT_EQ(sized.Width, 6);
    EXPECT_EQ(sized.GetScanLine(0)[0], px(1, 1));
    EXPECT_EQ(sized.GetScanLine(4)[5], 0);
}

TEST(SheetLoad, FailuresLeaveTheSheetCleared)
{
    testsupport::TempFolder dir;
    const tools::IndexedImage image = sampleImage(4, 4, 9);
    Bytes png24 = tools::encodePng24(2, 2, Bytes(12, 99));
    fixtures::writeBytes(dir / "rgb.png", png24);
    fixtures::writeBytes(dir / "tiny.bmp", Bytes{'B', 'M', 0});
    Bytes cut = tools::encodePng8(image);
    // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the checksum and the last
    // data bytes of the chunk before it.
    cut.resize(cut.size() - 20);
    fixtures::writeBytes(dir / "cut.png", cut);
    struct Case {
        const char* name;
        std::string file;
        std::string expected;
    };
    const Case cases[] = {
        {"24-bit picture", dir / "rgb.png", "Inavlid image format"},
        {"shorter than a signature", dir / "tiny.bmp", "Stream read error"},
        {"truncated", dir / "cut.png", "Stream read error"},
        {"missing", dir / "nothing.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNimbraSheet sheet;
        sheet.SetSize(4, 4);
        // Pixels, palette and colour table all get non-zero content first, otherwise the checks
        // for a cleared sheet would pass without any clearing.
        sheet.FillRect(sheet.GetBoundsRect(), 5);
        sheet.SetPaletteEntry(5, 1, 2, 3);
        sheet.UpdateColorTable();
        try {
            sheet.LoadFromFile(c.file, true);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            // An empty expected text means that the exception is required but its message is left
            // open.
            if (!c.expected.empty()) {
                EXPECT_EQ(e.Message, c.expected);
            }
        }
        // Sixteen zeros: the contents are wiped but the 4 x 4 size is kept.
        EXPECT_EQ(sheet.Pixels, Bytes(16, 0));
        EXPECT_EQ(sheet.Palette[5], TNimbraPaletteEntry{});
        EXPECT_EQ(sheet.ColorTable[5], 0);

        // Without RaiseErrors: the same cleared sheet, no exception.
        sheet.FillRect(sheet.GetBoundsRect(), 5);
        EXPECT_NO_THROW(sheet.LoadFromFile(c.file, false));
        EXPECT_EQ(sheet.Pixels, Bytes(16, 0));
    }
    // An empty name only clears.
    TNimbraSheet sheet;
    sheet.SetSize(2, 1);
    sheet.Pixels = {3, 4};
    sheet.LoadFromFile("", true);
    EXPECT_EQ(sheet.Pixels, (Bytes{0, 0}));
    // Two bytes in memory are too few for a signature, and this surfaces as a read error, not as
    // an invalid graphic.
    EXPECT_THROW(sheet.LoadFromResource(Bytes{1, 2}, true), EReadError);
}

}  // namespace
