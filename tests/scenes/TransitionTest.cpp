// Screen transitions: their frame counts and end pictures for every type,
// the random blocks, the cross-fade blend, the zoom centre, the lag rule
// of the cumulative kinds, dropped presses, and pictures of a few frames.
#include "scenes/QS_Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/Keys.h"
#include "platform/Timers.h"
#include "state/QGD_Party.h"
#include "tests/scenes/SceneTestRig.h"
#include "tests/support/BoardImage.h"

namespace {

using scenetest::SceneRig;

enum class Picture { Stripes, Rings, Coordinates };

// RGB565 pixel of a test picture at (x, y).
uint16_t PicturePixel(Picture p, int x, int y)
{
    switch (p) {
    case Picture::Stripes:  // vertical colour bands
        return (x / 40) % 2 ? scenetest::Rgb565(40, 120, 220) : scenetest::Rgb565(250, 250, 250);
    case Picture::Rings: {  // rings around the centre
        const int dx = x - 160, dy = y - 120;
        return ((dx * dx + dy * dy) / 600) % 2 ? scenetest::Rgb565(220, 60, 40) : scenetest::Rgb565(30, 30, 30);
    }
    case Picture::Coordinates:  // every 2x2 cell tells where it lies
        return uint16_t((x / 2) | ((y / 2) << 8));
    }
    return 0;
}

// A scene whose picture is written straight onto the screen board; at
// brightness 0 it draws black, as a sheet drawn at that brightness would.
class PictureScene : public TQelScene {
public:
    void Update() override {}
    void Draw() override
    {
        TNimbraBoard& board = *NimbraDrawInstance->Board();
        ++draws;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) board.SetPixel(x, y, board.Brightness == 0 ? 0 : PicturePixel(picture, x, y));
    }
    Picture picture = Picture::Stripes;
    int draws = 0;
};

bool BoardIs(const TNimbraBoard& board, const std::function<uint16_t(int, int)>& want)
{
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (board.Pixel(x, y) != want(x, y)) return false;
    return true;
}

// Every distinct screen picture seen at the frame waits of an effect.
class FrameRecorder {
public:
    explicit FrameRecorder(TNimbraBoard& board) : board_(board)
    {
        timer_ = platform::startTimer(1, [this] { sample(); });
    }
    ~FrameRecorder() { platform::stopTimer(timer_); }
    std::vector<std::vector<uint16_t>> frames;

private:
    void sample()
    {
        std::vector<uint16_t> now(320 * 240);
        for (int y = 0; y < 240; ++y) std::copy_n(board_.GetScanLine(y), 320, now.begin() + y * 320);
        if (frames.empty() || frames.back() != now) frames.push_back(std::move(now));
    }
    TNimbraBoard& board_;
    platform::TimerId timer_;
};

class Transitions : public ::testing::Test {
protected:
    // Puts a picture on the screen at full brightness, as shown before a
    // transition.
    void show(Picture p)
    {
        scene.picture = p;
        rig.screen().Brightness = 100;
        scene.Draw();
    }
    // Frames taken by f.
    int frames(const std::function<void()>& f)
    {
        rig.draw->ResetTiming();
        const auto start = rig.mark();
        f();
        return rig.framesSince(start);
    }

    SceneRig rig;
    PictureScene scene;
};

TEST_F(Transitions, EveryShowTypeEndsOnTheNewPictureAfterItsFrames)
{
    for (int type = 0; type <= 22; ++type) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        show(Picture::Stripes);
        scene.picture = Picture::Rings;
        const int taken = frames([&] { scene.ShowScreen(uint8_t(type)); });
        EXPECT_EQ(taken, type == 19 ? 0 : 41);  // type 0 at full brightness cross-fades
        EXPECT_EQ(rig.screen().Brightness, 100);
        const auto rings = [](int x, int y) { return PicturePixel(Picture::Rings, x, y); };
        const auto stripes = [](int x, int y) { return PicturePixel(Picture::Stripes, x, y); };
        if (type >= 20) {
            // Nothing copied: the old picture until the next draw.
            EXPECT_TRUE(BoardIs(rig.screen(), stripes));
        } else if (type != 18) {
            // (The wave still ripples by a pixel in its last step.)
            EXPECT_TRUE(BoardIs(rig.screen(), rings));
        }
        EXPECT_TRUE(BoardIs(scene.NewBoard, rings));
        EXPECT_TRUE(BoardIs(scene.OldBoard, stripes));
    }
}

TEST_F(Transitions, EveryEraseTypeLeavesTheScreenBlackAtBrightnessZero)
{
    for (int type = 0; type <= 22; ++type) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        show(Picture::Stripes);
        const int taken = frames([&] { scene.EraseScreen(uint8_t(type)); });
        EXPECT_EQ(taken, type == 19 ? 0 : type == 0 ? 34 : 41);
        EXPECT_EQ(rig.screen().Brightness, 0);
        EXPECT_TRUE(BoardIs(rig.screen(), [](int, int) { return uint16_t(0); }));
    }
}

TEST_F(Transitions, ShowingWithTypeZeroAfterAnEraseFadesIn)
{
    show(Picture::Stripes);
    scene.EraseScreen(0);
    scene.picture = Picture::Rings;
    EXPECT_EQ(frames([&] { scene.ShowScreen(0); }), 34);
    EXPECT_EQ(rig.screen().Brightness, 100);
    EXPECT_TRUE(BoardIs(rig.screen(), [](int x, int y) { return PicturePixel(Picture::Rings, x, y); }));
}

TEST_F(Transitions, TheEraseOfTypeTwentyShowsTheUnchangedPictureThroughout)
{
    show(Picture::Stripes);
    FrameRecorder recorder(rig.screen());
    scene.EraseScreen(20);
    // Every frame waited showed the stripes; only the final black drawing differs.
    ASSERT_GE(recorder.frames.size(), 1u);
    for (int y = 0; y < 240; y += 7)
        for (int x = 0; x < 320; x += 5)
            ASSERT_EQ(recorder.frames[0][size_t(y * 320 + x)], PicturePixel(Picture::Stripes, x, y));
    EXPECT_EQ(recorder.frames.size(), 1u);
}

TEST_F(Transitions, RandomBlocksCopyOneHundredTwentyNewBlocksPerStepEachOnce)
{
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        rig.screen().Brightness = 100;
        std::fill_n(rig.screen().GetScanLine(0), 320 * 240, uint16_t(0));  // old: black
        scene.picture = Picture::Coordinates;  // no pixel of it is 0 but (0, 0)'s cell
        FrameRecorder recorder(rig.screen());
        scene.ShowScreen(uint8_t(type));
        std::vector<int> counts;
        std::vector<int> firstRow;  // mean block row of each step's blocks
        std::vector<bool> before(4800, false);
        for (const auto& frame : recorder.frames) {
            int n = 0;
            long rows = 0, added = 0;
            for (int k = 0; k < 4800; ++k) {
                const int x = (k % 80) * 4 + 3, y = (k / 80) * 4 + 3;  // a pixel that is never 0
                const bool copied = frame[size_t(y * 320 + x)] == PicturePixel(Picture::Coordinates, x, y);
                n += copied;
                if (copied && !before[size_t(k)]) {
                    rows += k / 80;
                    ++added;
                }
                before[size_t(k)] = copied;
            }
            counts.push_back(n);
            if (added) firstRow.push_back(int(rows / added));
        }
        std::vector<int> want;
        for (int i = 1; i <= 40; ++i) want.push_back(120 * i);
        // The first sample may be the black screen before the first step.
        if (!counts.empty() && counts.front() == 0) counts.erase(counts.begin());
        EXPECT_EQ(counts, want);
        ASSERT_EQ(firstRow.size(), 40u);
        if (type == 2) {
            EXPECT_LT(firstRow.front() + 30, firstRow.back()) << "top to bottom";
        }
        if (type == 3) {
            EXPECT_GT(firstRow.front(), firstRow.back() + 30) << "bottom to top";
        }
    }
}

TEST_F(Transitions, TheCrossFadeBlendsEachChannelByItsWeight)
{
    rig.screen().Brightness = 100;
    std::fill_n(scene.OldBoard.GetScanLine(0), 320 * 240, uint16_t((31 << 11) | (0 << 5) | 10));
    std::fill_n(scene.NewBoard.GetScanLine(0), 320 * 240, uint16_t((0 << 11) | (63 << 5) | 31));
    FrameRecorder recorder(rig.screen());
    scene.CrossFade();
    ASSERT_EQ(recorder.frames.size(), 41u);
    for (int i : {0, 10, 20, 40}) {
        SCOPED_TRACE(i);
        const int w = 256 - i * 64 / 10;
        const int r = (31 * w) / 256, g = (63 * (257 - w)) / 256, b = (10 * w + 31 * (257 - w)) / 256;
        EXPECT_EQ(recorder.frames[size_t(i)][1000], uint16_t(r * 2048 + g * 32 + b));
    }
    EXPECT_EQ(recorder.frames[40][0], scene.NewBoard.Pixel(0, 0));
}

TEST_F(Transitions, TheZoomCentresOnThePartyOnlyOnTheField)
{
    // Showing, step 20: the source rectangle is 160x120 at a place that
    // depends on the centre; screen (0, 0) shows its top-left pixel.
    struct PartyAt : TQelgParty {
        int ScreenX() const override { return 40; }
        int ScreenY() const override { return 60; }
    } party;
    QelgParty = &party;
    struct Case {
        int sceneId;
        int left, top;
    } cases[] = {{0, 0, 14}, {6, 80, 54}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sceneId);
        QelgSystem->SceneId = uint8_t(c.sceneId);
        rig.screen().Brightness = 100;
        std::fill_n(rig.screen().GetScanLine(0), 320 * 240, uint16_t(0xFFFF));
        scene.picture = Picture::Coordinates;
        FrameRecorder recorder(rig.screen());
        scene.ShowScreen(16);
        ASSERT_GE(recorder.frames.size(), 21u);
        // frames[0] is the old picture (step 0 copies nothing).
        EXPECT_EQ(recorder.frames[20][0], PicturePixel(Picture::Coordinates, c.left, c.top));
        // Stretched 2x: screen (2, 2) is one source pixel further.
        EXPECT_EQ(recorder.frames[20][2 * 320 + 2], PicturePixel(Picture::Coordinates, c.left + 1, c.top + 1));
    }
    QelgParty = nullptr;
}

TEST_F(Transitions, CumulativeKindsStillCopyInStepsWhosePresentIsSkipped)
{
    for (int type : {5, 9}) {
        SCOPED_TRACE(type);
        show(Picture::Stripes);
        scene.picture = Picture::Rings;
        rig.draw->ResetTiming();
        rig.time.advanceMs(250);  // 15 frames behind: the first steps are not presented
        scene.ShowScreen(uint8_t(type));
        EXPECT_TRUE(BoardIs(rig.screen(), [](int x, int y) { return PicturePixel(Picture::Rings, x, y); }));
    }
    // Type 5 step 0 (rows 0..2) happened while lagging and is kept.
    EXPECT_EQ(rig.screen().Pixel(100, 1), PicturePixel(Picture::Rings, 100, 1));
}

TEST_F(Transitions, PressesDuringATransitionAreDropped)
{
    for (int type : {0, 7}) {
        SCOPED_TRACE(type);
        show(Picture::Stripes);
        testsupport::pushKeyDown(VK_ESCAPE);  // handled in the first frame wait (or by the flush)
        scene.EraseScreen(uint8_t(type));
        rig.input->Update();
        EXPECT_EQ(rig.input->Pressed & IB_CANCEL, 0u);
        testsupport::pushKeyUp(VK_ESCAPE);
        testsupport::pumpEvents();
        rig.input->Update();
    }
}

TEST_F(Transitions, MosaicAndWaveShapes)
{
    scene.picture = Picture::Coordinates;
    scene.Draw();
    CopyBoardPixels(scene.NewBoard, rig.screen());
    // Blocks of 8: every pixel of an aligned-to-phase block has one colour.
    scene.DrawMosaic(scene.NewBoard, 8);
    int blocks = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 1; x < 320; ++x)
            if (rig.screen().Pixel(x, y) != rig.screen().Pixel(x - 1, y)) ++blocks;
    // 320 / 8 = 40 blocks a row, so at most 40 colour changes a row.
    EXPECT_LE(blocks, 240 * 40);
    EXPECT_GE(blocks, 240 * 39);
    // The wave of step 5: row 0 at angle 80 shifts by trunc(sin(80 pi/128) * 10) = 9 to the left.
    scene.DrawWave(scene.NewBoard, 5);
    EXPECT_EQ(rig.screen().Pixel(0, 0), scene.NewBoard.Pixel(9, 0));
    EXPECT_EQ(rig.screen().Pixel(319, 0), 0);
    // Row 16 (half a period on) shifts right by 9, black on the left.
    EXPECT_EQ(rig.screen().Pixel(9, 16), scene.NewBoard.Pixel(0, 16));
    EXPECT_EQ(rig.screen().Pixel(0, 16), 0);
}

TEST_F(Transitions, PicturesOfTransitionFrames)
{
    // A strip of steps 8, 16, 24 and 32 for a few types, 160x120 each.
    const int types[] = {1, 5, 8, 13, 15, 16, 17, 18};
    const int steps[] = {8, 16, 24, 32};
    const int cw = 160, ch = 120;
    std::vector<uint8_t> rgb(size_t(cw * 4 * ch * std::size(types) * 3));
    for (size_t t = 0; t < std::size(types); ++t) {
        show(Picture::Stripes);
        scene.picture = Picture::Rings;
        FrameRecorder recorder(rig.screen());
        scene.ShowScreen(uint8_t(types[t]));
        ASSERT_GE(recorder.frames.size(), 33u) << types[t];
        for (size_t s = 0; s < std::size(steps); ++s) {
            // Every step of these types changes the screen: frames[k] is about step k.
            const auto& f = recorder.frames[size_t(steps[s])];
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    uint8_t* out = &rgb[((size_t(t) * ch + y) * cw * 4 + s * cw + x) * 3];
                    testsupport::rgb565ToRgb(f[size_t(y * 2 * 320 + x * 2)], out[0], out[1], out[2]);
                }
        }
    }
    EXPECT_TRUE(testsupport::writePng24(testsupport::testOutputFolder() + "scene_transitions.png", rgb, cw * 4,
                                        ch * int(std::size(types))));
}

}  // namespace
