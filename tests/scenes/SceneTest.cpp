// The scene base: one drawn frame and the lag rule, the fades and the white
// double flash, dropped presses, and what an exception inside a fade leaves.
#include "scenes/QS_Scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/Keys.h"
#include "tests/scenes/SceneTestRig.h"

namespace {

using scenetest::SceneRig;

// A scene that paints a 320x240 sheet of one colour (through the board's
// brightness, as every scene picture is drawn) and records each drawing.
class PaintScene : public TQelScene {
public:
    void Update() override {}
    explicit PaintScene(int red = 248, int green = 160, int blue = 40)
    {
        picture.SetSize(320, 240);
        picture.FillRect(picture.GetBoundsRect(), 1);
        picture.SetPaletteEntry(1, uint8_t(red), uint8_t(green), uint8_t(blue));
        picture.UpdateColorTable();
    }
    void Draw() override
    {
        TNimbraBoard& board = *NimbraDrawInstance->Board();
        brightness.push_back(board.Brightness);
        if (onDraw) onDraw(int(brightness.size()));
        board.DrawSheet(0, 0, picture, picture.GetBoundsRect());
    }
    TNimbraSheet picture;
    std::vector<int> brightness;  // the screen brightness at every Draw
    std::function<void(int drawNumber)> onDraw;
};

class SceneBase : public ::testing::Test {
protected:
    SceneRig rig;
    PaintScene scene;
};

TEST_F(SceneBase, DrawFrameDrawsUnlessTheDisplayLagsAndAlwaysWaits)
{
    auto start = rig.mark();
    scene.DrawFrame();
    EXPECT_EQ(scene.brightness.size(), 1u);
    EXPECT_EQ(rig.framesSince(start), 1);

    // Ten frames behind (MaxLag 20 div 2): not drawn, but the frame still
    // counts in the schedule.
    rig.draw->ResetTiming();
    rig.time.advanceMs(10 * 1000 / 60 + 1);
    const int32_t scheduled = rig.draw->FrameCount;
    scene.DrawFrame();
    EXPECT_EQ(scene.brightness.size(), 1u);
    EXPECT_EQ(rig.draw->FrameCount, scheduled + 1);
    // Nine behind: drawn.
    rig.draw->ResetTiming();
    rig.time.advanceMs(9 * 1000 / 60);
    scene.DrawFrame();
    EXPECT_EQ(scene.brightness.size(), 2u);
}

TEST_F(SceneBase, FadesTakeTheirFrameCountsAndEndAtTheirLimit)
{
    struct Case {
        bool in;
        int from;
        double step;
        int frames;
        int to;
    } cases[] = {
        {true, 0, 3, 34, 100},   {true, 0, 10, 10, 100},  {true, 0, 20, 5, 100},
        {true, 97, 3, 1, 100},   {true, 100, 3, 0, 100},  {true, 150, 3, 0, 150},  // a flash is not lowered
        {false, 100, 3, 34, 0},  {false, 100, 20, 5, 0},  {false, 150, 10, 15, 0},
        {false, 0, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.in ? "in" : "out") << " from " << c.from << " step " << c.step);
        scene.brightness.clear();
        rig.screen().Brightness = c.from;
        rig.draw->ResetTiming();
        const auto start = rig.mark();
        if (c.in) scene.FadeIn(c.step);
        else scene.FadeOut(c.step);
        EXPECT_EQ(rig.framesSince(start), c.frames);
        EXPECT_EQ(rig.screen().Brightness, c.to);
        // One drawing per fade frame and the final one.
        ASSERT_EQ(int(scene.brightness.size()), c.frames + 1);
        EXPECT_EQ(scene.brightness.back(), c.to);
    }
    // The levels of a fade-in by 3: 3, 6, ..., 99, then 100.
    scene.brightness.clear();
    rig.screen().Brightness = 0;
    scene.FadeIn(3);
    ASSERT_EQ(scene.brightness.size(), 35u);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(scene.brightness[size_t(i)], 3 * (i + 1));
    EXPECT_EQ(scene.brightness[33], 100);
}

TEST_F(SceneBase, AFadeWithAStepThatCannotMoveEndsAtOnce)
{
    for (double step : {0.0, -5.0}) {
        rig.screen().Brightness = 40;
        auto start = rig.mark();
        scene.FadeIn(step);
        EXPECT_EQ(rig.screen().Brightness, 100);
        EXPECT_EQ(rig.framesSince(start), 0);
        start = rig.mark();
        scene.FadeOut(step);
        EXPECT_EQ(rig.screen().Brightness, 0);
        EXPECT_EQ(rig.framesSince(start), 0);
    }
}

TEST_F(SceneBase, TheDoubleFlashRunsTwentyFramesFromWhiteBackToNormal)
{
    rig.screen().Brightness = 100;
    rig.draw->ResetTiming();
    const auto start = rig.mark();
    scene.FlashTwice();
    EXPECT_EQ(rig.framesSince(start), 20);
    std::vector<int> want;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 10; ++i) want.push_back(200 - 10 * i);
    want.push_back(100);
    EXPECT_EQ(scene.brightness, want);
    EXPECT_EQ(rig.screen().Brightness, 100);
    // The picture is shown at normal brightness at the end.
    EXPECT_EQ(rig.screen().Pixel(10, 10), scenetest::Rgb565(248, 160, 40));
}

TEST_F(SceneBase, PressesMadeDuringAFadeAreDropped)
{
    // Control: a press made during a plain frame is seen by the next update.
    testsupport::pushKeyDown(VK_RETURN);
    scene.DrawFrame();
    rig.input->Update();
    EXPECT_TRUE(rig.input->Pressed & IB_DECISION);
    testsupport::pushKeyUp(VK_RETURN);
    scene.DrawFrame();
    rig.input->Update();
    rig.input->Update();

    auto pressAtDraw = [&](int n) {
        scene.onDraw = [&, n](int k) {
            if (k == n) testsupport::pushKeyDown(VK_RETURN);
        };
    };
    const std::vector<std::pair<const char*, std::function<void()>>> effects{
        {"fade in", [&] { rig.screen().Brightness = 0; scene.FadeIn(10); }},
        {"fade out", [&] { rig.screen().Brightness = 100; scene.FadeOut(10); }},
        {"flash", [&] { scene.FlashTwice(); }},
    };
    for (const auto& [name, run] : effects) {
        SCOPED_TRACE(name);
        scene.brightness.clear();
        pressAtDraw(4);
        run();
        rig.input->Update();
        EXPECT_EQ(rig.input->Pressed & IB_DECISION, 0u);
        EXPECT_TRUE(rig.input->Held & IB_DECISION);  // still held: only the press is gone
        testsupport::pushKeyUp(VK_RETURN);
        testsupport::pumpEvents();
        rig.input->Update();
    }
}

TEST_F(SceneBase, AResetRaisedInsideAFadePassesThroughAndLeavesTheBrightness)
{
    rig.screen().Brightness = 100;
    scene.onDraw = [](int k) {
        if (k == 4) throw ENimbraDrawReset();
    };
    EXPECT_THROW(scene.FadeOut(3), ENimbraDrawReset);
    EXPECT_EQ(rig.screen().Brightness, 88);  // 97, 94, 91 drawn; raised while drawing 88
}

TEST_F(SceneBase, ResetBlackensBothBoards)
{
    EXPECT_EQ(scene.OldBoard.Width(), 320);
    EXPECT_EQ(scene.NewBoard.Height(), 240);
    scene.OldBoard.SetPixel(5, 5, 0xFFFF);
    scene.NewBoard.SetPixel(319, 239, 0x1234);
    scene.Reset();
    EXPECT_EQ(scene.OldBoard.Pixel(5, 5), 0);
    EXPECT_EQ(scene.NewBoard.Pixel(319, 239), 0);
}

}  // namespace
