// The executable's built-in resources: the logo is a 320x240 XYZ image whose
// stream inflates to exactly a palette and the pixels, the extra glyphs are a
// 156x48 8-bit bitmap laid out glyph by glyph from their text art, the icon
// has clear and opaque pixels, and unknown names are refused.
#include <gtest/gtest.h>

#include <zlib.h>

#include "platform/Resources.h"

namespace {

unsigned u16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
unsigned u32(const std::vector<uint8_t>& b, size_t at) { return u16(b, at) | (u16(b, at + 2) << 16); }

}  // namespace

TEST(ResourcesTest, LogoIsA320x240XyzImage)
{
    std::vector<uint8_t> logo = platform::loadResource("LOGO1");
    ASSERT_GT(logo.size(), 8u);
    EXPECT_EQ(std::string(logo.begin(), logo.begin() + 4), "XYZ1");
    EXPECT_EQ(u16(logo, 4), 320u);
    EXPECT_EQ(u16(logo, 6), 240u);
    std::vector<uint8_t> raw(768 + 320 * 240 + 16);
    uLongf size = uLongf(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &size, logo.data() + 8, uLong(logo.size() - 8)), Z_OK);
    EXPECT_EQ(size, 768u + 320u * 240u);
    // Not a blank picture: many different indices are used, and the same
    // bytes come back on a second call.
    std::vector<bool> used(256);
    for (size_t i = 768; i < size; ++i) used[raw[i]] = true;
    EXPECT_GT(std::count(used.begin(), used.end(), true), 40);
    EXPECT_EQ(platform::loadResource("LOGO1"), logo);
}

TEST(ResourcesTest, ExtraFontIsA156x48EightBitBitmapOfTheGlyphArt)
{
    std::vector<uint8_t> bmp = platform::loadResource("EXFONT");
    ASSERT_GT(bmp.size(), 54u + 1024u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(u32(bmp, 2), bmp.size());
    const unsigned offset = u32(bmp, 10);
    EXPECT_EQ(u32(bmp, 14), 40u);
    EXPECT_EQ(u32(bmp, 18), 156u);
    EXPECT_EQ(u32(bmp, 22), 48u);  // bottom-up
    EXPECT_EQ(u16(bmp, 28), 8u);
    EXPECT_EQ(u32(bmp, 30), 0u);
    ASSERT_EQ(bmp.size(), offset + 156u * 48u);
    // Palette: index 0 black, index 1 white.
    EXPECT_EQ(bmp[54] | bmp[55] | bmp[56], 0);
    EXPECT_EQ(bmp[58] & bmp[59] & bmp[60], 255);
    auto pixel = [&](int x, int y) { return bmp[offset + size_t(47 - y) * 156 + x]; };
    // Every glyph is drawn where its letter says and matches its text art.
    for (int g = 0; g < 52; ++g) {
        int gx = 12 * (g % 13), gy = 12 * (g / 13), set = 0;
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 12; ++c) {
                bool on = platform::extraGlyphRow(g, r)[c] == '#';
                ASSERT_EQ(pixel(gx + c, gy + r), on ? 1 : 0) << "glyph " << g << " row " << r;
                set += on;
            }
        EXPECT_GT(set, 10) << "glyph " << g;
    }
}

TEST(ResourcesTest, IconHasOpaqueAndClearPixels)
{
    const platform::IconImage& icon = platform::applicationIcon();
    ASSERT_EQ(icon.width, 32);
    ASSERT_EQ(icon.height, 32);
    ASSERT_EQ(icon.rgba.size(), 32u * 32u * 4u);
    int opaque = 0;
    for (size_t i = 3; i < icon.rgba.size(); i += 4) opaque += icon.rgba[i] == 255;
    EXPECT_GT(opaque, 200);
    EXPECT_LT(opaque, 32 * 32 - 100);
    EXPECT_EQ(icon.rgba[3], 0);  // corner clear
}

TEST(ResourcesTest, UnknownNamesAreRefused)
{
    EXPECT_THROW(platform::loadResource("LOGO2"), platform::EResNotFound);
    EXPECT_THROW(platform::loadResource(""), platform::EResNotFound);
    EXPECT_THROW(platform::loadResource("exfont"), platform::EResNotFound);
}
