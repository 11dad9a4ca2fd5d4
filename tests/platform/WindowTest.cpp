#include "platform/Window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint16_t> testPicture()
{
    // A 320x240 picture: red top-left pixel, green bottom-right, a blue
    // column at x = 100.
    std::vector<uint16_t> px(320 * 240, 0);
    px[0] = 0xF800;
    px[239 * 320 + 319] = 0x07E0;
    for (int y = 0; y < 240; ++y) px[y * 320 + 100] = 0x001F;
    return px;
}

// A read-back colour with each channel rounded to 0 or 255 (renderers
// widen 5- and 6-bit channels in slightly different ways).
uint32_t roughly(uint32_t rgb)
{
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        uint32_t c = (rgb >> shift) & 255;
        EXPECT_TRUE(c < 8 || c > 247) << std::hex << rgb;
        if (c > 127) out |= 255u << shift;
    }
    return out;
}

TEST(WindowTest, WindowedPresentStretchesWithSharpPixels)
{
    platform::Window w;
    ASSERT_EQ(w.open("Test"), "");
    ASSERT_EQ(w.enterWindow(640, 480), "");
    EXPECT_FALSE(w.isFullScreen());
    EXPECT_EQ(w.canvasWidth(), 640);
    auto px = testPicture();
    w.present(px.data(), 640, 320, 240, platform::CanvasRect{0, 0, 640, 480});
    std::vector<uint32_t> out;
    int ow = 0, oh = 0;
    ASSERT_TRUE(w.readBack(out, ow, oh));
    ASSERT_EQ(ow, 640);
    ASSERT_EQ(oh, 480);
    auto at = [&](int x, int y) { return out[size_t(y) * ow + x] & 0xFFFFFF; };
    EXPECT_EQ(at(0, 0), 0xFF0000u);
    EXPECT_EQ(at(1, 1), 0xFF0000u);
    EXPECT_EQ(at(639, 479), 0x00FF00u);
    EXPECT_EQ(at(200, 10), 0x0000FFu);
    EXPECT_EQ(at(201, 300), 0x0000FFu);
    EXPECT_EQ(at(199, 10), 0u);
    EXPECT_EQ(at(202, 10), 0u);
}

TEST(WindowTest, TheCanvasIsScaledByTheLargestWholeNumberThatFitsAndCentred)
{
    struct Case {
        int outputW, outputH, canvasW, canvasH;
        platform::CanvasRect placed;
    } cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {1024, 768, 640, 480, {192, 144, 832, 624}},
        {1024, 768, 320, 240, {32, 24, 992, 744}},       // x3
        {1920, 1080, 320, 240, {320, 60, 1600, 1020}},   // x4
        {1920, 1080, 640, 480, {320, 60, 1600, 1020}},   // x2
        {1366, 768, 640, 480, {363, 144, 1003, 624}},    // odd margin: the extra pixel on the right
        {2560, 1440, 320, 240, {320, 0, 2240, 1440}},    // x6
        {1279, 959, 640, 480, {319, 239, 959, 719}},     // just below x2
        {500, 300, 320, 240, {90, 30, 410, 270}},
        {320, 240, 640, 480, {0, 0, 320, 240}},          // smaller than the canvas: shrunk, shape kept
        {300, 300, 320, 240, {0, 37, 300, 262}},
        {400, 200, 320, 240, {67, 0, 333, 200}},
        {0, 0, 640, 480, {}},
        {640, 480, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outputW << "x" << c.outputH << " canvas " << c.canvasW << "x" << c.canvasH);
        platform::CanvasRect r = platform::placeCanvas(c.canvasW, c.canvasH, c.outputW, c.outputH);
        EXPECT_EQ(r, c.placed) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // Rectangles of the canvas follow the scale; parts off the canvas too.
    platform::CanvasRect placed{320, 60, 1600, 1020};  // 320x240 at x4
    EXPECT_EQ(platform::canvasToOutput({0, 0, 320, 240}, placed, 320, 240), placed);
    EXPECT_EQ(platform::canvasToOutput({10, 20, 30, 50}, placed, 320, 240), (platform::CanvasRect{360, 140, 440, 260}));
    EXPECT_EQ(platform::canvasToOutput({-5, -1, 400, 241}, placed, 320, 240), (platform::CanvasRect{300, 56, 1920, 1024}));
    platform::CanvasRect shrunk{0, 0, 320, 240};  // 640x480 at one half
    EXPECT_EQ(platform::canvasToOutput({160, 120, 480, 360}, shrunk, 640, 480), (platform::CanvasRect{80, 60, 240, 180}));
    EXPECT_EQ(platform::canvasToOutput({-3, -3, 1, 1}, shrunk, 640, 480), (platform::CanvasRect{-2, -2, 0, 0}));
}

// The dummy driver's display is 1024x768.
TEST(WindowTest, FullScreenCoversTheDisplayWithTheCanvasAtAWholeScale)
{
    platform::Window w;
    ASSERT_EQ(w.open("Test"), "");
    auto px = testPicture();
    struct Case {
        int canvasW, canvasH;
        platform::CanvasRect dest;  // canvas coordinates
        int scale, left, top;       // where the picture lands in the output
    } cases[] = {
        {640, 480, {160, 120, 480, 360}, 1, 192 + 160, 144 + 120},
        {640, 480, {0, 0, 640, 480}, 2, 192, 144},
        {320, 240, {0, 0, 320, 240}, 3, 32, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.canvasW << "x" << c.canvasH);
        ASSERT_EQ(w.enterFullScreen(c.canvasW, c.canvasH), "");
        w.present(px.data(), 640, 320, 240, c.dest);
        std::vector<uint32_t> out;
        int ow = 0, oh = 0;
        ASSERT_TRUE(w.readBack(out, ow, oh));
        ASSERT_EQ(ow, 1024);
        ASSERT_EQ(oh, 768);
        auto at = [&](int x, int y) { return roughly(out[size_t(y) * ow + x]); };
        const int k = c.scale;
        // The red top-left pixel is k x k, black around; the blue column at
        // x = 100 is k wide; the green pixel ends the picture.
        EXPECT_EQ(at(c.left, c.top), 0xFF0000u);
        EXPECT_EQ(at(c.left + k - 1, c.top + k - 1), 0xFF0000u);
        EXPECT_EQ(at(c.left + k, c.top), 0u);
        EXPECT_EQ(at(c.left - 1, c.top), 0u);
        EXPECT_EQ(at(c.left, c.top - 1), 0u);
        EXPECT_EQ(at(c.left + 100 * k, c.top + 50), 0x0000FFu);
        EXPECT_EQ(at(c.left + 101 * k - 1, c.top + 50), 0x0000FFu);
        EXPECT_EQ(at(c.left + 101 * k, c.top + 50), 0u);
        EXPECT_EQ(at(c.left + 320 * k - 1, c.top + 240 * k - 1), 0x00FF00u);
        EXPECT_EQ(at(c.left + 320 * k - k, c.top + 240 * k - k), 0x00FF00u);
        if (c.left + 320 * k < ow) {
            EXPECT_EQ(at(c.left + 320 * k, c.top + 240 * k - 1), 0u);
        }
    }
    // A window again: the client area is the canvas, at 1:1.
    ASSERT_EQ(w.enterWindow(320, 240), "");
    w.present(px.data(), 640, 320, 240, platform::CanvasRect{0, 0, 320, 240});
    int ow = 0, oh = 0;
    ASSERT_TRUE(w.outputSize(ow, oh));
    EXPECT_EQ(ow, 320);
    EXPECT_EQ(oh, 240);
}

// The mouse in canvas coordinates, through the canvas's place and scale.
TEST(WindowTest, MousePointsGoThroughTheCanvassPlaceAndScale)
{
    struct Case {
        platform::PointSpaces spaces;
        int wx, wy;  // window point
        int cx, cy;  // canvas pixel
    } cases[] = {
        {{1024, 768, 1024, 768, 320, 240}, 32, 24, 0, 0},      // x3, at (32, 24)
        {{1024, 768, 1024, 768, 320, 240}, 34, 26, 0, 0},
        {{1024, 768, 1024, 768, 320, 240}, 35, 27, 1, 1},
        {{1024, 768, 1024, 768, 320, 240}, 991, 743, 319, 239},
        {{1024, 768, 1024, 768, 320, 240}, 10, 10, -8, -5},     // in the black margin
        {{1024, 768, 1024, 768, 640, 480}, 192 + 100, 144 + 7, 100, 7},
        {{640, 480, 640, 480, 640, 480}, 321, 17, 321, 17},
        {{640, 480, 1280, 960, 640, 480}, 100, 50, 100, 50},  // a high-density output: x2 in pixels
        {{640, 480, 1280, 960, 320, 240}, 100, 50, 50, 25},   // x4 in pixels, x2 in points
    };
    for (const Case& c : cases) {
        const platform::PointSpaces& sp = c.spaces;
        SCOPED_TRACE(testing::Message() << sp.windowW << "x" << sp.windowH << " output " << sp.outputW << " canvas "
                                        << sp.canvasW << ": " << c.wx << "," << c.wy);
        EXPECT_EQ(platform::windowPointToCanvas(c.wx, c.wy, sp), std::make_pair(c.cx, c.cy));
        // And back: a point inside that canvas pixel, which reads as it.
        auto [bx, by] = platform::canvasPointToWindow(c.cx, c.cy, sp);
        EXPECT_EQ(platform::windowPointToCanvas(bx, by, sp), std::make_pair(c.cx, c.cy));
    }
    EXPECT_EQ(platform::canvasPointToWindow(0, 0, {1024, 768, 1024, 768, 320, 240}), std::make_pair(33, 25));
    EXPECT_EQ(platform::canvasPointToWindow(100, 7, {1024, 768, 1024, 768, 640, 480}), std::make_pair(292, 151));
}

TEST(WindowTest, AnOverlayShowsAtItsOwnSizeOverThePictureClippedToTheCanvas)
{
    platform::Window w;
    ASSERT_EQ(w.open("Test"), "");
    ASSERT_EQ(w.enterWindow(640, 480), "");
    auto px = testPicture();
    // A 100x50 overlay, white with a red top-left pixel, reaching beyond
    // the right edge.
    std::vector<uint16_t> over(100 * 50, 0xFFFF);
    over[0] = 0xF800;
    w.setOverlay(over.data(), 100, 50, 580, 10);
    EXPECT_TRUE(w.hasOverlay());
    w.present(px.data(), 640, 320, 240, platform::CanvasRect{0, 0, 640, 480});
    std::vector<uint32_t> out;
    int ow = 0, oh = 0;
    ASSERT_TRUE(w.readBack(out, ow, oh));
    auto at = [&](int x, int y) { return roughly(out[size_t(y) * ow + x]); };
    EXPECT_EQ(at(580, 10), 0xFF0000u);  // not doubled
    EXPECT_EQ(at(581, 11), 0xFFFFFFu);
    EXPECT_EQ(at(639, 59), 0xFFFFFFu);
    EXPECT_EQ(at(579, 10), 0u);
    EXPECT_EQ(at(580, 60), 0u);
    EXPECT_EQ(at(0, 0), 0xFF0000u);  // the picture under it is still there
    // Gone once cleared: an unchanged picture is drawn again without it.
    uint64_t n = w.presentCount();
    w.clearOverlay();
    w.present(px.data(), 640, 320, 240, platform::CanvasRect{0, 0, 640, 480});
    EXPECT_EQ(w.presentCount(), n + 1);
    ASSERT_TRUE(w.readBack(out, ow, oh));
    EXPECT_EQ(at(581, 11), 0u);
}

TEST(WindowTest, CentredPictureOnABlackCanvas)
{
    platform::Window w;
    ASSERT_EQ(w.open("Test"), "");
    ASSERT_EQ(w.enterFullScreen(640, 480), "");
    EXPECT_TRUE(w.isFullScreen());
    EXPECT_EQ(w.canvasWidth(), 640);
    EXPECT_EQ(w.canvasHeight(), 480);
    auto px = testPicture();
    w.present(px.data(), 640, 320, 240, platform::CanvasRect{160, 120, 480, 360});
    // Back to a window: 320x240 at 1:1.
    ASSERT_EQ(w.enterWindow(320, 240), "");
    EXPECT_FALSE(w.isFullScreen());
    w.present(px.data(), 640, 320, 240, platform::CanvasRect{0, 0, 320, 240});
    std::vector<uint32_t> out;
    int ow = 0, oh = 0;
    ASSERT_TRUE(w.readBack(out, ow, oh));
    ASSERT_EQ(ow, 320);
    EXPECT_EQ(out[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(out[10 * 320 + 100] & 0xFFFFFF, 0x0000FFu);
}

TEST(WindowTest, RefusedFullScreenLeavesTheWindowAsItWas)
{
    platform::Window w;
    ASSERT_EQ(w.open("Test"), "");
    ASSERT_EQ(w.enterWindow(320, 240), "");
    platform::Window::refuseFullScreenCanvas(320, 240);
    EXPECT_NE(w.enterFullScreen(320, 240), "");
    EXPECT_FALSE(w.isFullScreen());
    EXPECT_EQ(w.canvasWidth(), 320);
    EXPECT_EQ(w.enterFullScreen(640, 480), "");
    platform::Window::refuseFullScreenCanvas(0, 0);
}

TEST(WindowTest, ClosedWindowIgnoresEverything)
{
    platform::Window w;
    EXPECT_FALSE(w.isOpen());
    EXPECT_NE(w.enterWindow(320, 240), "");
    w.present(nullptr, 0, 0, 0, {});
    w.setTitle("x");
    EXPECT_FALSE(w.cursorPosition().has_value());
    std::vector<uint32_t> out;
    int ow, oh;
    EXPECT_FALSE(w.readBack(out, ow, oh));
    ASSERT_EQ(w.open("Test"), "");
    EXPECT_TRUE(w.isOpen());
    w.close();
    EXPECT_FALSE(w.isOpen());
}

}  // namespace

namespace {

TEST(WindowTest, AnUnchangedPictureIsNotDrawnAgainUntilInvalidated)
{
    platform::Window w;
    ASSERT_EQ(w.open("Test"), "");
    ASSERT_EQ(w.enterWindow(320, 240), "");
    auto px = testPicture();
    platform::CanvasRect all{0, 0, 320, 240};
    w.present(px.data(), 640, 320, 240, all);
    uint64_t n = w.presentCount();
    w.present(px.data(), 640, 320, 240, all);
    EXPECT_EQ(w.presentCount(), n);
    for (int x = 0; x < 8; ++x) px[x] = 0xFFFF;  // a few pixels changed
    w.present(px.data(), 640, 320, 240, all);
    EXPECT_EQ(w.presentCount(), n + 1);
    w.present(px.data(), 640, 320, 240, platform::CanvasRect{2, 0, 322, 240});  // moved
    EXPECT_EQ(w.presentCount(), n + 2);
    w.invalidate();
    w.present(px.data(), 640, 320, 240, platform::CanvasRect{2, 0, 322, 240});
    EXPECT_EQ(w.presentCount(), n + 3);
    ASSERT_EQ(w.enterWindow(640, 480), "");  // a new mode draws again
    w.present(px.data(), 640, 320, 240, platform::CanvasRect{2, 0, 322, 240});
    EXPECT_EQ(w.presentCount(), n + 4);
    std::vector<uint32_t> out;
    int ow = 0, oh = 0;
    ASSERT_TRUE(w.readBack(out, ow, oh));
    EXPECT_EQ(out[1] & 0xFFFFFF, 0u);  // left of the picture: black
    EXPECT_NE(out[2] & 0xFFFFFF, 0u);  // the white run, two pixels in
    EXPECT_EQ(out[size_t(ow) * 300] & 0xFFFFFF, 0u);  // below the picture: black
}

}  // namespace
