// The title of the sample game, played through the main loop as a player
// would: the picture with its music and the three commands, the cursor and
// its sound, the refused continue, new game, shut down, and the title seen
// again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/GameDataUnit.h"
#include "database/QD_Database.h"
#include "database/QD_Resource.h"
#include "database/QD_System.h"
#include "media/AudioSonovar.h"
#include "media/Sonovar.h"
#include "media/WavePlayer.h"
#include "platform/Events.h"
#include "platform/Keys.h"
#include "scenes/QS_Title.h"
#include "database/QD_MapTree.h"
#include "database/QD_Player.h"
#include "state/QGD_Party.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/QGD_System.h"
#include "platform/AudioDevice.h"
#include "tests/support/BoardImage.h"
#include "tests/support/GameHarness.h"
#include "tests/support/KeyPress.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualTime.h"

namespace {

const std::string kGame = std::string(VELMOR_BINARY_DIR) + "/game/";

class SampleTitle : public ::testing::Test {
protected:
    SampleTitle()
    {
        ProductRegistry.setPath(settings.path() + "Tessary.ini");
        ProductRegistry.create();
        platform::releaseAllKeys();
        testsupport::pumpEvents();
        testsupport::seedRandom();
        // Nothing mixes the sound away while the test looks: a sound that
        // started is still playing when it is checked, however slowly the
        // machine runs the frames.
        platform::AudioDevice::instance().setOffline(true, 48000);
    }
    ~SampleTitle() override
    {
        platform::AudioDevice::instance().setOffline(false);
        ProductRegistry.setPath("");
        GameFolder.clear();
    }

    // One press of a key, seen by one update.
    static void Tap(testsupport::GameSession& game, int vk)
    {
        game.holdKey(vk, 1);
        game.runFrames(1);
    }
    // Whether the sound of a database sound record is playing now.
    static bool SoundPlaying(const TQelSound& sound)
    {
        std::string path = FindResourceFile(sound.FileName, "Sound", SoundExtensions);
        if (!SonovarInstance || !SonovarInstance->Wave) return false;
        int slot = SonovarInstance->FindSoundSlot(path);
        return slot >= 0 && SonovarInstance->Wave->GetSound(slot)->IsPlaying();
    }
    // Opens the title (test play: no logo) and lets the window open.
    static void OpenTitle(testsupport::GameSession& game)
    {
        game.runFrames(1);
        game.runFrames(8);
        ASSERT_TRUE(TitleScene->CommandWindow.IsOpen());
    }

    testsupport::VirtualClockScope time;
    testsupport::TempFolder settings;
};

TEST_F(SampleTitle, ShowsThePictureTheMusicAndTheThreeCommands)
{
    testsupport::GameSession game(kGame, {"Normal", "ShowTitle", "Window"});
    game.runFrames(1);  // the logo, then the title fades in
    EXPECT_FALSE(ShowStartLogo);
    game.runFrames(8);
    TQelWindow& w = TitleScene->CommandWindow;
    ASSERT_TRUE(w.IsOpen());

    // The title music plays.
    EXPECT_TRUE(SonovarIsMusicPlaying());
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, QelSystem->TitleMusic.FileName);

    // Above the window the screen is the title picture itself.
    TNimbraSheet picture;
    picture.SetSize(320, 240);
    picture.LoadFromFile(FindResourceFile(QelSystem->TitleGraphic, "Title", ImageExtensions), true);
    TNimbraBoard expected;
    expected.SetSize(320, 240);
    expected.DrawSheet(0, 0, picture, picture.GetBoundsRect());
    TNimbraBoard& screen = *game.board();
    int same = 0;
    for (int y = 0; y < 148; ++y)
        for (int x = 0; x < 320; ++x) same += screen.Pixel(x, y) == expected.Pixel(x, y);
    EXPECT_EQ(same, 320 * 148);

    // The window is as wide as the longest word allows, centred.
    const TQelVocabulary& v = *QelVocabulary;
    int longest = int(std::max({v.NewGame.size(), v.Continue.size(), v.Shutdown.size()}));
    EXPECT_EQ(w.Width, 6 * longest + 16);
    EXPECT_EQ(w.X, 160 - w.Width / 2);
    EXPECT_EQ(w.Y, 148);
    EXPECT_EQ(w.Cursor, 0);
    EXPECT_TRUE(testsupport::writeBoardPng(screen, testsupport::testOutputFolder() + "title_screen.png"));
}

TEST_F(SampleTitle, TheCursorMovesWithTheCursorSoundAndWraps)
{
    testsupport::GameSession game(kGame, {"PLOWSKAR", "ShowTitle", "Window"});
    OpenTitle(game);
    TQelWindow& w = TitleScene->CommandWindow;
    EXPECT_FALSE(SoundPlaying(QelSystem->CursorSound));
    Tap(game, VK_DOWN);
    EXPECT_EQ(w.Cursor, 1);
    EXPECT_TRUE(SoundPlaying(QelSystem->CursorSound));
    Tap(game, VK_DOWN);
    EXPECT_EQ(w.Cursor, 2);
    Tap(game, VK_DOWN);
    EXPECT_EQ(w.Cursor, 0);
    Tap(game, VK_UP);
    EXPECT_EQ(w.Cursor, 2);
    // Cancel does nothing on the title.
    Tap(game, VK_ESCAPE);
    EXPECT_EQ(w.Cursor, 2);
    EXPECT_EQ(QelgSystem->SceneId, 6);
}

TEST_F(SampleTitle, ContinueWithoutASavedGamePlaysTheBuzzerOnly)
{
    testsupport::GameSession game(kGame, {"PLOWSKAR", "ShowTitle", "Window"});
    OpenTitle(game);
    EXPECT_FALSE(TitleScene->ContinueEnabled);
    Tap(game, VK_DOWN);
    SonovarStopSounds();
    Tap(game, VK_RETURN);
    EXPECT_TRUE(SoundPlaying(QelSystem->BuzzerSound));
    EXPECT_FALSE(SoundPlaying(QelSystem->DecisionSound));
    EXPECT_EQ(QelgSystem->SceneId, 6);
    EXPECT_TRUE(TitleScene->Opened);
    EXPECT_TRUE(TitleScene->CommandWindow.IsOpen());
    EXPECT_EQ(game.board()->Brightness, 100);
}

TEST_F(SampleTitle, NewGameLeavesTheTitleAndTheTitleComesBackOnContinue)
{
    testsupport::GameSession game(kGame, {"PLOWSKAR", "ShowTitle", "Window"});
    OpenTitle(game);
    uint64_t t0 = time.nowMs();
    Tap(game, VK_RETURN);
    EXPECT_EQ(QelgSystem->SceneId, 0);
    // The party stands at the start position with its heroes (the start
    // map's own music may play).
    const TQelMapStartPosition& start = QelMapTree->StartPositions;
    EXPECT_EQ(QelgParty->MapId, start.MapIdOf(0));
    EXPECT_EQ(QelgParty->X, start.XOf(0));
    EXPECT_EQ(QelgParty->Y, start.YOf(0));
    ASSERT_GT(QelgPartyInfo->MemberCount(), 0);
    EXPECT_EQ(QelgPartyInfo->MemberAt(0)->GetName(), QelPlayer->HeroById(QelSystem->PartyMemberAt(0))->Name);
    EXPECT_FALSE(TitleScene->Opened);
    EXPECT_FALSE(TitleScene->FirstVisit);
    // Fade out by 20, then 48 and 16 frames, then the field fades in by 3.
    EXPECT_GE(time.nowMs() - t0, (5u + 64u + 34u) * 1000 / 60);
    EXPECT_EQ(game.board()->Brightness, 100);

    // Back from the load screen: no slow fade, no window animation, the
    // cursor on continue.
    QelgSystem->SceneId = 6;
    t0 = time.nowMs();
    game.runFrames(1);
    EXPECT_LE(time.nowMs() - t0, 8u * 1000 / 60);
    EXPECT_EQ(game.board()->Brightness, 100);
    TQelWindow& w = TitleScene->CommandWindow;
    EXPECT_TRUE(w.IsOpen());
    EXPECT_EQ(w.Cursor, 1);
    EXPECT_TRUE(SonovarIsMusicPlaying());

    // F12 starts a new run: the title as at the start, cursor on new game.
    testsupport::pushKeyDown(VK_F12);
    testsupport::pushKeyUp(VK_F12);
    game.runFrames(1);
    ASSERT_EQ(game.resets(), 1);
    EXPECT_TRUE(TitleScene->FirstVisit);
    game.runFrames(1);
    EXPECT_FALSE(w.IsOpen());  // opening
    EXPECT_EQ(w.Cursor, 0);
}

TEST_F(SampleTitle, ShutDownEndsTheProgram)
{
    testsupport::GameSession game(kGame, {"PLOWSKAR", "ShowTitle", "Window"});
    OpenTitle(game);
    Tap(game, VK_UP);
    ASSERT_EQ(TitleScene->CommandWindow.Cursor, 2);
    game.holdKey(VK_RETURN, 1);
    EXPECT_FALSE(game.runFrames(60));
    EXPECT_TRUE(game.ended());
    EXPECT_TRUE(platform::terminated());
}

}  // namespace
