// The fifty pictures: showing, the glide of a move, the rotation that
// finishes its turn, the waver that dies down, the map scroll, the two
// halves of a picture with a transparent colour, the screen's flash and
// shake on a drawn picture, and the saved list with its damaged forms.
#include "state/QGD_Picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "database/QD_Resource.h"
#include "state/QGD_Screen.h"
#include "tests/state/ScreenBlend.h"
#include "tests/support/BoardImage.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualTime.h"
#include "tools/kit/ImageFiles.h"

namespace {

using screentest::Blended;
using screentest::kGround;

// A cleared board compares equal to this value, so the tests read it as "nothing drawn here". The
// test images use red and white for that reason: a black picture pixel would count as not drawn.
constexpr uint16_t kBlack = 0;

// A w x h picture: index 0 on the left column (the transparent colour),
// index 1 (white) elsewhere.
tools::IndexedImage PictureImage(int w, int h)
{
    tools::IndexedImage image;
    image.width = w;
    image.height = h;
    // All pixels start as index 1 and the loop then sets the first pixel of each row back to 0.
    // For 8 x 5 those are the offsets 0, 8, 16, 24 and 32.
    image.pixels.assign(size_t(w * h), 1);
    for (int y = 0; y < h; ++y) image.pixels[size_t(y * w)] = 0;
    // Two RGB triples: index 0 is red, index 1 white. Red keeps the left column visible when the
    // picture is shown without a transparent colour, so both cases can be told apart on the board.
    image.palette = {255, 0, 0, 255, 255, 255};
    return image;
}



// Built from an iterator pair, so zero bytes inside the PNG data are kept; building from a C
// string would stop at the first one.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The rows of the board that hold a pixel other than black.
std::vector<int> LitRows(const TNimbraBoard& board)
{
    std::vector<int> rows;
    for (int y = 0; y < board.Height(); ++y)
        for (int x = 0; x < board.Width(); ++x)
            if (board.Pixel(x, y) != kBlack) {
                rows.push_back(y);
                // Leaves the inner loop only, so a row is listed once however many lit pixels it
                // has, and the rows come out in ascending order.
                break;
            }
    return rows;
}

// Walks one saved record as a run of id, length and data, and collects the ids in stored order. It
// fits a single picture's bytes, not the whole list, whose bytes begin with a count.
std::vector<int> IdsOf(const std::vector<uint8_t>& bytes)
{
    std::vector<int> ids;
    TReadStream s(bytes);
    for (;;) {
        const int id = int(ReadVarUInt(s));
        if (id == 0) break;
        // ReadLength runs first, as the argument, and moves the stream past the length itself;
        // Skip then passes over exactly the data. The ids are therefore found without knowing what
        // any chunk holds.
        s.Skip(ReadLength(s));
        ids.push_back(id);
    }
    return ids;
}

// Each test gets a fresh folder with two images, an empty 320 x 240 board and its own picture
// list. Members are built in this order and destroyed in reverse, so the clock and the folder
// outlive the board and the pictures.
class PictureTest : public ::testing::Test {
protected:
    testsupport::VirtualClockScope clock;
    testsupport::TempFolder game;
    TNimbraBoard board;
    TQelgPicture pictures;

    void SetUp() override
    {
        testsupport::seedRandom(99);
        // Must be set before the first Show: a name such as "Box" is looked up as Picture/Box.png
        // below this global folder.
        GameFolder = game.path();
        game.write("Picture/Box.png", Bytes(tools::encodePng8(PictureImage(8, 5))));
        game.write("Picture/Wide.png", Bytes(tools::encodePng8(PictureImage(40, 20))));
        board.SetSize(320, 240);
    }
    void TearDown() override
    {
        // The folder path is global and outlives the test. It is cleared here, before the
        // temporary folder member is destroyed, so that no later test looks into a deleted folder.
        GameFolder.clear();
    }
    // Shows a picture loose from the map, at 100 % zoom, with both transparencies 0 and all four
    // tone values at 100, so that a test names only what it varies. The id must lie in 1..50,
    // because PictureById returns null outside that range and the result is dereferenced.
    TQelgPictureItem& Show(int id, const std::string& name, double x, double y, bool transparentColor = false,
                           int effect = 0, double power = 0)
    {
        TQelgPictureItem& p = *pictures.PictureById(id);
        p.Show(name, x, y, false, 100, 0, 0, transparentColor, 100, 100, 100, 100, effect, power);
        return p;
    }
};

TEST_F(PictureTest, TheListAlwaysHoldsFiftyPictures)
{
    EXPECT_EQ(pictures.Count(), 50);
    EXPECT_EQ(pictures.PictureById(1)->Id, 1);
    EXPECT_EQ(pictures.PictureById(50)->Id, 50);
    EXPECT_EQ(pictures.PictureById(0), nullptr);
    EXPECT_EQ(pictures.PictureById(51), nullptr);
    // Emptying the list must not shrink it. Code that fetches pictures by number relies on 1..50
    // being present at any time.
    pictures.Clear();
    pictures.Reset();
    EXPECT_EQ(pictures.Count(), 50);
}

TEST_F(PictureTest, ShowTakesItsArgumentsAndLoadsBothSheets)
{
    TQelgPictureItem& p = *pictures.PictureById(3);
    p.Show("Box", 50.4, 60, true, 150.6, 20, 30, false, 90, 80, 70, 60, 0, 5);
    EXPECT_EQ(p.Power, 0) << "no effect, no power";
    // The zoom is rounded to a whole number, 150.6 to 151, while the position keeps its fraction,
    // 50.4. Start and target are both set to that position, so a freshly shown picture has nothing
    // to glide to.
    EXPECT_EQ(p.TargetZoom, 151);
    EXPECT_EQ(p.TargetRed, 90);
    EXPECT_DOUBLE_EQ(p.StartX, 50.4);
    EXPECT_DOUBLE_EQ(p.TargetX, 50.4);
    EXPECT_EQ(p.TopSheet.Width, 8);
    EXPECT_EQ(p.BottomSheet.Height, 5);
    EXPECT_TRUE(p.IsShown());
    // The same power 5 is kept once an effect is given, and it becomes the target as well, so it
    // does not drift on later updates.
    p.Show("Box", 0, 0, false, 100, 0, 0, false, 100, 100, 100, 100, 1, 5);
    EXPECT_EQ(p.Power, 5);
    EXPECT_EQ(p.TargetPower, 5);
    p.Erase();
    EXPECT_FALSE(p.IsShown());
    EXPECT_TRUE(p.Name.empty());

    // A name that matches no file raises the open error and shows nothing.
    Show(4, "Box", 10, 10);
    EXPECT_THROW(pictures.PictureById(4)->Show("Nowhere", 0, 0, false, 100, 0, 0, false, 100, 100, 100, 100, 0, 0),
                 EFOpenError);
    // Picture 4 was showing Box before the failed call. The failure must take the old image down
    // too, not leave it standing under the new request.
    EXPECT_FALSE(pictures.PictureById(4)->IsShown());
}

TEST_F(PictureTest, AMoveGlidesEvenlyAndZeroFramesJump)
{
    TQelgPictureItem& p = Show(1, "Box", 0, 0);
    // Thirty frames from (0, 0) to (30, -60) make steps of 1 and -2 per update. Zoom, transparency
    // and tone glide over the same frames, for example zoom from 100 to 200 and red from 100 to 0.
    p.Move(30, -60, 200, 50, 10, 0, 0, 0, 0, 0, 0, 30);
    for (int i = 1; i <= 30; ++i) {
        p.Update();
        EXPECT_NEAR(p.X, i, 1e-9) << "update " << i;
        EXPECT_NEAR(p.Y, -2 * i, 1e-9);
    }
    EXPECT_DOUBLE_EQ(p.Zoom, 200);
    EXPECT_DOUBLE_EQ(p.TopTransparency, 50);
    EXPECT_DOUBLE_EQ(p.Red, 0);
    // One update more than the move has frames: the picture must stay on its target instead of
    // taking a 31st step.
    p.Update();
    EXPECT_DOUBLE_EQ(p.X, 30);

    // A move of zero frames must not divide by its frame count. Move itself leaves X at 30; the
    // jump to the new values happens in the next Update.
    p.Move(-5, 7, 100, 0, 0, 100, 100, 100, 100, 0, 0, 0);
    EXPECT_DOUBLE_EQ(p.X, 30);
    p.Update();
    EXPECT_DOUBLE_EQ(p.X, -5);
    EXPECT_DOUBLE_EQ(p.Y, 7);
    EXPECT_DOUBLE_EQ(p.Zoom, 100);
}

TEST_F(PictureTest, AStoppedRotationFinishesItsTurnAtAngleZero)
{
    TQelgPictureItem& p = Show(1, "Box", 100, 100, false, 1, 16);
    for (int i = 0; i < 5; ++i) p.Update();
    EXPECT_DOUBLE_EQ(p.Angle, 80);
    // The effect field drops to 0 at once, yet the angle goes on turning. A rotation that is
    // finishing is thus recognised by its angle, not by its effect.
    p.Move(100, 100, 100, 0, 0, 100, 100, 100, 100, 0, 0, 60);
    EXPECT_EQ(p.Effect, 0);
    // 256 div 16 = 16: it keeps turning at 16 per frame while more than 16
    // frames are left, then stops when its angle completes a turn.
    double previous = p.Angle;
    // Stays -1 until the angle first reads 0. Before that each update must add 16; after it the
    // angle must not move again.
    int stoppedAt = -1;
    for (int update = 1; update <= 60; ++update) {
        p.Update();
        if (stoppedAt < 0 && p.Angle == 0) stoppedAt = update;
        if (stoppedAt < 0) {
            // A full turn is held as 256 and wrapped only by the following step. From 80 the angle
            // reaches 256 at update 11, and fmod turns that into 0 so that 16 is expected at
            // update 12.
            EXPECT_DOUBLE_EQ(p.Angle, std::fmod(previous, 256.0) + 16) << update;
            previous = p.Angle;
        } else {
            EXPECT_EQ(p.Angle, 0) << "stays stopped, update " << update;
        }
    }
    ASSERT_GT(stoppedAt, 0);
    EXPECT_GE(stoppedAt, 60 - 16) << "not before the frames left are at most 16";
    EXPECT_EQ(p.Power, 16) << "the power does not glide without an effect";
}

TEST_F(PictureTest, AWaverMovedWithoutEffectDiesDown)
{
    TQelgPictureItem& p = Show(1, "Box", 100, 100, false, 2, 8);
    // Four frames take the power from 8 to 0 in steps of 2. Unlike a rotation, the waver keeps its
    // effect number 2, even after the power has reached 0.
    p.Move(100, 100, 100, 0, 0, 100, 100, 100, 100, 0, 0, 4);
    EXPECT_EQ(p.Effect, 2);
    for (double expected : {6.0, 4.0, 2.0, 0.0}) {
        p.Update();
        EXPECT_DOUBLE_EQ(p.Power, expected);
    }
    EXPECT_EQ(p.Effect, 2);
    // Four updates of 8 each, starting from 0.
    EXPECT_EQ(p.WaverPhase, 32);
    // Another effect takes over at once.
    p.Move(100, 100, 100, 0, 0, 100, 100, 100, 100, 1, 9, 10);
    // The new effect and its power 9 apply inside Move, although the move has 10 frames: there is
    // no glide from one effect's power to another's.
    EXPECT_EQ(p.Effect, 1);
    EXPECT_EQ(p.Power, 9);
    // The waver phase wraps as a word instead of overflowing.
    p.Effect = 2;
    p.WaverPhase = 0x7FFFFFFC;
    p.Update();
    // The low byte of the start value is 252, and 252 + 8 = 260 leaves 4. Comparing the low byte
    // is enough, since the drawing takes the phase as a byte.
    EXPECT_EQ(p.WaverPhase & 255, 4);
}

TEST_F(PictureTest, AMapFixedPictureMovesWithTheMapScroll)
{
    TQelgPictureItem& fixed = *pictures.PictureById(1);
    fixed.Show("Box", 100, 100, true, 100, 0, 0, false, 100, 100, 100, 100, 0, 0);
    TQelgPictureItem& loose = Show(2, "Box", 100, 100);
    // Sixteen scroll units are one pixel, so 16 down lifts the picture from 100 to 99. Position,
    // start and target shift together; if the target stayed behind, the next update would pull the
    // picture back.
    pictures.ScrollDown(16);
    EXPECT_DOUBLE_EQ(fixed.Y, 99);
    EXPECT_DOUBLE_EQ(fixed.StartY, 99);
    EXPECT_DOUBLE_EQ(fixed.TargetY, 99);
    pictures.ScrollRight(8);
    EXPECT_DOUBLE_EQ(fixed.X, 99.5);
    pictures.ScrollUp(32);
    pictures.ScrollLeft(8);
    // 32 units up add 2 pixels to 99, and 8 units left give back the half pixel taken by the
    // scroll to the right.
    EXPECT_DOUBLE_EQ(fixed.Y, 101);
    EXPECT_DOUBLE_EQ(fixed.X, 100);
    EXPECT_DOUBLE_EQ(loose.X, 100);
    EXPECT_DOUBLE_EQ(loose.Y, 100);
    // A map-fixed move keeps the rest of a running glide.
    fixed.Move(150, 150, 100, 0, 0, 100, 100, 100, 100, 0, 0, 10);
    EXPECT_DOUBLE_EQ(fixed.StartX, 100);
    EXPECT_DOUBLE_EQ(fixed.TargetX, 150);
    pictures.ScrollLeft(160);
    // 160 units are 10 pixels, added to the target of the move in progress: 150 becomes 160, so
    // the glide ends at the same spot of the map.
    EXPECT_DOUBLE_EQ(fixed.TargetX, 160);
}

TEST_F(PictureTest, TheTwoHalvesTakeTheirOwnTransparency)
{
    struct Case {
        bool transparentColor;
        double top, bottom;
        std::vector<int> rows;  // rows of the 5-row picture that are drawn
    };
    // Box has 5 rows and is split at 5 div 2 = 2: rows 0 and 1 follow the top transparency, rows 2
    // to 4 the bottom one. Without a transparent colour the bottom value has no influence.
    const std::vector<Case> cases = {
        {true, 0, 100, {0, 1}},
        {true, 100, 0, {2, 3, 4}},
        {true, 0, 0, {0, 1, 2, 3, 4}},
        {false, 0, 100, {0, 1, 2, 3, 4}},  // one sheet, the top transparency
        {false, 100, 0, {}},
    };
    for (const Case& c : cases) {
        TQelgPictureItem& p = *pictures.PictureById(5);
        p.Show("Box", 100, 100, false, 100, c.top, c.bottom, c.transparentColor, 100, 100, 100, 100, 0, 0);
        board.Clear();
        p.Draw(board);
        std::vector<int> rows = LitRows(board);
        const int first = rows.empty() ? 0 : rows.front();
        std::vector<int> expected;
        // The guard is needed because front() on an empty vector is undefined; the full comparison
        // below still covers the case where nothing is drawn.
        if (!rows.empty() && !c.rows.empty()) {
            // The picture's top row lands at y - height div 2.
            EXPECT_EQ(first, 100 - 2 + c.rows.front()) << c.transparentColor << " " << c.top << "/" << c.bottom;
        }
        // Turns board rows into picture rows: the top row lies at 100 - 2 = 98, so board row 100
        // becomes picture row 2.
        for (int& r : rows) r -= 98;
        EXPECT_EQ(rows, c.rows) << c.transparentColor << " " << c.top << "/" << c.bottom;
        // Column 0 is index 0: drawn red without the transparent colour.
        if (!c.transparentColor && !c.rows.empty()) {
            // Box is 8 wide and centred on 100, so its column 0 lands at x = 100 - 4 = 96.
            EXPECT_NE(board.Pixel(96, 98), kBlack);
        }
        if (c.transparentColor) {
            EXPECT_EQ(board.Pixel(96, 98), kBlack);
        }
    }
    // Half transparency is a mix, not the full colour.
    TQelgPictureItem& p = *pictures.PictureById(5);
    p.Show("Box", 100, 100, false, 100, 50, 0, false, 100, 100, 100, 100, 0, 0);
    board.Clear();
    p.Draw(board);
    EXPECT_NE(board.Pixel(100, 100), kBlack);
    EXPECT_NE(board.Pixel(100, 100), 0xFFFF);
}

// A transparency t draws at opacity Round(255 - t x 255 / 100), halves to
// even: 10 % gives 229.5 -> 230, 30 % 178.5 -> 178, 50 % 127.5 -> 128.
TEST_F(PictureTest, OpacityIsTheTransparencyRoundedHalfToEven)
{
    struct Case {
        double transparency;
        int opacity;
    };
    for (Case c : {Case{10, 230}, Case{30, 178}, Case{50, 128}, Case{70, 76}, Case{90, 26}, Case{33, 171},
                   Case{0, 255}, Case{100, 0}, Case{0.1, 255}}) {
        SCOPED_TRACE(c.transparency);
        TQelgPictureItem& p = *pictures.PictureById(4);
        p.Show("Wide", 100, 100, false, 100, c.transparency, 0, false, 100, 100, 100, 100, 0, 0);
        // The ground is not black, so the blended pixel depends on both the picture and what lies
        // under it. It is repainted for each case, because drawing over the previous result would
        // blend twice.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) board.SetPixel(x, y, kGround);
        p.Draw(board);
        EXPECT_EQ(p.TopSheet.Opacity, c.opacity);
        EXPECT_EQ(board.Pixel(100, 100), Blended(kGround, 0xFFFF, c.opacity));
    }
    // With a transparent colour the bottom half takes its own.
    TQelgPictureItem& p = *pictures.PictureById(4);
    // The board is not repainted here: only the opacities set by Draw are read, 178 for the top
    // and 230 for the bottom.
    p.Show("Wide", 100, 100, false, 100, 30, 10, true, 100, 100, 100, 100, 0, 0);
    p.Draw(board);
    EXPECT_EQ(p.TopSheet.Opacity, 178);
    EXPECT_EQ(p.BottomSheet.Opacity, 230);
}

// A wavering picture is drawn with the waver's amplitude Round(power x 4)
// (11.5 -> 12), period 32 and its phase, about its centre, zoomed.
TEST_F(PictureTest, TheWaverDrawsWithItsAmplitudePhaseAndZoom)
{
    struct Case {
        double power;
        int amplitude;
        int phase;
        double zoom;
    };
    for (Case c : {Case{2.875, 12, 40, 150}, Case{2.625, 10, 0, 100}, Case{1.6, 6, 200, 80}}) {
        SCOPED_TRACE(c.power);
        TQelgPictureItem& p = *pictures.PictureById(6);
        p.Show("Wide", 120, 90, false, c.zoom, 0, 0, false, 100, 100, 100, 100, 2, c.power);
        // Set after Show, so the drawing uses this phase whatever Show leaves in the field.
        p.WaverPhase = c.phase;
        board.Clear();
        p.Draw(board);
        TNimbraBoard want;
        want.SetSize(320, 240);
        TNimbraSheet& sheet = p.TopSheet;
        // 20 and 10 are half of the 40 x 20 sheet, the point placed at (120, 90). The power 2.625
        // x 4 = 10.5 rounds to the even 10, and 1.6 x 4 = 6.4 to 6.
        want.DrawSheetWave(120, 90, sheet, sheet.GetBoundsRect(), 20, 10, c.amplitude, 32, uint8_t(c.phase),
                           c.zoom / 100);
        EXPECT_EQ(testsupport::frameHash(board), testsupport::frameHash(want));
        // The waver moves rows sideways: not the picture drawn plainly.
        TNimbraBoard plain;
        plain.SetSize(320, 240);
        // Guards against a wave routine that does nothing: both boards above would then match each
        // other and still be wrong.
        plain.DrawSheetZoomed(120, 90, sheet, sheet.GetBoundsRect(), 20, 10, c.zoom / 100);
        EXPECT_NE(testsupport::frameHash(board), testsupport::frameHash(plain));
    }
}

// Without an effect a picture whose angle is a whole turn is drawn zoomed;
// a finishing rotation (effect 0, angle not 0) and a rotation are drawn
// turned by Round(angle) mod 256 about the centre; all at the shaken place.
TEST_F(PictureTest, TurnedPicturesAreDrawnRotatedByTheirRoundedAngle)
{
    TQelgScreen screen;
    TQelgScreen* const previous = QelgScreen;
    // Drawing reads the shake from this global. It points to a local object, so the old pointer
    // must be put back before the test ends.
    QelgScreen = &screen;
    struct Case {
        int effect;
        double angle;
        int turned;  // -1: drawn zoomed, not turned
        double zoom;
    };
    // 320.5 rounds to the even 320, and 320 mod 256 = 64; 31.5 rounds to 32. The last case shows
    // that a running rotation goes through the rotated drawing even at angle 0.
    for (Case c : {Case{0, 0, -1, 100}, Case{0, 256, -1, 150}, Case{0, 64.4, 64, 100}, Case{1, 320.5, 64, 120},
                   Case{1, 31.5, 32, 100}, Case{1, 0, 0, 100}}) {
        SCOPED_TRACE(testing::Message() << c.effect << "/" << c.angle);
        screen.ShakeOffsetX = 4;
        screen.ShakeOffsetY = -3;
        TQelgPictureItem& p = *pictures.PictureById(8);
        p.Show("Wide", 150, 110, false, c.zoom, 0, 0, false, 100, 100, 100, 100, c.effect, 2);
        p.Angle = c.angle;
        board.Clear();
        p.Draw(board);
        TNimbraBoard want;
        want.SetSize(320, 240);
        TNimbraSheet& sheet = p.TopSheet;
        // The shake offsets 4 and -3 move the centre from (150, 110) to (154, 107).
        if (c.turned < 0)
            want.DrawSheetZoomed(154, 107, sheet, sheet.GetBoundsRect(), 20, 10, c.zoom / 100);
        else
            want.DrawSheetRotated(154, 107, sheet, sheet.GetBoundsRect(), 20, 10, uint8_t(c.turned), c.zoom / 100);
        EXPECT_EQ(testsupport::frameHash(board), testsupport::frameHash(want));
    }
    QelgScreen = previous;
}

TEST_F(PictureTest, HigherNumbersDrawOverLowerAndTheScreenShakesAndFlashesThem)
{
    TQelgPictureItem& low = Show(1, "Wide", 100, 100);
    low.Red = 0;  // tinted: no red
    Show(2, "Box", 100, 100);
    pictures.DrawAll(board);
    EXPECT_EQ(board.Pixel(100, 100), 0xFFFF) << "picture 2 is on top";
    // Wide covers x 80 to 119 and Box 96 to 103, so x = 85 shows picture 1 alone. Its white has
    // lost its red and no longer equals 0xFFFF.
    EXPECT_NE(board.Pixel(85, 100), 0xFFFF) << "picture 1 shows its tone";
    EXPECT_NE(board.Pixel(85, 100), kBlack);

    TQelgScreen screen;
    TQelgScreen* const previous = QelgScreen;
    QelgScreen = &screen;
    screen.ShakeOffsetX = 50;
    screen.StartFlash(0, 0, 31, 32, 0, 0);
    // Pictures 1 and 2 would be flashed and shaken as well and would cover the pixels examined
    // below.
    pictures.EraseAll();
    Show(3, "Box", 100, 100);
    board.Clear();
    pictures.DrawAll(board);
    // The shake of 50 carries the whole picture to x = 150, so its unshaken place must stay empty.
    EXPECT_EQ(board.Pixel(100, 100), kBlack);
    const uint16_t flashed = board.Pixel(150, 100);
    EXPECT_NE(flashed, kBlack);
    // Pixels hold blue in the lowest five bits and red in the highest five, each running from 0 to
    // 31.
    EXPECT_EQ(flashed & 31, 31) << "blended toward blue";
    EXPECT_LT(flashed >> 11, 31) << "red pulled down by the flash";
    QelgScreen = previous;
}

TEST_F(PictureTest, TheSavedListRoundTripsAndReloadsTheImages)
{
    TQelgPictureItem& p = *pictures.PictureById(7);
    p.Show("Box", 10.25, 20, true, 120, 10, 20, true, 90, 80, 70, 60, 2, 3);
    p.Move(40, 50, 80, 30, 40, 100, 100, 100, 100, 2, 6, 20);
    // Three of the twenty frames are done, so the save catches the picture in the middle of its
    // glide, where current and target values differ.
    for (int i = 0; i < 3; ++i) p.Update();
    const std::vector<uint8_t> bytes = pictures.SaveToBytes();
    EXPECT_EQ(IdsOf(p.SaveToBytes()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 18, 31,
                                                         32, 33, 34, 35, 46, 51, 53}));
    EXPECT_EQ(IdsOf(pictures.PictureById(8)->SaveToBytes()), std::vector<int>{}) << "defaults are left out";

    TQelgPicture loaded;
    Show(9, "Wide", 0, 0);
    // Picture 9 is shown in the receiving list but is not in the saved bytes, which were taken
    // before the helper call above. Loading has to erase it rather than merge.
    loaded.PictureById(9)->Show("Wide", 0, 0, false, 100, 0, 0, false, 100, 100, 100, 100, 0, 0);
    loaded.LoadFromBytes(bytes);
    EXPECT_EQ(loaded.Count(), 50);
    EXPECT_EQ(loaded.SaveToBytes(), bytes);
    const TQelgPictureItem& q = *loaded.PictureById(7);
    EXPECT_EQ(q.TopSheet.Width, 8);
    EXPECT_TRUE(q.TopSheet.Transparent);
    // Column 3 is white in the file, so a 0 there can come only from the split of the halves. The
    // images are not read from the save but loaded again by name.
    EXPECT_EQ(q.TopSheet.GetScanLine(2)[3], 0) << "top sheet: bottom half cleared";
    EXPECT_EQ(q.TopSheet.GetScanLine(1)[3], 1);
    EXPECT_EQ(q.BottomSheet.GetScanLine(1)[3], 0);
    EXPECT_EQ(q.BottomSheet.GetScanLine(2)[3], 1);
    EXPECT_FALSE(loaded.PictureById(9)->IsShown()) << "a picture the save lacks is not left on the screen";
}

TEST_F(PictureTest, DamagedListsRaiseTheReadErrorAndKeepFiftyErasedPictures)
{
    Show(2, "Box", 1, 2);
    const std::vector<uint8_t> bytes = pictures.SaveToBytes();
    for (size_t n = 0; n < bytes.size(); n += 3) {
        TQelgPicture loaded;
        // A picture is already showing before the damaged load, so the check below proves that a
        // failed load erases the old pictures instead of keeping them beside partial data.
        loaded.PictureById(1)->Show("Box", 0, 0, false, 100, 0, 0, false, 100, 100, 100, 100, 0, 0);
        EXPECT_THROW(loaded.LoadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n))), EReadError)
            << n;
        EXPECT_EQ(loaded.Count(), 50);
        for (TQelgPictureItem& p : loaded) EXPECT_FALSE(p.IsShown());
    }
    TQelgPicture loaded;
    // A huge count, a huge chunk length.
    EXPECT_THROW(loaded.LoadFromBytes({0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0}), EReadError);
    EXPECT_THROW(loaded.LoadFromBytes({1, 1, 4, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0}), EReadError);
    EXPECT_EQ(loaded.Count(), 50);
    // Records of numbers outside 1..50 are read past and dropped.
    loaded.LoadFromBytes({2, 0x83, 0x74, 1, 3, 'B', 'o', 'x', 0, 3, 4, 8, 0, 0, 0, 0, 0, 0, 0x40, 0x40, 0});
    EXPECT_EQ(loaded.Count(), 50);
    // The first record's number is written in two bytes of seven bits each, 3 x 128 + 116 = 500.
    // Picture 3 comes after it, so the dropped record must be read to its end for the next one to
    // be found.
    EXPECT_EQ(loaded.FindById(500), nullptr);
    EXPECT_DOUBLE_EQ(loaded.PictureById(3)->X, 32);
    // A save naming a picture file that is gone raises the open error.
    EXPECT_THROW(loaded.LoadFromBytes({1, 4, 1, 4, 'G', 'o', 'n', 'e', 0}), EFOpenError);
    // The count holds even when the failure comes from the image file and not from the bytes.
    EXPECT_EQ(loaded.Count(), 50);
}

// Looks at the effects: plain, zoomed, rotated, waving, toned and the two
// halves of a picture.
TEST_F(PictureTest, PicturesPicture)
{
    board.FillRect(Bounds(0, 0, 320, 240), 0x402020);
    TQelgPictureItem& a = *pictures.PictureById(1);
    a.Show("Wide", 50, 50, false, 100, 0, 0, false, 100, 100, 100, 100, 0, 0);
    TQelgPictureItem& b = *pictures.PictureById(2);
    b.Show("Wide", 150, 50, false, 200, 0, 0, false, 100, 100, 100, 100, 0, 0);
    TQelgPictureItem& c = *pictures.PictureById(3);
    c.Show("Wide", 250, 50, false, 100, 0, 0, false, 100, 100, 100, 100, 1, 16);
    TQelgPictureItem& d = *pictures.PictureById(4);
    d.Show("Wide", 50, 150, false, 150, 0, 0, false, 100, 100, 100, 100, 2, 3);
    TQelgPictureItem& e = *pictures.PictureById(5);
    e.Show("Wide", 150, 150, false, 100, 0, 0, false, 100, 30, 30, 100, 0, 0);
    TQelgPictureItem& f = *pictures.PictureById(6);
    f.Show("Wide", 250, 150, false, 150, 0, 70, true, 100, 100, 100, 100, 0, 0);
    // Two updates turn the rotating picture by 2 x 16 = 32 of 256 steps, an eighth of a turn, and
    // move the waver's phase off zero.
    for (int i = 0; i < 2; ++i) pictures.UpdateAll();
    pictures.DrawAll(board);
    // The assertion covers the writing of the file alone; whether the effects look right is judged
    // by eye from the image.
    EXPECT_TRUE(testsupport::writeBoardPng(board, testsupport::testOutputFolder() + "pictures.png"));
}

}  // namespace
