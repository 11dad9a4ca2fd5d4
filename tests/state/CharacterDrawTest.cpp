// Drawing map characters: the sheet frame by index, facing and pattern at
// the screen position, lifted by a jump; a tile graphic; the copies on a
// small looping map; the party hidden in its vehicle; the flying airship
// lifted over its shadow.
#include <gtest/gtest.h>

#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "tests/state/WorldFixture.h"
#include "tests/support/BoardImage.h"
#include "tools/kit/ImageFiles.h"

namespace {

using namespace worldtest;

// Character sheet "Walk": frame (n, d, p) filled with index 1 + 12n + 3d + p
// (pattern 3 shows column 1); palette entry i is (i, 255 - i, 7).
std::string WalkSheet()
{
    tools::IndexedImage img;
    img.width = 288;
    img.height = 256;
    img.pixels.assign(size_t(288 * 256), 0);
    for (int n = 0; n < 8; ++n)
        for (int d = 0; d < 4; ++d)
            for (int p = 0; p < 3; ++p) {
                const int x0 = (n % 4) * 72 + p * 24, y0 = (n / 4) * 128 + d * 32;
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 24; ++x) img.pixels[size_t((y0 + y) * 288 + x0 + x)] = uint8_t(1 + 12 * n + 3 * d + p);
            }
    for (int i = 0; i < 256; ++i) img.palette.insert(img.palette.end(), {uint8_t(i), uint8_t(255 - i), 7});
    const std::vector<uint8_t> png = tools::encodePng8(img);
    return std::string(png.begin(), png.end());
}

uint16_t Rgb565(int r, int g, int b) { return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }
uint16_t FrameColour(int n, int d, int p)
{
    const int i = 1 + 12 * n + 3 * d + (p == 3 ? 1 : p);
    return Rgb565(i, 255 - i, 7);
}

class CharacterDraw : public World {
protected:
    TNimbraBoard board;
    void SetUp() override
    {
        World::SetUp();
        game.write("CharSet/Walk.png", WalkSheet());
        InstallMapGraphics(*loaded);
        board.SetSize(320, 240);
    }
    void Clear() { board.FillRect(TRect{0, 0, 320, 240}, 0); }
};

TEST_F(CharacterDraw, TheFrameOfIndexFacingAndPatternStandsOnItsTile)
{
    TQelEventPageItem& p = AddEvent(1, 5, 5);
    p.GraphicName = "Walk";
    p.GraphicIndex = 6;
    p.Facing = 1;
    Enter(0, 0);
    TQelgEventItem& e = Event(1);
    for (int pattern : {0, 1, 2, 3}) {
        e.Pattern = pattern;
        Clear();
        e.Draw(board);
        // Bottom centre at (88, 96): the frame spans 76..99 x 64..95.
        EXPECT_EQ(board.Pixel(88, 80), FrameColour(6, 1, pattern)) << pattern;
        EXPECT_EQ(board.Pixel(76, 64), FrameColour(6, 1, pattern));
        EXPECT_EQ(board.Pixel(99, 95), FrameColour(6, 1, pattern));
        EXPECT_EQ(board.Pixel(75, 80), 0);
        EXPECT_EQ(board.Pixel(88, 96), 0);
    }
    // Mid-jump it is drawn 16 pixels higher.
    e.Pattern = 1;
    ASSERT_TRUE(e.Jump(5, 5));
    e.MoveRemaining = 128;
    Clear();
    e.Draw(board);
    EXPECT_EQ(board.Pixel(88, 48), FrameColour(6, 1, 1));
    EXPECT_EQ(board.Pixel(88, 95 - 16 + 1), 0);
    // Not drawn when erased, nor without a page.
    e.Jumping = false;
    e.MoveRemaining = 0;
    e.Active = false;
    Clear();
    e.Draw(board);
    EXPECT_EQ(board.Pixel(88, 80), 0);
}

TEST_F(CharacterDraw, ASmallLoopingMapShowsCopiesAcrossTheSeam)
{
    NewMap(20, 15, 3);
    TQelEventPageItem& p = AddEvent(1, 0, 0);
    p.GraphicName = "Walk";
    Enter(10, 7);
    TQelgEventItem& e = Event(1);
    map->ScrollX = map->ScrollY = 0;
    // Just over the seam to the right: x -20..3 on the left edge, and the
    // copy one map width further shows at the right edge.
    e.Direction = 1;
    e.MoveRemaining = 256;
    Clear();
    e.Draw(board);
    EXPECT_EQ(board.Pixel(1, 8), FrameColour(0, 2, 1));
    EXPECT_EQ(board.Pixel(305, 8), FrameColour(0, 2, 1)) << "the copy on the other side";
    EXPECT_EQ(board.Pixel(150, 8), 0);
    // A wide looping map has no copies.
    NewMap(30, 15, 3);
    AddEvent(1, 0, 0).GraphicName = "Walk";
    Enter(10, 7);
    map->ScrollX = map->ScrollY = 0;
    Event(1).Direction = 1;
    Event(1).MoveRemaining = 256;
    Clear();
    Event(1).Draw(board);
    EXPECT_EQ(board.Pixel(1, 8), FrameColour(0, 2, 1));
    EXPECT_EQ(board.Pixel(305, 8), 0);
}

TEST_F(CharacterDraw, ThePartyInAVehicleIsNotDrawnAndTheFlyingAirshipIsLifted)
{
    QelSystem->AirshipGraphic = "Walk";
    QelSystem->AirshipIndex = 3;
    Enter(5, 5);
    party->ChangeGraphic("Walk", 1);
    Clear();
    party->Draw(board);
    EXPECT_EQ(board.Pixel(88, 80), FrameColour(1, 2, 1));
    party->InVehicle = true;
    Clear();
    party->Draw(board);
    EXPECT_EQ(board.Pixel(88, 80), 0);
    airship->RefreshGraphic();
    airship->MapId = 1;
    airship->X = 5;
    airship->Y = 5;
    airship->Facing = 3;
    airship->Airborne = true;
    airship->Ascent = 0;
    Clear();
    airship->Draw(board);
    // Flying 16 pixels above its tile: 76..99 x 48..79.
    EXPECT_EQ(board.Pixel(88, 50), FrameColour(3, 3, 1));
    EXPECT_EQ(board.Pixel(88, 90), 0);
    // Half way up (ascent 128): 8 pixels.
    airship->Ascent = 128;
    Clear();
    airship->Draw(board);
    EXPECT_EQ(board.Pixel(88, 87), FrameColour(3, 3, 1));
    EXPECT_EQ(board.Pixel(88, 89), 0);
    // Landing, the descent counter lifts it: 64 left is 4 pixels.
    airship->Ascent = 0;
    airship->Descent = 64;
    Clear();
    airship->Draw(board);
    EXPECT_EQ(board.Pixel(88, 91), FrameColour(3, 3, 1));
    EXPECT_EQ(board.Pixel(88, 93), 0);
}

}  // namespace
