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
