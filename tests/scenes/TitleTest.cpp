// The title scene on an empty game (no title picture, no music, no sounds):
// the logo once per run and never in test play, the fades and the layout of
// the command window.
#include "scenes/QS_Title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "app/GameDataUnit.h"
#include "database/QD_Database.h"
#include "database/QD_System.h"
#include "database/StreamUtils.h"
#include "platform/Files.h"
#include "platform/Keys.h"
#include "platform/Resources.h"
#include "platform/Timers.h"
#include "state/QGD_System.h"
#include "tests/scenes/SceneTestRig.h"
#include "tests/support/BoardImage.h"
#include "tests/support/GameHarness.h"
#include "tests/support/KeyPress.h"
#include "tests/support/MinimalGame.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualTime.h"
#include "tools/kit/ImageFiles.h"

namespace {

using testsupport::GameSession;

// The hash of the screen while the logo is shown at full brightness.
uint64_t LogoHash()
{
    TNimbraSheet logo;
    logo.SetSize(320, 240);  // the picture is read into the sheet's size
    logo.LoadFromXyzResource(platform::loadResource("LOGO1"), true);
    TNimbraBoard board;
    board.SetSize(320, 240);
    board.DrawSheet(0, 0, logo, logo.GetBoundsRect());
    return testsupport::frameHash(board);
}

// What the screen did during some passes of the main loop, sampled once a
// frame from the message loop (so inside the scene's own frame loops too).
struct Watch {
    std::vector<int> brightness;
    // Frames (of 1000/60 ms) from the first to the last sight of the logo at
    // full brightness; 0 when it was never seen.
    int logoFrames = 0;
    uint64_t ms = 0;
};

Watch RunWatched(testsupport::VirtualClockScope& time, GameSession& game, int passes)
{
    Watch w;
    uint64_t logo = LogoHash();
    uint64_t t0 = time.nowMs();
    uint64_t firstLogo = 0, lastLogo = 0;
    platform::TimerId id = platform::startTimer(1, [&] {
        TNimbraBoard* b = game.board();
        if (!b) return;
        w.brightness.push_back(b->Brightness);
        if (b->Brightness == 100 && testsupport::frameHash(*b) == logo) {
            if (!firstLogo) firstLogo = time.nowMs();
            lastLogo = time.nowMs();
        }
    });
    game.runFrames(passes);
    platform::stopTimer(id);
    w.ms = time.nowMs() - t0;
    if (firstLogo) w.logoFrames = int((lastLogo - firstLogo) * 60 / 1000) + 1;
    return w;
}

// The values in order, runs of one value taken once.
std::vector<int> Steps(const std::vector<int>& values)
{
    std::vector<int> out;
    for (int v : values)
        if (out.empty() || out.back() != v) out.push_back(v);
    return out;
}

class TitleTest : public ::testing::Test {
protected:
    TitleTest()
    {
        folder.write("Velmor.ini", "[Velmor]\r\nGameTitle=Test\r\nFullPackageFlag=1\r\n");
        testsupport::writeMinimalGameData(folder.path());
        platform::releaseAllKeys();
        testsupport::pumpEvents();
        testsupport::seedRandom();
    }
    // Writes the game's database at its reset values with `edit` applied.
    void writeDatabase(const std::function<void()>& edit)
    {
        TQelDatabaseRoot root;
        edit();
        TWriteStream s;
        root.SaveToStream(s);
        platform::writeFileAtomic(folder.path() + "Velmor.qdb", s.Data());
    }

    testsupport::VirtualClockScope time;
    testsupport::TempFolder folder;
};

TEST_F(TitleTest, TheLogoShowsOncePerRunThenTheTitleFadesIn)
{
    GameSession game(folder.path(), {"Normal", "ShowTitle", "Window"});
    EXPECT_TRUE(ShowStartLogo);
    Watch first = RunWatched(time, game, 1);
    EXPECT_FALSE(ShowStartLogo);
    ASSERT_NE(TitleScene, nullptr);
    EXPECT_TRUE(TitleScene->Opened);
    // The logo at full brightness for its 20 frames and the 60 more.
    EXPECT_GE(first.logoFrames, 80);
    EXPECT_LE(first.logoFrames, 82);
    // 10 frames wait, logo fade in 10, 80 frames, fade out 10, title fade-in 34.
    EXPECT_GE(first.ms, 144u * 1000 / 60 - 30);
    EXPECT_LE(first.ms, 144u * 1000 / 60 + 60);
    // Brightness, step by step: the logo fades in by 10 and out by 10, then
    // the picture fades in by 3.
    std::vector<int> expected;
    for (int b = 0; b <= 100; b += 10) expected.push_back(b);
    for (int b = 90; b >= 0; b -= 10) expected.push_back(b);
    for (int b = 3; b < 100; b += 3) expected.push_back(b);
    expected.push_back(100);
    EXPECT_EQ(Steps(first.brightness), expected);
    EXPECT_EQ(game.board()->Brightness, 100);

    // A new game run (F12) opens the title without the logo.
    testsupport::pushKeyDown(VK_F12);
    testsupport::pushKeyUp(VK_F12);
    game.runFrames(1);
    ASSERT_EQ(game.resets(), 1);
    Watch second = RunWatched(time, game, 1);
    EXPECT_EQ(second.logoFrames, 0);
    EXPECT_LE(second.ms, 40u * 1000 / 60);
    EXPECT_EQ(game.board()->Brightness, 100);
}

TEST_F(TitleTest, TestPlayNeverShowsTheLogo)
{
    GameSession game(folder.path(), {"PLOWSKAR", "ShowTitle", "Window"});
    EXPECT_FALSE(ShowStartLogo);
    Watch w = RunWatched(time, game, 1);
    EXPECT_EQ(w.logoFrames, 0);
    // Only the title's fade-in by 3.
    EXPECT_GE(w.ms, 34u * 1000 / 60 - 20);
    EXPECT_LE(w.ms, 40u * 1000 / 60);
    EXPECT_EQ(QelgSystem->SceneId, 6);
}

TEST_F(TitleTest, HoldingTheDecisionKeyEndsTheLogoEarly)
{
    GameSession game(folder.path(), {"Normal", "ShowTitle", "Window"});
    testsupport::pushKeyDown(VK_RETURN);
    Watch w = RunWatched(time, game, 1);
    testsupport::pushKeyUp(VK_RETURN);
    // The 20 frames stay, the 60 more do not.
    EXPECT_GE(w.logoFrames, 18);
    EXPECT_LE(w.logoFrames, 22);
    EXPECT_LE(w.ms, 90u * 1000 / 60);
    EXPECT_FALSE(ShowStartLogo);
    // The press is used up: the title is still there.
    game.runFrames(20);
    EXPECT_EQ(QelgSystem->SceneId, 6);
}

TEST_F(TitleTest, TheCommandWindowIsPlacedByTheTitleSetting)
{
    struct Case {
        const char* second;
        int y;
        bool animated;
    } cases[] = {{"ShowTitle", 148, true}, {"HideTitle", 88, false}};
    for (const Case& c : cases) {
        GameSession game(folder.path(), {"PLOWSKAR", c.second, "Window"});
        game.runFrames(1);
        TQelWindow& w = TitleScene->CommandWindow;
        EXPECT_EQ(w.Y, c.y) << c.second;
        EXPECT_EQ(w.Height, 64) << c.second;
        EXPECT_EQ(w.X, 160 - w.Width / 2) << c.second;
        // An animated window needs its 7 opening frames.
        EXPECT_EQ(w.IsOpen(), !c.animated) << c.second;
        game.runFrames(7);
        EXPECT_TRUE(w.IsOpen()) << c.second;
        EXPECT_EQ(w.Cursor, 0) << c.second;
        EXPECT_FALSE(TitleScene->ContinueEnabled);
    }
}

// The three commands are written straight into the open window: each line
// shows its word in its colour (Continue disabled without a saved game).
TEST_F(TitleTest, TheCommandWindowShowsAllThreeWords)
{
    writeDatabase([] {
        QelSystem->SystemGraphic = "RigSkin";
        QelVocabulary->NewGame = "New Game";
        QelVocabulary->Continue = "Continue";
        QelVocabulary->Shutdown = "Shutdown";
    });
    tools::writeImageFile(folder.write("System/RigSkin.png"), tools::encodePng8(scenetest::RigSystemGraphic()));
    GameSession game(folder.path(), {"PLOWSKAR", "HideTitle", "Window"});
    game.runFrames(3);
    const TQelWindow& w = TitleScene->CommandWindow;
    ASSERT_TRUE(w.IsOpen());
    const TNimbraBoard& screen = *game.board();
    // Rig colour c is index 10 + c; the disabled colour is 3.
    const uint16_t colours[3] = {scenetest::RigRgb565(10), scenetest::RigRgb565(13), scenetest::RigRgb565(10)};
    for (int line = 0; line < 3; ++line) {
        int ink = 0;
        const int top = w.Y + 8 + 16 * line + 2;
        for (int y = top; y < top + 13; ++y)
            for (int x = w.X + 8; x < w.X + 8 + 6 * 8 + 1; ++x) ink += screen.Pixel(x, y) == colours[line];
        EXPECT_GT(ink, 30) << "line " << line;
    }
}

TEST_F(TitleTest, AnEmptyTitlePictureNameLeavesTheSheetBlackAtItsSize)
{
    // A system graphic whose window background colour is not black, so a
    // picture that is missing from the screen would show.
    tools::IndexedImage system;
    system.width = 160;
    system.height = 80;
    system.pixels.assign(size_t(160 * 80), 1);
    system.palette = {0, 0, 0, 200, 40, 40};
    tools::writeImageFile(folder.write("System/Sys.png"), tools::encodePng8(system));
    writeDatabase([] {
        QelSystem->SystemGraphic = "Sys";
        QelSystem->TitleGraphic.clear();
    });
    GameSession game(folder.path(), {"PLOWSKAR", "ShowTitle", "Window"});
    game.runFrames(8);
    ASSERT_TRUE(TitleScene->Opened);
    ASSERT_EQ(QelgSystem->SystemGraphic.BackgroundColor(), 0x2828C8u);
    const TNimbraSheet& picture = TitleScene->Picture;
    EXPECT_EQ(picture.Width, 320);
    EXPECT_EQ(picture.Height, 240);
    EXPECT_EQ(std::count(picture.Pixels.begin(), picture.Pixels.end(), 0), 320 * 240);
    // The screen outside the command window is black.
    TNimbraBoard& board = *game.board();
    ASSERT_EQ(board.Brightness, 100);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{319, 239}, std::pair{160, 40}, std::pair{5, 200}})
        EXPECT_EQ(board.GetScanLine(y)[x], 0) << x << "," << y;
}

}  // namespace
