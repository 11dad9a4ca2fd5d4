// Screen, picture, music, key-input, system-setting and permission
// commands: what each leaves in the screen effects, the pictures, the
// system record and the interpreter's key state; game over and the return
// to the title.
#include <gtest/gtest.h>

#include "media/AudioSonovar.h"
#include "media/MultiInput.h"
#include "media/NimbraDraw.h"
#include "media/Sonovar.h"
#include "media/WavePlayer.h"
#include "platform/AudioDevice.h"
#include "tests/media/AudioFixtures.h"
#include "tests/interpreter/ScripterRig.h"

using scripttest::Script;

namespace {

// Runs short scripts of event commands and reads back what they leave in the shared objects
// QelgScreen, QelgPicture, QelgSystem and MultiInputInstance. Each test gets a fresh fixture, in
// which rig is declared before main and so is built first and destroyed last. Run takes a script
// to its end, and state from one Run carries over to the next within a test. Tests that look at a
// waiting or interrupted script call Start and Update themselves and set the pressed keys between
// the updates.
class Effects : public ::testing::Test {
protected:
    Effects()
    {
        // The picture commands need a real file to load. It is 8 by 8 pixels, each holding palette
        // index 1, which is white; index 0 is black.
        tools::IndexedImage image;
        image.width = 8;
        image.height = 8;
        image.pixels.assign(64, 1);
        image.palette = {0, 0, 0, 255, 255, 255};
        tools::writeImageFile(rig.game.write("Picture/Ball.png"), tools::encodePng8(image));
    }
    scripttest::Rig rig;
    TQelgScripter main;

    void Run(const Script& s)
    {
        main.Start(0, s.list);
        rig.RunMain(main, 2000);
        // A failed assertion leaves this helper but not the calling test, which goes on with its
        // own checks.
        ASSERT_FALSE(main.IsRunning());
    }
};

TEST_F(Effects, TintFlashShakeAndWeatherReachTheScreen)
{
    // The duration is given in tenths of a second at 6 frames each, so 5 becomes 30 frames. The
    // last parameter is the wait flag, off here.
    Run(Script().Line(11030, {10, 20, 30, 40, 5, 0}).End());
    EXPECT_EQ(QelgScreen->TargetRed, 10);
    EXPECT_EQ(QelgScreen->TargetSaturation, 40);
    EXPECT_EQ(QelgScreen->TintFrames, 30);

    Run(Script().Line(11040, {1, 2, 3, 20, 2, 0}).End());  // 6 parameters: mode 0
    EXPECT_EQ(QelgScreen->FlashMode, 0);
    EXPECT_EQ(QelgScreen->FlashFrames, 12);
    EXPECT_EQ(QelgScreen->FlashRed, 1);
    Run(Script().Line(11040, {1, 2, 3, 20, 2, 0, 1}).End());
    EXPECT_EQ(QelgScreen->FlashMode, 1);
    Run(Script().Line(11040, {1, 2, 3, 20, 2, 0, 2}).End());
    EXPECT_EQ(QelgScreen->FlashMode, 2);
    // The previous run left mode 2, so the check fails if an unknown mode 3 is stored or falls
    // back to mode 0.
    Run(Script().Line(11040, {9, 9, 9, 9, 9, 0, 3}).End());
    EXPECT_EQ(QelgScreen->FlashMode, 2) << "an unknown mode does nothing";

    Run(Script().Line(11050, {4, 5, 2, 0}).End());  // 4 parameters: once
    EXPECT_EQ(QelgScreen->ShakeMode, 0);
    EXPECT_EQ(QelgScreen->ShakeFrames, 12);
    EXPECT_EQ(QelgScreen->ShakeStrength, 4);
    // The fifth parameter is the mode. Mode 1 shakes on and replaces the 12 frames worked out from
    // the duration with 65535; mode 2 below ends it by setting the count to 0.
    Run(Script().Line(11050, {4, 5, 2, 0, 1}).End());
    EXPECT_EQ(QelgScreen->ShakeMode, 1);
    EXPECT_EQ(QelgScreen->ShakeFrames, 65535);
    Run(Script().Line(11050, {4, 5, 2, 0, 2}).End());
    EXPECT_EQ(QelgScreen->ShakeFrames, 0);

    Run(Script().Line(11070, {2, 1}).End());
    EXPECT_EQ(QelgScreen->Weather, 2);
    EXPECT_EQ(QelgScreen->WeatherStrength, 1);
}

TEST_F(Effects, PicturesShowMoveAndEraseByTheirParameterCounts)
{
    // In order: picture id, position source, x, y, fixed to the map, zoom, top transparency,
    // transparent color, red, green, blue, saturation, effect and its power. The number of
    // parameters selects the layout, so adding one changes how p14 is read.
    std::vector<int32_t> show = {3, 0, 100, 60, 1, 150, 20, 1, 90, 80, 70, 60, 1, 8, 0};  // 15 parameters
    Run(Script().Line(11110, show, 0, "Ball").End());
    // The reference is kept for the whole test; the later commands must change this same picture
    // object.
    TQelgPictureItem& p = *QelgPicture->PictureById(3);
    EXPECT_TRUE(p.IsShown());
    EXPECT_EQ(p.X, 100);
    EXPECT_EQ(p.Y, 60);
    EXPECT_TRUE(p.MapFixed);
    EXPECT_EQ(p.Zoom, 150);
    EXPECT_EQ(p.TopTransparency, 20);
    EXPECT_EQ(p.BottomTransparency, 20) << "15 parameters: the top transparency for both halves";
    EXPECT_TRUE(p.TransparentColor);
    EXPECT_EQ(p.Red, 90);
    EXPECT_EQ(p.Saturation, 60);
    EXPECT_EQ(p.Effect, 1);
    EXPECT_EQ(p.Power, 8);

    show.push_back(0);
    show[14] = 55;  // 16 parameters: p14 is the bottom half
    QelgSystem->SetVariable(4, 30);
    QelgSystem->SetVariable(5, 40);
    // Position source 1 turns p2 and p3 into variable ids: variables 4 and 5 hold 30 and 40.
    show[1] = 1;
    show[2] = 4;
    show[3] = 5;
    Run(Script().Line(11110, show, 0, "Ball").End());
    EXPECT_EQ(p.BottomTransparency, 55);
    EXPECT_EQ(p.X, 30) << "the position from variables";
    EXPECT_EQ(p.Y, 40);

    // Move: 16 parameters, then 17 with the bottom transparency in p16.
    std::vector<int32_t> move = {3, 0, 200, 100, 0, 50, 10, 0, 100, 100, 100, 100, 0, 0, 1, 0};
    // p14 is the duration, 1 tenth or 6 frames, and p15 the wait flag. With 16 parameters the
    // single transparency 10 in p6 serves both halves.
    Run(Script().Line(11120, move).End());
    EXPECT_EQ(p.TargetX, 200);
    EXPECT_EQ(p.TargetZoom, 50);
    EXPECT_EQ(p.TargetBottomTransparency, 10);
    EXPECT_EQ(p.FramesLeft, 6);
    move.push_back(70);
    move[15] = 1;  // wait
    // One Update instead of Run, so that the wait can be seen while it lasts. The move takes 6
    // frames and the frame that starts it is the first of them, which leaves 5.
    main.Start(0, Script().Line(11120, move).Set(1, 1).End().list);
    main.Update();
    EXPECT_EQ(p.TargetBottomTransparency, 70);
    EXPECT_EQ(main.WaitCount, 5) << "the wait flag waits for the move";

    Run(Script().Line(11130, {3}).End());
    EXPECT_FALSE(p.IsShown());
}

TEST_F(Effects, PictureNumbersOutside1To50AreIgnored)
{
    // The ids lie just outside both ends, and one is negative.
    for (int id : {0, 51, -1}) {
        const std::vector<int32_t> show = {id, 0, 10, 10, 0, 100, 0, 0, 100, 100, 100, 100, 0, 0, 0};
        EXPECT_NO_THROW(Run(Script().Line(11110, show, 0, "Ball").Line(11130, {id}).End())) << id;
    }
    // Looking at all 50 pictures also catches an id that was clamped to 1 or 50 instead of being
    // ignored.
    for (int id = 1; id <= 50; ++id) EXPECT_FALSE(QelgPicture->PictureById(id)->IsShown());
}

TEST_F(Effects, MusicCommandsGoThroughTheSystemRecord)
{
    // The parameters are fade-in, volume, tempo and balance.
    Run(Script().Line(11510, {500, 80, 110, 40}, 0, "Theme").End());
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, "Theme");
    EXPECT_EQ(QelgSystem->CurrentMusic.FadeIn, 500);
    EXPECT_EQ(QelgSystem->CurrentMusic.Volume, 80);
    EXPECT_EQ(QelgSystem->CurrentMusic.Tempo, 110);
    EXPECT_EQ(QelgSystem->CurrentMusic.Balance, 40);
    // 11530 memorizes the current music, so it has to run before "Other" replaces "Theme". 11520
    // then fades the music out and marks it stopped.
    Run(Script().Line(11530).Line(11510, {0, 100, 100, 50}, 0, "Other").Line(11520, {1000}).End());
    EXPECT_TRUE(QelgSystem->MusicStopped);
    EXPECT_EQ(QelgSystem->MemorizedMusic.FileName, "Theme");
    Run(Script().Line(11540).End());
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, "Theme");
    EXPECT_EQ(QelgSystem->CurrentMusic.FadeIn, 0) << "the memorized music plays without its fade-in";
    // 80 belongs to "Theme"; "Other" was played at 100, so the settings come from the memorized
    // record.
    EXPECT_EQ(QelgSystem->CurrentMusic.Volume, 80);
    EXPECT_FALSE(QelgSystem->MusicStopped);
}

TEST_F(Effects, PlaySoundPlaysWithItsSettingsAndOffStopsEverySound)
{
    // The device is a shared instance, so the offline mode is set before the sound system is
    // created and taken back after it is freed.
    platform::AudioDevice::instance().setOffline(true, 48000);
    audiotest::writeFile(rig.game.write("Sound/Chime.wav"),
                         audiotest::pcmWave(1, 8000, 8, std::string(8000, char(0xA0))));
    ASSERT_TRUE(SonovarCreate());
    ASSERT_TRUE(SonovarOpenWave());
    Run(Script().Line(11550, {60, 100, 20}, 0, "Chime").End());
    const int slot = SonovarInstance->FindSoundSlot(ExpandFileName(rig.game / "Sound/Chime.wav"));
    // The slot is used as an index next, so a sound that was not found has to end the test here.
    ASSERT_GE(slot, 0);
    TWaveBuffer& sound = *SonovarInstance->Wave->GetSound(slot);
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_EQ(sound.Volume[0], 60);
    EXPECT_EQ(sound.Balance[0], 20);
    // The name "(OFF)" is a command to stop, not a file. The loop covers all slots, not just the
    // one that held the chime.
    Run(Script().Line(11550, {100, 100, 50}, 0, "(OFF)").End());
    for (int i = 0; i < TAudioSonovar::kSoundSlots; ++i)
        EXPECT_FALSE(SonovarInstance->Wave->GetSound(i)->IsPlaying()) << i;
    SonovarFree();
    platform::AudioDevice::instance().setOffline(false);
}

TEST_F(Effects, SystemMusicSoundsGraphicAndTransitionsChangeTheirSlotOnly)
{
    // Slot 6 is the game over music and 7 is past the last slot. The name "Gloom" must survive the
    // second command, which rules out clamping 7 to 6.
    Run(Script().Line(10660, {6, 100, 90, 100, 50}, 0, "Gloom").Line(10660, {7, 0, 90, 100, 50}, 0, "None").End());
    EXPECT_EQ(QelgSystem->GetGameOverMusic().FileName, "Gloom");
    EXPECT_EQ(QelgSystem->GetGameOverMusic().Volume, 90);
    EXPECT_NE(QelgSystem->GetTitleMusic().FileName, "None");
    Run(Script().Line(10660, {0, 0, 70, 100, 50}, 0, "Fight").End());
    EXPECT_EQ(QelgSystem->GetBattleMusic().FileName, "Fight");

    // Sounds work the same way: 11 is the item sound, 12 has no slot. They have no fade-in, so the
    // volume is the second parameter.
    Run(Script().Line(10670, {11, 60, 100, 50}, 0, "Gulp").Line(10670, {12, 60, 100, 50}, 0, "No").End());
    EXPECT_EQ(QelgSystem->GetItemUseSound().FileName, "Gulp");
    EXPECT_EQ(QelgSystem->GetItemUseSound().Volume, 60);
    Run(Script().Line(10670, {0, 60, 100, 50}, 0, "Tick").End());
    EXPECT_EQ(QelgSystem->GetCursorSound().FileName, "Tick");

    // Transition 5 keeps its 7 although slot 6 is written afterwards.
    Run(Script().Line(10690, {5, 7}).Line(10690, {6, 9}).Line(10690, {0, 3}).End());
    EXPECT_EQ(QelgSystem->GetBattleEndShowTransition(), 7);
    EXPECT_EQ(QelgSystem->GetTeleportEraseTransition(), 3);
}

TEST_F(Effects, PermissionsAndTheMenuAndSaveScenes)
{
    // All four permissions are cleared first, so that the true values below come from the commands
    // and not from a default.
    Run(Script().Line(11820, {0}).Line(11840, {0}).Line(11930, {0}).Line(11960, {0}).End());
    EXPECT_FALSE(QelgSystem->TeleportAllowed);
    EXPECT_FALSE(QelgSystem->EscapeAllowed);
    EXPECT_FALSE(QelgSystem->SaveAllowed);
    EXPECT_FALSE(QelgSystem->MenuAllowed);
    Run(Script().Line(11820, {1}).Line(11960, {1}).End());
    EXPECT_TRUE(QelgSystem->TeleportAllowed);
    EXPECT_TRUE(QelgSystem->MenuAllowed);
    // The scene change stops the pass before the next line, so the script cannot be taken to its
    // end with Run. Saving is still forbidden at this point, and the command sets the scene all
    // the same.
    main.Start(0, Script().Line(11910).Set(1, 1).End().list);
    main.Update();
    EXPECT_EQ(QelgSystem->SceneId, 5);
    EXPECT_EQ(rig.Var(1), 0);
}

// ------------------------------------------------------------ key input

struct KeyCase {
    const char* name;
    // The variable that receives the code, the wait flag, then the accepted keys, whose places
    // depend on the number of parameters.
    std::vector<int32_t> params;
    uint32_t pressed;
    // 1 to 4 for down, left, right and up, 5 decision, 6 cancel, 10 plus the digit, 20 and 21 for
    // plus and minus. 0 means that no accepted key came and the input goes on waiting.
    int code;
};

TEST_F(Effects, KeyInputLayoutsByParameterCountAndTheCodeOfEachGroup)
{
    const KeyCase cases[] = {
        {"decision", {1, 1, 1, 1, 1}, IB_DECISION, 5},
        {"arrows from presses: up wins", {1, 1, 1, 0, 0}, IB_UP | IB_DOWN, 4},
        {"arrows: right before left", {1, 1, 1, 0, 0}, IB_LEFT | IB_RIGHT, 3},
        {"cancel over decision", {1, 1, 0, 1, 1}, IB_DECISION | IB_CANCEL, 6},
        {"digits: the highest wins", {1, 1, 0, 0, 0, 1, 0, 0, 0}, (IB_DIGIT0 << 3) | (IB_DIGIT0 << 7), 17},
        {"operators", {1, 1, 0, 0, 0, 0, 1, 0, 0}, IB_MINUS | IB_PLUS, 21},
        {"ten parameters: shift and single directions", {1, 1, 1, 0, 0, 1, 0, 1, 0, 0}, IB_SHIFT | IB_LEFT, 2},
        {"ten parameters drop the arrow group", {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, IB_UP, 0},
        {"ten parameters with all four directions are the arrows", {1, 1, 0, 0, 0, 0, 1, 1, 1, 1},
         IB_UP | IB_LEFT, 4},
        {"the four directions as the arrow group yield to the decision key", {1, 1, 0, 1, 0, 0, 1, 1, 1, 1},
         IB_DECISION | IB_LEFT, 5},
        {"single directions replace the decision key", {1, 1, 0, 1, 0, 0, 1, 1, 1, 0}, IB_DECISION | IB_LEFT, 2},
        {"fourteen parameters", {1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0}, IB_RIGHT | IB_SHIFT, 3},
        {"a key that is not accepted", {1, 1, 0, 1, 0}, IB_CANCEL, 0},
    };
    for (const KeyCase& c : cases) {
        // -1 is no key code, so reading 0 below proves that the command wrote the variable while
        // still waiting.
        QelgSystem->SetVariable(1, -1);
        main.Start(0, Script().Line(11610, c.params).Set(2, 1).End().list);
        main.Update();
        EXPECT_TRUE(main.KeyPending) << c.name;
        EXPECT_EQ(rig.Var(1), 0) << c.name << ": 0 while no key came";
        MultiInputInstance->Pressed = c.pressed;
        // The first Update started the input without a key; this one sees the press and either
        // stores its code or stays pending.
        main.Update();
        EXPECT_EQ(rig.Var(1), c.code) << c.name;
        EXPECT_EQ(main.KeyPending, c.code == 0) << c.name;
        // Cleared so that the next case starts its input without a pressed key.
        MultiInputInstance->Pressed = 0;
    }
}

TEST_F(Effects, KeyInputWithoutWaitingReadsTheKeysHeldNow)
{
    QelgSystem->SetVariable(1, 9);
    MultiInputInstance->Held = 0;
    MultiInputInstance->Direction = 0;
    // The second parameter 0 turns waiting off: the command stores 0 over the 9 at once and the
    // script ends.
    Run(Script().Line(11610, {1, 0, 1, 1, 1}).End());
    EXPECT_EQ(rig.Var(1), 0);
    Run(Script().Line(11610, {1, 0, 1, 1, 1}).End());
    // Direction 6 halves to 3, the same code a press of the right arrow gives.
    MultiInputInstance->Direction = 6;
    Run(Script().Line(11610, {1, 0, 1, 0, 0}).End());
    EXPECT_EQ(rig.Var(1), 3) << "held: the direction value divided by 2";
    MultiInputInstance->Direction = 0;
}

TEST_F(Effects, ATimedKeyInputStoresTheTenthsUntilTheKey)
{
    // p7 names the variable for the time and p8 turns the timing on.
    main.Start(0, Script().Line(11610, {1, 1, 0, 1, 0, 0, 0, 2, 1}).End().list);
    for (int i = 0; i < 30; ++i) main.Update();
    MultiInputInstance->Pressed = IB_DECISION;
    main.Update();
    MultiInputInstance->Pressed = 0;
    EXPECT_EQ(rig.Var(1), 5);
    // 30 updates without a key and one with it make 31 frames, or 5 full tenths. The decision code
    // in variable 1 is also 5, by coincidence.
    EXPECT_EQ(rig.Var(2), 31 / 6);
}

TEST_F(Effects, AWaitForAKeyEndsOnTheDecisionKeyOrAnAcceptedKey)
{
    // The second parameter 1 makes the wait last until a key. No key input ran before, so there
    // are no accepted keys besides decision.
    main.Start(0, Script().Line(11410, {0, 1}).Set(1, 1).End().list);
    main.Update();
    main.Update();
    EXPECT_EQ(rig.Var(1), 0);
    MultiInputInstance->Pressed = IB_CANCEL;
    main.Update();
    EXPECT_EQ(rig.Var(1), 0) << "cancel is no key the last key input accepted";
    MultiInputInstance->Pressed = IB_DECISION;
    main.Update();
    MultiInputInstance->Pressed = 0;
    EXPECT_EQ(rig.Var(1), 1);
}

// ------------------------------------------------------------ leaving

TEST_F(Effects, GameOverPlaysItsMusicFadesOutAndSetsTheGameOverScene)
{
    Run(Script().Line(10660, {6, 0, 100, 100, 50}, 0, "Gloom").End());
    main.Start(0, Script().Line(12420).Set(1, 1).End().list);
    // A single Update has to start the music, darken the screen and set the scene, and it must
    // stop before the next line.
    main.Update();
    EXPECT_EQ(QelgSystem->SceneId, 7);
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, "Gloom");
    EXPECT_EQ(rig.screen().Brightness, 0);
    EXPECT_EQ(rig.Var(1), 0);
}

TEST_F(Effects, ReturnToTitleRaisesTheReset)
{
    main.Start(0, Script().Line(12510).Set(1, 1).End().list);
    // The reset leaves Update as an exception, so the line after the command is not reached.
    EXPECT_THROW(main.Update(), ENimbraDrawReset);
    EXPECT_EQ(rig.Var(1), 0);
}

TEST_F(Effects, EraseScreenWaitsForTheMessageWindowAndErasesOnlyAShownScreen)
{
    // The open window holds the erase back; once it is closed the same command goes through
    // without a new Start.
    rig.window->Open();
    main.Start(0, Script().Line(11010, {0}).End().list);
    main.Update();
    EXPECT_TRUE(main.IsRunning()) << "waits while the window shows";
    rig.window->Close();
    rig.RunMain(main);
    EXPECT_FALSE(main.IsRunning());
    EXPECT_EQ(rig.screen().Brightness, 0) << "erased";
    Run(Script().Line(11010, {0}).End());
    EXPECT_EQ(rig.screen().Brightness, 0) << "already black: nothing more";
    Run(Script().Line(11020, {0}).End());
    EXPECT_EQ(rig.screen().Brightness, 100) << "shown again";
}

TEST_F(Effects, AMovieWithoutAnAreaOnTheScreenPlaysNothing)
{
    Run(Script().Line(11510, {0, 100, 100, 50}, 0, "Theme").End());
    // One area has no width, one has a negative height, and one starts at x 400, outside the
    // screen.
    for (std::vector<int32_t> p : {std::vector<int32_t>{0, 0, 0, 0, 100}, {0, 0, 0, 100, -5}, {0, 400, 0, 50, 50}}) {
        Run(Script().Line(11560, p, 0, "Clip").End());
        EXPECT_FALSE(NimbraDrawInstance->MoviePlaying);
    }
}

}  // namespace
