// The sample game played from the title as a player would, through the
// main loop with key presses: the logo and the title, a new game on the
// town map with its opening messages, walking and talking (a face, choices,
// a number input), a door with its transition, the inn, saving at the
// crystal, F12, continue and load, a defeated party and the game over, the
// start-up arguments, and damaged saves on the load screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/QD_Database.h"
#include "database/QD_MapTree.h"
#include "database/QD_System.h"
#include "database/StreamUtils.h"
#include "graphics/GR_ChipSet.h"
#include "interpreter/QGD_SaveData.h"
#include "media/Sonovar.h"
#include "platform/Files.h"
#include "scenes/QS_Field.h"
#include "scenes/QS_SaveFile.h"
#include "scenes/QS_Title.h"
#include "platform/Folders.h"
#include "state/QGD_Party.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Picture.h"
#include "state/QGD_Player.h"
#include "state/StartupFlags.h"
#include "tests/e2e/PlaySession.h"
#include "tests/support/BoardImage.h"
#include "tools/sample/Art.h"
#include "tools/sample/SampleGame.h"
#include "tools/sample/SampleScript.h"

namespace {

using namespace tools;

constexpr int kSceneField = 0, kSceneSaveFile = 5, kSceneTitle = 6, kSceneGameOver = 7;

double FixedSaveTime() { return 46000.25; }

class PlayThrough : public e2e::PlayFixture {
protected:
    // Test play: no logo. Opens the title and starts a new game.
    void newGame()
    {
        start({"PLOWSKAR", "ShowTitle", "Window"});
        ASSERT_TRUE(runUntil([] { return TitleScene->CommandWindow.IsOpen(); }));
        tap(VK_RETURN);
        ASSERT_EQ(QelgSystem->SceneId, kSceneField);
    }
    // A new game with the opening read to its end.
    void newGamePastTheOpening()
    {
        newGame();
        readAll();
        ASSERT_TRUE(QelgSystem->GetSwitch(kSwIntroDone));
        ASSERT_FALSE(QelgScripter->IsRunning());
    }
    // The party put on a tile of the map the way a teleport does; waits
    // until the field shows again.
    void placeParty(int map, int x, int y, int direction)
    {
        FieldScene->QueueTeleport(map, x, y, direction);
        run(1);
        ASSERT_TRUE(runUntil([&] { return !FieldScene->TeleportPending && QelgParty->MapId == map; }));
        ASSERT_EQ(QelgParty->X, x);
        ASSERT_EQ(QelgParty->Y, y);
        ASSERT_EQ(session().board()->Brightness, 100);
    }
    static TQelgEventItem* named(const std::string& name)
    {
        for (TQelgEventItem& e : QelgMap->Events)
            if (e.MapEvent && e.MapEvent->Name == name) return &e;
        return nullptr;
    }
    static std::vector<uint8_t> saveBytes()
    {
        TWriteStream s;
        QelgSaveData->SaveToStream(s);
        return s.Data();
    }
    static std::vector<uint8_t> fileBytes(const std::string& path)
    {
        return platform::fileExists(path) ? platform::readFile(path) : std::vector<uint8_t>{};
    }
    // Saves at the town's crystal into the slot under the cursor.
    void saveAtTheCrystal()
    {
        placeParty(kMapTown, town::kCrystalX, town::kCrystalY + 1, kGoUp);
        tap(VK_RETURN);
        ASSERT_TRUE(runUntil(messageTyped));
        EXPECT_NE(MessageWindowInstance->Lines[0].find("crystal"), std::string::npos);
        tap(VK_RETURN);
        // The choices: "Save" is the first.
        ASSERT_TRUE(runUntil([] { return MessageWindowInstance->Active; }));
        tap(VK_RETURN);
        ASSERT_TRUE(runUntil([] { return QelgSystem->SceneId == kSceneSaveFile; }));
        run(1);  // the save screen opens
        ASSERT_TRUE(SaveFileScene->Opened);
        ASSERT_TRUE(SaveFileScene->SaveMode);
    }
};

// ------------------------------------------------------------ logo, title

TEST_F(PlayThrough, TheLogoFadesInAndOutThenTheTitleFadesInWithItsMusic)
{
    start({"Normal", "ShowTitle", "Window"});
    const size_t m = mark();
    run(1);
    EXPECT_FALSE(ShowStartLogo);
    const std::vector<int> seen = since(m);
    // The logo by 10 up and down, then the title picture by 3 before its
    // window opens, then the last fade by 20 has nothing left to do.
    EXPECT_TRUE(contains(seen, ramp(0, 100, 10)));
    EXPECT_TRUE(contains(seen, ramp(100, 0, -10)));
    EXPECT_TRUE(contains(seen, ramp(0, 100, 3)));
    EXPECT_TRUE(SonovarIsMusicPlaying());
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, QelSystem->TitleMusic.FileName);
    EXPECT_EQ(NimbraDrawInstance->ScreenMode(), smWindow);
    EXPECT_EQ(TitleScene->CommandWindow.Y, 148);
}

TEST_F(PlayThrough, HideTitleShowsNeitherPictureNorMusicAndWithoutWindowTheGameIsFullScreen)
{
    start({"Normal", "HideTitle"});
    EXPECT_EQ(NimbraDrawInstance->ScreenMode(), smFullScreen);
    ASSERT_TRUE(runUntil([] { return TitleScene->Opened && TitleScene->CommandWindow.IsOpen(); }));
    EXPECT_FALSE(ShowStartLogo) << "the logo still shows in normal play";
    EXPECT_FALSE(SonovarIsMusicPlaying());
    EXPECT_NE(QelgSystem->CurrentMusic.FileName, QelSystem->TitleMusic.FileName);
    TQelWindow& w = TitleScene->CommandWindow;
    EXPECT_EQ(w.Y, 88);
    // Around the window the screen is the system graphic's background.
    run(1);
    TNimbraBoard expected;
    expected.SetSize(320, 240);
    expected.FillRect(Bounds(0, 0, 320, 240), QelgSystem->SystemGraphic.BackgroundColor());
    const TNimbraBoard& screen = *session().board();
    int same = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 320; ++x) same += screen.Pixel(x, y) == expected.Pixel(x, y);
    EXPECT_EQ(same, 320 * 80);
}

// ------------------------------------------------------------ new game

TEST_F(PlayThrough, ANewGameStartsTheOpeningOnTheTownMapWithAFace)
{
    newGame();
    EXPECT_EQ(QelgParty->MapId, kMapTown);
    EXPECT_EQ(QelgParty->X, town::kStartX);
    EXPECT_EQ(QelgParty->Y, town::kStartY);
    EXPECT_EQ(session().board()->Brightness, 100);
    ASSERT_TRUE(runUntil(messageTyped));
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, std::string(kMusicTown));
    TQelMessageWindow& w = *MessageWindowInstance;
    ASSERT_EQ(w.LineCount(), 4);
    EXPECT_NE(w.Lines[1].find("Brookhaven"), std::string::npos);
    // The face is on the screen: drawing it again over the frame changes
    // nothing, and it is not blank.
    run(1);
    TNimbraSheet& face = QelgSystem->FaceSheet;
    ASSERT_EQ(face.Width, 48);
    TNimbraBoard again;
    again.SetSize(320, 240);
    CopyBoardPixels(again, *session().board());
    again.DrawSheet(w.X + 16, w.Y + 16, face, face.GetBoundsRect());
    EXPECT_EQ(testsupport::frameHash(again), testsupport::frameHash(*session().board()));
    int inked = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) inked += face.GetScanLine(y)[x] != 0;
    EXPECT_GT(inked, 200);
    EXPECT_TRUE(testsupport::writeBoardPng(*session().board(), testsupport::testOutputFolder() + "field_opening.png"));

    // The second message with the hero's name, then the opening is over.
    tap(VK_RETURN);
    ASSERT_TRUE(runUntil(messageTyped));
    EXPECT_NE(w.Lines[1].find(QelgPartyInfo->MemberAt(0)->GetName()), std::string::npos);
    tap(VK_RETURN);
    ASSERT_TRUE(runUntil([] { return !MessageWindowInstance->IsVisible(); }));
    EXPECT_TRUE(QelgSystem->GetSwitch(kSwIntroDone));
}

TEST_F(PlayThrough, TheFieldDrawsTheMapTilesAtTheScrollPosition)
{
    newGamePastTheOpening();
    run(2);
    // Every cell without a character or an upper tile, whose lower tile
    // is a solid chip, shows exactly that tile.
    TQelChipSetGraphic* tiles = ChipSetGraphicOf(*QelMap);
    ASSERT_NE(tiles, nullptr);
    FieldScene->Draw();
    const TNimbraBoard& screen = *session().board();
    TNimbraBoard expected;
    expected.SetSize(320, 240);
    const int ox = (QelgMap->ScrollX >> 4) & 15, oy = (QelgMap->ScrollY >> 4) & 15;
    int checked = 0, same = 0;
    for (int r = 1; r < 14; ++r)
        for (int c = 1; c < 19; ++c) {
            const int mx = (QelgMap->ScrollX >> 8) + c, my = (QelgMap->ScrollY >> 8) + r;
            const int lower = QelgMap->LowerTileAt(mx, my);
            if (lower < 5000 || !tiles->IsChipOpaque(lower) || QelgMap->UpperTileAt(mx, my) != 10000) continue;
            if ((QelgMap->LowerPassabilityOf(lower) & 0x10) != 0) continue;
            bool occupied = false;
            for (int i = 0; i < QelgMap->CharacterCount(); ++i) {
                TQelgCharacter* ch = QelgMap->CharacterAt(i);
                occupied |= std::abs(ch->ScreenX() - (16 * c - ox + 8)) < 32 && std::abs(ch->ScreenY() - (16 * r - oy + 16)) < 40;
            }
            if (occupied || QelgPicture->PictureById(1)->IsShown()) continue;
            tiles->DrawTile(expected, 16 * c - ox, 16 * r - oy, 16, lower, QelgSystem->FrameCount);
            ++checked;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    same += screen.Pixel(16 * c - ox + x, 16 * r - oy + y) == expected.Pixel(16 * c - ox + x, 16 * r - oy + y);
        }
    ASSERT_GT(checked, 10);
    EXPECT_EQ(same, checked * 256);
}

// ------------------------------------------------------------ walk, talk

TEST_F(PlayThrough, ThePartyWalksWithTheArrowKeysAndTheViewFollows)
{
    newGamePastTheOpening();
    const int x = QelgParty->X, y = QelgParty->Y, sy = QelgMap->ScrollY;
    session().holdKey(VK_UP, 40);
    run(20);
    EXPECT_EQ(QelgParty->X, x);
    EXPECT_LT(QelgParty->Y, y - 1);
    EXPECT_LT(QelgMap->ScrollY, sy);
    EXPECT_EQ(QelgParty->Facing, 0);
}

TEST_F(PlayThrough, ThePriestAsksAChoiceAndANumberAndRewardsTheRightGuess)
{
    newGamePastTheOpening();
    placeParty(kMapTown, town::kPriestX, town::kPriestY + 1, kGoUp);
    const int ethers = QelgPartyInfo->ItemCount(kItemEther);
    tap(VK_RETURN);
    ASSERT_TRUE(runUntil(messageTyped));
    EXPECT_EQ(QelgSystem->FaceName, std::string(kFaceSetTown));
    EXPECT_NE(MessageWindowInstance->Lines[0].find("Welcome"), std::string::npos);
    tap(VK_RETURN);
    // The four choices follow in the same window; the cursor moves with
    // the cursor sound and the first is taken.
    ASSERT_TRUE(runUntil([] { return MessageWindowInstance->Active && MessageWindowInstance->NumberDigits == 0; }));
    EXPECT_EQ(MessageWindowInstance->ItemCount, 4);
    tap(VK_DOWN);
    EXPECT_EQ(MessageWindowInstance->Cursor, 1);
    EXPECT_TRUE(soundPlaying("Cursor"));
    tap(VK_UP);
    tap(VK_RETURN);
    // The riddle's question, then one digit to enter: down three times
    // from 0 gives 7.
    ASSERT_TRUE(readMessage());
    ASSERT_TRUE(runUntil([] { return MessageWindowInstance->Active && MessageWindowInstance->NumberDigits == 1; }));
    for (int i = 0; i < 3; ++i) tap(VK_DOWN);
    EXPECT_EQ(MessageWindowInstance->NumberValue, 7);
    tap(VK_RETURN);
    ASSERT_TRUE(runUntil(messageTyped));
    EXPECT_EQ(QelgSystem->GetVariable(kVarGuess), 7);
    EXPECT_NE(MessageWindowInstance->Lines[0].find("Seven"), std::string::npos);
    EXPECT_TRUE(soundPlaying("Fanfare"));
    readAll();
    EXPECT_EQ(QelgPartyInfo->ItemCount(kItemEther), ethers + 1);
}

TEST_F(PlayThrough, TheChildTagsThePartyOnceAndThenLetsItWalkOn)
{
    newGamePastTheOpening();
    TQelgEventItem* child = named("Child");
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(runUntil([] { return messageTyped(); }, 3000));
    EXPECT_NE(MessageWindowInstance->Lines[0].find("Tag"), std::string::npos);
    readAll();
    EXPECT_TRUE(QelgSystem->GetSwitch(kSwChildTagged));
    EXPECT_EQ(child->ActivePageId(), 2);
    // No more tags: the party stands free.
    run(600);
    EXPECT_FALSE(MessageWindowInstance->IsVisible());
}

// ------------------------------------------------------------ door, inn

TEST_F(PlayThrough, TheInnDoorFadesOutAndInOntoTheHouseMap)
{
    newGamePastTheOpening();
    placeParty(kMapTown, town::kInnDoorX, town::kInnDoorY + 1, kGoUp);
    const size_t m = mark();
    session().holdKey(VK_UP, 2);
    ASSERT_TRUE(runUntil([] { return QelgParty->MapId == kMapHouse; }, 200));
    run(1);
    EXPECT_EQ(QelgParty->X, house::kInnExitX);
    EXPECT_EQ(QelgParty->Y, house::kExitY - 1);
    EXPECT_EQ(QelgParty->Direction, 0);
    EXPECT_EQ(QelgMap->Width(), house::kWidth);
    // The teleport's erase and show are transition 0: out by 3 from the
    // town, in by 3 onto the house.
    const std::vector<int> seen = since(m);
    EXPECT_TRUE(contains(seen, ramp(100, 0, -3)));
    EXPECT_TRUE(contains(seen, ramp(0, 100, 3)));
    EXPECT_EQ(session().board()->Brightness, 100);
    EXPECT_TRUE(testsupport::writeBoardPng(*session().board(), testsupport::testOutputFolder() + "field_house.png"));
}

TEST_F(PlayThrough, TheInnRestsThePartyForItsPriceAndTheMusicComesBack)
{
    newGamePastTheOpening();
    placeParty(kMapHouse, house::kInnkeeperX, house::kInnCounterY + 1, kGoUp);
    const std::string houseMusic = QelgSystem->CurrentMusic.FileName;
    QelgPartyInfo->Gold = 100;
    TQelgPlayerItem* hero = QelgPartyInfo->MemberAt(0);
    hero->Hp = 1;
    tap(VK_RETURN);
    ASSERT_TRUE(runUntil([] { return MessageWindowInstance->Active; }));
    EXPECT_TRUE(MessageWindowInstance->InnMode);
    EXPECT_TRUE(MessageWindowInstance->GoldWindow.IsVisible());
    const size_t m = mark();
    const uint64_t t0 = time.nowMs();
    tap(VK_RETURN);  // stay
    ASSERT_TRUE(runUntil([] { return QelgPartyInfo->MemberAt(0)->Hp > 1; }, 50));
    EXPECT_EQ(hero->Hp, hero->GetMaxHp());
    EXPECT_EQ(QelgPartyInfo->Gold, 80);
    const std::vector<int> seen = since(m);
    EXPECT_TRUE(contains(seen, ramp(100, 0, -3)));
    EXPECT_TRUE(contains(seen, ramp(0, 100, 3)));
    // The rest lasts at most 600 frames between the fades.
    EXPECT_LE(time.nowMs() - t0, (34u + 600u + 34u + 10u) * 1000 / 60);
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, houseMusic);
    readAll();
}

// ------------------------------------------------------- save and load

TEST_F(PlayThrough, SavingAtTheCrystalWritesSlotOneAndContinueLoadsItBack)
{
    newGamePastTheOpening();
    QelgSaveHeader->Now = FixedSaveTime;
    saveAtTheCrystal();
    EXPECT_EQ(SaveFileScene->CursorSlot, 1);
    EXPECT_TRUE(testsupport::writeBoardPng(*session().board(), testsupport::testOutputFolder() + "save_screen.png"));
    const std::string path = QelgSaveData->GetSlotFileName(1);
    ASSERT_FALSE(platform::fileExists(path));
    tap(VK_RETURN);
    ASSERT_TRUE(platform::fileExists(path));
    EXPECT_EQ(QelgSystem->SceneId, kSceneField);
    EXPECT_EQ(QelgSystem->SaveCount, 1);
    EXPECT_EQ(QelgSystem->LastSaveSlot, 1);
    // The file is the game as it stands, with the count and slot set
    // before it was written (and the save screen as its scene).
    const std::vector<uint8_t> saved = fileBytes(path);
    ASSERT_GT(saved.size(), 12u);
    EXPECT_EQ(std::string(saved.begin() + 1, saved.begin() + 12), "QelSaveData");
    QelgSystem->SceneId = kSceneSaveFile;
    EXPECT_EQ(saved, saveBytes());
    QelgSystem->SceneId = kSceneField;
    readAll();

    // Walk away and change things, then F12.
    const int x = QelgParty->X, y = QelgParty->Y, gold = QelgPartyInfo->Gold;
    QelgPartyInfo->Gold = gold + 321;
    session().holdKey(VK_LEFT, 30);
    run(10);
    ASSERT_NE(QelgParty->X, x);
    testsupport::pushKeyDown(VK_F12);
    testsupport::pushKeyUp(VK_F12);
    run(1);
    ASSERT_EQ(session().resets(), 1);
    EXPECT_EQ(QelgSystem->SceneId, kSceneTitle);

    // Continue is offered now and opens the load screen on the newest slot.
    ASSERT_TRUE(runUntil([] { return TitleScene->Opened && TitleScene->CommandWindow.IsOpen(); }));
    EXPECT_TRUE(TitleScene->ContinueEnabled);
    tap(VK_DOWN);
    tap(VK_RETURN);
    ASSERT_EQ(QelgSystem->SceneId, kSceneSaveFile);
    run(1);
    EXPECT_FALSE(SaveFileScene->SaveMode);
    EXPECT_EQ(SaveFileScene->CursorSlot, 1);
    EXPECT_GT(SaveFileScene->Panel(1).SaveTime, 0);
    EXPECT_EQ(SaveFileScene->Panel(2).SaveTime, 0);

    // The load: the music fades and stops, the field fades in by 3 with the
    // saved music started again.
    const size_t m = mark();
    tap(VK_RETURN);  // the pass that loads ends at the change of scene
    EXPECT_EQ(QelgSystem->SceneId, kSceneField);
    EXPECT_EQ(QelgParty->MapId, kMapTown);
    EXPECT_EQ(QelgParty->X, x);
    EXPECT_EQ(QelgParty->Y, y);
    EXPECT_EQ(QelgPartyInfo->Gold, gold);
    EXPECT_TRUE(QelgSystem->GetSwitch(kSwIntroDone));
    EXPECT_EQ(QelgSystem->SaveCount, 1);
    EXPECT_TRUE(contains(since(m), ramp(0, 100, 3)));
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, std::string(kMusicTown));
    EXPECT_EQ(QelgSystem->CurrentMusic.FadeIn, 0);
    EXPECT_TRUE(SonovarIsMusicPlaying());
    // Read back, the game saves to the same bytes but for the music's
    // fade-in, which the load clears.
    QelgSystem->CurrentMusic.FadeIn = 1000;
    QelgSystem->SceneId = kSceneSaveFile;
    EXPECT_EQ(saveBytes(), saved);
    QelgSystem->SceneId = kSceneField;
    QelgSystem->CurrentMusic.FadeIn = 0;
    run(6);
    EXPECT_TRUE(FieldScene->Opened);
}

TEST_F(PlayThrough, CancelOnTheSaveScreenWritesNothingAndGoesBackToTheField)
{
    newGamePastTheOpening();
    saveAtTheCrystal();
    tap(VK_ESCAPE);
    EXPECT_EQ(QelgSystem->SceneId, kSceneField);
    EXPECT_FALSE(platform::fileExists(QelgSaveData->GetSlotFileName(1)));
    EXPECT_EQ(QelgSystem->SaveCount, 0);
    run(2);
    EXPECT_TRUE(FieldScene->Opened);
}

TEST_F(PlayThrough, ASaveThatCannotBeWrittenBuzzesAndStaysWithTheCountUnchanged)
{
    newGamePastTheOpening();
    // The slot's name is taken by a folder: the finished file cannot
    // replace it.
    const std::string path = QelgSaveData->GetSlotFileName(1);
    ASSERT_TRUE(platform::createDirectories(path));
    saveAtTheCrystal();
    tap(VK_RETURN);
    EXPECT_EQ(QelgSystem->SceneId, kSceneSaveFile);
    EXPECT_TRUE(soundPlaying("Buzzer"));
    EXPECT_TRUE(SaveFileScene->Opened);
    EXPECT_EQ(QelgSystem->SaveCount, 0);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // Another slot takes the save.
    tap(VK_DOWN);
    tap(VK_RETURN);
    EXPECT_EQ(QelgSystem->SceneId, kSceneField);
    EXPECT_EQ(QelgSystem->SaveCount, 1);
    EXPECT_EQ(QelgSystem->LastSaveSlot, 2);
    EXPECT_TRUE(platform::fileExists(QelgSaveData->GetSlotFileName(2)));
}

TEST_F(PlayThrough, DamagedSavesShowEmptyOrRefuseWithTheBuzzerAndTheOthersStillLoad)
{
    newGamePastTheOpening();
    QelgSaveHeader->Now = FixedSaveTime;
    ASSERT_TRUE(QelgSaveData->SaveSlot(1));
    const std::vector<uint8_t> good = fileBytes(QelgSaveData->GetSlotFileName(1));
    // Slot 2: garbage. Slot 3: the header entry, then a broken rest.
    platform::writeFileAtomic(QelgSaveData->GetSlotFileName(2), std::string("not a save at all"));
    size_t pos = 12;  // after the header string: entry 100's id and length
    ASSERT_EQ(good[pos], 100);
    ++pos;
    size_t length = 0;
    while (good[pos] & 0x80) length = (length << 7) | (good[pos++] & 0x7F);
    length = (length << 7) | good[pos++];
    std::vector<uint8_t> broken(good.begin(), good.begin() + std::ptrdiff_t(pos + length));
    for (uint8_t b : {101, 90, 1}) broken.push_back(b);
    platform::writeFileAtomic(QelgSaveData->GetSlotFileName(3), broken);
    testsupport::pushKeyDown(VK_F12);
    testsupport::pushKeyUp(VK_F12);
    run(1);
    ASSERT_TRUE(runUntil([] { return TitleScene->Opened && TitleScene->CommandWindow.IsOpen(); }));
    tap(VK_DOWN);
    tap(VK_RETURN);
    run(1);
    ASSERT_TRUE(SaveFileScene->Opened);
    EXPECT_GT(SaveFileScene->Panel(1).SaveTime, 0);
    EXPECT_EQ(SaveFileScene->Panel(2).SaveTime, 0) << "unreadable: shown empty";
    EXPECT_GT(SaveFileScene->Panel(3).SaveTime, 0) << "its header reads";
    EXPECT_EQ(SaveFileScene->CursorSlot, 1) << "equal times: the first";

    // The empty slot buzzes at once.
    tap(VK_DOWN);
    tap(VK_RETURN);
    EXPECT_TRUE(soundPlaying("Buzzer"));
    EXPECT_EQ(QelgSystem->SceneId, kSceneSaveFile);
    // The broken one fades as a load does, then buzzes and the list comes
    // back.
    tap(VK_DOWN);
    ASSERT_EQ(SaveFileScene->CursorSlot, 3);
    tap(VK_RETURN);
    EXPECT_EQ(QelgSystem->SceneId, kSceneSaveFile);
    EXPECT_TRUE(soundPlaying("Buzzer"));
    run(1);
    EXPECT_TRUE(SaveFileScene->Opened);
    EXPECT_EQ(session().board()->Brightness, 100);
    // Slot 1 still loads.
    tap(VK_UP);
    tap(VK_UP);
    ASSERT_EQ(SaveFileScene->CursorSlot, 1);
    tap(VK_RETURN);
    EXPECT_EQ(QelgSystem->SceneId, kSceneField);
    EXPECT_EQ(QelgParty->MapId, kMapTown);
    run(3);
}

TEST_F(PlayThrough, CancelOnTheLoadScreenGoesBackToTheTitleOnContinue)
{
    newGamePastTheOpening();
    ASSERT_TRUE(QelgSaveData->SaveSlot(4));
    testsupport::pushKeyDown(VK_F12);
    testsupport::pushKeyUp(VK_F12);
    run(1);
    ASSERT_TRUE(runUntil([] { return TitleScene->Opened && TitleScene->CommandWindow.IsOpen(); }));
    tap(VK_DOWN);
    tap(VK_RETURN);
    run(1);
    EXPECT_EQ(SaveFileScene->CursorSlot, 4);
    EXPECT_EQ(SaveFileScene->TopSlot, 2);
    tap(VK_ESCAPE);
    EXPECT_EQ(QelgSystem->SceneId, kSceneTitle);
    run(1);
    EXPECT_TRUE(TitleScene->CommandWindow.IsOpen());
    EXPECT_EQ(TitleScene->CommandWindow.Cursor, 1);
}

// ------------------------------------------------------------ game over

TEST_F(PlayThrough, ADefeatedPartyOnTheFieldEndsInTheGameOverAndBackToTheTitle)
{
    newGamePastTheOpening();
    for (int i = 0; i < QelgPartyInfo->MemberCount(); ++i) QelgPartyInfo->MemberAt(i)->Hp = 0;
    const size_t m = mark();
    FieldScene->CheckPartyDefeated();
    EXPECT_EQ(QelgSystem->SceneId, kSceneGameOver);
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, QelSystem->GameOverMusic.FileName);
    EXPECT_TRUE(contains(since(m), ramp(100, 0, -3)));
    run(1);
    ASSERT_TRUE(runUntil([] { return NimbraDrawInstance->Board()->Brightness == 100; }, 200));
    run(5);
    tap(VK_RETURN);
    ASSERT_TRUE(runUntil([&] { return session().resets() == 1; }, 300));
    EXPECT_EQ(QelgSystem->SceneId, kSceneTitle);
}

}  // namespace
