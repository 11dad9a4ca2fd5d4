// The field scene's own rules on the sample game's maps: the drawing order
// of the characters, the tile origin under a shake, cells without a lower
// tile, the timers' place, the battle start with its flash and condition
// rolls, the teleport's erase, hold-back and show rules, the inn without
// music, the defeated-party check and the F9 key of test play.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "database/QD_Database.h"
#include "database/QD_MonGroup.h"
#include "database/QD_System.h"
#include "graphics/GR_ChipSet.h"
#include "scenes/QS_Battle.h"
#include "scenes/QS_Field.h"
#include "scenes/QS_Title.h"
#include "state/QGD_Party.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Picture.h"
#include "state/QGD_Player.h"
#include "state/QGD_Screen.h"
#include "state/QGD_Ship.h"
#include "tests/e2e/PlaySession.h"
#include "tests/support/BoardImage.h"
#include "tools/sample/Art.h"
#include "tools/sample/SampleGame.h"
#include "tools/sample/SampleScript.h"

namespace {

using namespace tools;

// The values of QelgSystem->SceneId that these tests compare with or set.
constexpr int kSceneField = 0, kSceneBattle = 2, kSceneGameOver = 7, kSceneDebug = 8;

// Each test starts the sample game itself and then changes the global state directly, so a check
// depends on the values put there just before it.
class FieldScene_ : public e2e::PlayFixture {
protected:
    // Starts the game, takes the title's first command and reads the opening messages to the end.
    // The default mode is test play, which the F9 tests depend on. An ASSERT that fails in here
    // ends only this helper; the calling test goes on.
    void onTheField(const std::string& mode = "PLOWSKAR")
    {
        start({mode, "ShowTitle", "Window"});
        // The key counts only once the command window has finished opening, so the tap has to wait
        // for it.
        ASSERT_TRUE(runUntil([] { return TitleScene->CommandWindow.IsOpen(); }));
        tap(VK_RETURN);
        ASSERT_EQ(QelgSystem->SceneId, kSceneField);
        readAll();
        ASSERT_TRUE(QelgSystem->GetSwitch(kSwIntroDone));
    }
    // Moves the party through the real teleport and waits until the request is gone and the map
    // has changed. Full brightness is required at the end because pixel comparisons would fail on
    // a half-faded screen.
    void placeParty(int map, int x, int y, int direction)
    {
        FieldScene->QueueTeleport(map, x, y, direction);
        ASSERT_TRUE(runUntil([&] { return !FieldScene->TeleportPending && QelgParty->MapId == map; }));
        ASSERT_EQ(session().board()->Brightness, 100);
    }
    // Two live events of the town standing still where the test puts them.
    static TQelgEventItem& eventAt(int index, int x, int y, int layer)
    {
        TQelgEventItem& e = *QelgMap->Events.ItemAt(index);
        e.X = x;
        e.Y = y;
        // A step or jump still under way could shift the event from the tile given here, so both
        // are ended.
        e.MoveRemaining = 0;
        e.Jumping = false;
        e.Layer = uint8_t(layer);
        return e;
    }
    // The comparison may return a number of any size; only its sign counts here.
    static int sign(int v) { return (v > 0) - (v < 0); }
};

// ------------------------------------------------------------ draw order

TEST_F(FieldScene_, CharactersAreOrderedByLayerThenRowThenThePartyThenColumn)
{
    onTheField();
    TQelgParty& party = *QelgParty;
    // A half-finished step of the party would blur which row it is on.
    party.MoveRemaining = 0;
    const int px = party.X, py = party.Y;
    struct Case {
        const char* what;
        int ax, ay, alayer;  // event a
        int bx, by, blayer;  // event b, or the party when blayer < 0
        int order;           // sign of CompareFieldDrawOrder(a, b)
    };
    // An order of -1 means that a is drawn first, so b covers it. In the fourth case a is at
    // column px - 2 and b at px - 4, so b comes first and the result is 1. In the seventh, 0x81
    // counts as layer 1, and the higher row then decides.
    const Case cases[] = {
        {"the party after an event on its row", px - 3, py, 1, 0, 0, -1, -1},
        {"the party before an event lower on screen", px - 3, py + 1, 1, 0, 0, -1, 1},
        {"the party after an event higher on screen", px + 3, py - 1, 1, 0, 0, -1, -1},
        {"two events on one row by column", px - 2, py, 1, px - 4, py, 1, 1},
        {"the same tile: equal", px - 2, py, 1, px - 2, py, 1, 0},
        {"a lower layer first whatever the row", px, py + 3, 0, px, py - 3, 1, -1},
        {"the layer's high bit is not part of it", px, py - 3, 0x81, px, py + 3, 1, -1},
        {"an upper layer last", px, py - 3, 2, px, py + 3, 1, 1},
    };
    for (const Case& c : cases) {
        TQelgEventItem& a = eventAt(0, c.ax, c.ay, c.alayer);
        TQelgCharacter* b = &party;
        if (c.blayer >= 0) b = &eventAt(1, c.bx, c.by, c.blayer);
        EXPECT_EQ(sign(CompareFieldDrawOrder(a, *b)), c.order) << c.what;
        // Swapping the arguments must flip the sign, and equal must stay equal; sorting gives no
        // dependable order otherwise.
        EXPECT_EQ(sign(CompareFieldDrawOrder(*b, a)), -c.order) << c.what;
    }

    // The lists: layer 0 below, 1 with the party, 2 above; other layers
    // and characters off the screen are not drawn.
    for (TQelgEventItem& e : QelgMap->Events) e.X = -100;  // all off screen
    // Four events come back onto the screen, one for each of the layers 0 to 3. The last must turn
    // up in none of the three lists.
    TQelgEventItem& below = eventAt(0, px - 1, py, 0);
    TQelgEventItem& with = eventAt(1, px + 1, py, 1);
    TQelgEventItem& above = eventAt(2, px, py - 1, 2);
    TQelgEventItem& none = eventAt(3, px, py + 1, 3);
    FieldScene->SortCharacters();
    EXPECT_EQ(FieldScene->Below, std::vector<TQelgCharacter*>{&below});
    EXPECT_EQ(FieldScene->Above, std::vector<TQelgCharacter*>{&above});
    // The party is on the event's row: the event at the party's right
    // still comes first.
    EXPECT_EQ(FieldScene->Middle, (std::vector<TQelgCharacter*>{&with, QelgParty}));
    (void)none;

    // The airship among the party's characters when landed, drawn apart
    // when flying.
    TQelgShip& airship = *QelgAirship;
    // On the party's map and two rows further down, the landed airship sorts behind the party and
    // the event, so it has to be the last entry.
    airship.MapId = QelgParty->MapId;
    airship.X = px;
    airship.Y = py + 2;
    airship.MoveRemaining = 0;
    airship.Airborne = false;
    FieldScene->SortCharacters();
    EXPECT_EQ(FieldScene->Middle.back(), &airship);
    airship.Airborne = true;
    FieldScene->SortCharacters();
    // Only the flag has changed since the previous sort; the position is the same, so being
    // airborne alone takes it out of the list.
    EXPECT_EQ(std::count(FieldScene->Middle.begin(), FieldScene->Middle.end(), &airship), 0);
}

// ------------------------------------------------------------ tile origin

TEST_F(FieldScene_, AShakeOnASmallMapMovesTheTilesByItsPixelsAndLeavesOutsideBlack)
{
    onTheField();
    placeParty(kMapHouse, house::kInnExitX, house::kExitY - 1, kGoUp);
    TQelChipSetGraphic* tiles = ChipSetGraphicOf(*QelMap);
    ASSERT_NE(tiles, nullptr);
    // A panorama behind the map does not show outside it either.
    QelgMap->SetPanoramaName(std::string(kPanoramaSky));
    // Without a panorama in place, the black strip checked below would prove nothing.
    ASSERT_TRUE(QelgPanorama->Enabled);
    // With no scroll, the map's first column starts at the left edge of the screen, and the shake
    // is the only shift left.
    QelgMap->ScrollX = 0;
    QelgMap->ScrollY = 0;
    // Shake 0 is the control: no black strip is expected and the tiles stand at the edge.
    for (int shake : {0, 3, 7}) {
        QelgScreen->ShakeOffsetX = shake;
        FieldScene->Draw();
        const TNimbraBoard& screen = *session().board();
        // Left of the map nothing is drawn (no lower tile there).
        int black = 0;
        // Over 100 rows the strip holds shake * 100 pixels, 300 for a shake of 3, and each of them
        // must be 0.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < shake; ++x) black += screen.Pixel(x, y) == 0;
        EXPECT_EQ(black, shake * 100) << shake;
        // The map's top-left tiles stand `shake` pixels to the right.
        TNimbraBoard expected;
        expected.SetSize(320, 240);
        int same = 0;
        for (int row = 0; row < 2; ++row) {
            // The expected tile is drawn with the same frame count as the scene, so an animated
            // tile shows the same picture in both.
            tiles->DrawTile(expected, shake, 16 * row, 16, QelgMap->LowerTileAt(0, row), QelgSystem->FrameCount);
            for (int y = 16 * row; y < 16 * row + 16; ++y)
                for (int x = shake; x < shake + 16; ++x) same += screen.Pixel(x, y) == expected.Pixel(x, y);
        }
        // Two tiles of 16 by 16 pixels, 256 each, must match completely.
        EXPECT_EQ(same, 2 * 256) << shake;
    }
    // The shake is part of the shared screen state, so it is put back to none.
    QelgScreen->ShakeOffsetX = 0;
}

// ------------------------------------------------------------- messages

TEST_F(FieldScene_, AMessageAfterAClosingOneOpensWithItsAnimationAgain)
{
    onTheField();
    MessageWindowInstance->Open();
    MessageWindowInstance->AddLine("Hello.");
    ASSERT_TRUE(runUntil([] { return MessageWindowInstance->IsOpen(); }, 20));
    // The flag is set by hand, to see that a frame with an open window leaves it and a frame with
    // a closing one clears it.
    MessageWindowInstance->AlreadyOpen = true;
    run(1);
    EXPECT_TRUE(MessageWindowInstance->AlreadyOpen) << "open: kept";
    MessageWindowInstance->StartClosing();
    run(1);
    EXPECT_FALSE(MessageWindowInstance->AlreadyOpen) << "closing: cleared";
    // The frame where the closing reaches its seventh step is drawn even
    // when the loop lags; drawing clears the request.
    while (MessageWindowInstance->CloseStep != 0 && MessageWindowInstance->CloseStep < 6) FieldScene->Update();
    // Update is called without Draw, so a request to draw is not used up unseen. The loop also
    // ends at step 0, so a closing that finishes early fails here and does not hang.
    ASSERT_EQ(MessageWindowInstance->CloseStep, 6);
    EXPECT_FALSE(SceneForcesDraw(kSceneField));
    FieldScene->Update();
    // Only the step from 6 to 7 raises the request, and SceneForcesDraw passes it on for the field
    // scene.
    ASSERT_EQ(MessageWindowInstance->CloseStep, 7);
    EXPECT_TRUE(FieldScene->ForceDraw);
    EXPECT_TRUE(SceneForcesDraw(kSceneField));
    FieldScene->Draw();
    EXPECT_FALSE(FieldScene->ForceDraw);
    run(10);
}

// ---------------------------------------------------------------- timers

TEST_F(FieldScene_, TimersStandAtTheTopOrBelowAMessageAtTheTop)
{
    onTheField();
    // Draws the scene without timers and again with one of them, and returns the rectangle around
    // the pixels that differ. This finds the timer's place without knowing what its digits look
    // like.
    auto diffBox = [&](int which) {
        QelgPartyInfo->Timers[0].Visible = QelgPartyInfo->Timers[1].Visible = false;
        FieldScene->Draw();
        TNimbraBoard plain;
        plain.SetSize(320, 240);
        // The pixels are copied because the next Draw paints over the same board.
        CopyBoardPixels(plain, *session().board());
        TQelgPartyInfo::TTimer& t = QelgPartyInfo->Timers[size_t(which)];
        // 754 seconds at 60 frames each, which is 12 minutes and 34 seconds, so both minutes and
        // seconds have two digits.
        t.Frames = 754 * 60;
        t.Visible = true;
        FieldScene->Draw();
        t.Visible = false;
        // The box starts inside out, with left at 320 and right at 0, so the first differing pixel
        // sets all four sides. If nothing differs, it stays that way.
        TRect box{320, 240, 0, 0};
        const TNimbraBoard& screen = *session().board();
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (screen.Pixel(x, y) != plain.Pixel(x, y)) {
                    box.Left = std::min(box.Left, x);
                    box.Top = std::min(box.Top, y);
                    // Right and bottom are exclusive, one past the last differing pixel.
                    box.Right = std::max(box.Right, x + 1);
                    box.Bottom = std::max(box.Bottom, y + 1);
                }
        return box;
    };
    auto inside = [](const TRect& box, int x, int y) {
        // The timer must fit into 40 by 16 pixels at the given corner. The last condition rejects
        // the inside-out box of a timer that was not drawn.
        return box.Left >= x && box.Top >= y && box.Right <= x + 40 && box.Bottom <= y + 16 && box.Right > box.Left;
    };
    EXPECT_TRUE(inside(diffBox(0), 4, 4));
    // The second timer may reach from 276 to 316, which leaves the same margin of 4 pixels on the
    // right as the first has on the left.
    EXPECT_TRUE(inside(diffBox(1), 276, 4));
    // A message standing at the top sends them to the bottom.
    MessageWindowInstance->Position = 0;
    MessageWindowInstance->Open();
    ASSERT_TRUE(MessageWindowInstance->IsVisible());
    // Set again after opening, so that the check does not depend on what Open does with the
    // position.
    MessageWindowInstance->Position = 0;
    // A top edge of 220 and a height of 16 end at 236, again 4 pixels from the edge of the screen.
    EXPECT_TRUE(inside(diffBox(0), 4, 220));
    EXPECT_TRUE(inside(diffBox(1), 276, 220));
    MessageWindowInstance->Position = 2;
    // With the message at position 2 the timers return to the top, though the window is still
    // open.
    EXPECT_TRUE(inside(diffBox(0), 4, 4));
    MessageWindowInstance->Close();
}

// ---------------------------------------------------------- battle start

TEST_F(FieldScene_, ABattleStartsWithTheFlashTheMusicAndFreshConditionRolls)
{
    onTheField();
    TQelGroundItem& ground = *QelGround->GroundById(kTerrainGrass);
    const std::string townMusic = QelgSystem->CurrentMusic.FileName;
    // A face is loaded first so that there is something for the battle start to clear.
    QelgSystem->FaceName = std::string(kFaceSetTown);
    QelgSystem->LoadFaceGraphic();

    BattleScene->Condition = 0;
    BattleScene->TerrainId = 0;
    // since(m) later returns the brightness values recorded from this point on, so the flash can
    // be checked after StartBattle has returned.
    const size_t m = mark();
    FieldScene->StartBattle();
    EXPECT_EQ(QelgSystem->SceneId, kSceneBattle);
    EXPECT_FALSE(BattleScene->ScreenWasBlack);
    EXPECT_EQ(BattleScene->Condition, 0) << "terrain 0 rolls nothing";
    // The field's music is remembered before the battle music replaces it.
    EXPECT_EQ(QelgSystem->MusicBeforeBattle.FileName, townMusic);
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, QelSystem->BattleMusic.FileName);
    EXPECT_TRUE(QelgSystem->FaceName.empty());
    // Either no sheet at all or a sheet whose pixels are all 0 counts as cleared.
    EXPECT_EQ(QelgSystem->FaceSheet.Width == 0 || QelgSystem->FaceSheet.Pixels.empty() ||
                  std::all_of(QelgSystem->FaceSheet.Pixels.begin(), QelgSystem->FaceSheet.Pixels.end(),
                              [](uint8_t p) { return p == 0; }),
              true);
    // Two rounds of the white flash, then the erase leaves it black.
    const std::vector<int> seen = since(m);
    // One round runs from 200 down to 110 in steps of 10, and the same ten values must then follow
    // once more.
    std::vector<int> flash;
    for (int i = 0; i < 10; ++i) flash.push_back(200 - 10 * i);
    std::vector<int> twice = flash;
    twice.insert(twice.end(), flash.begin(), flash.end());
    EXPECT_TRUE(contains(seen, twice));
    EXPECT_EQ(session().board()->Brightness, 0);

    // From a black screen: no flash, and the battle knows it.
    QelgSystem->SceneId = kSceneField;
    const size_t m2 = mark();
    FieldScene->StartBattle();
    EXPECT_TRUE(BattleScene->ScreenWasBlack);
    const std::vector<int> dark = since(m2);
    // The flash shows as brightness above 100, so a single such value would give it away.
    EXPECT_EQ(std::count_if(dark.begin(), dark.end(), [](int b) { return b > 100; }), 0);

    // A preset condition stays; a terrain rolls each condition afresh.
    struct Case {
        const char* what;
        int flags;
        std::array<int32_t, 4> chances;
        int preset;
        std::set<int> seen;
    };
    // Bit n of the flags allows condition n + 1: flags 8 leave only condition 4, and flags 3 allow
    // 1 and 2. A result of 0 means that no condition came up.
    const Case cases[] = {
        {"preset", 15, {100, 100, 100, 100}, 3, {3}},
        {"all four, the first certain", 15, {100, 0, 0, 0}, 0, {1}},
        {"none allowed", 0, {100, 100, 100, 100}, 0, {0}},
        {"only the fourth", 8, {100, 100, 100, 100}, 0, {4}},
        {"two halves: each roll its own", 3, {50, 50, 0, 0}, 0, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        ground.SpecialConditions = c.flags;
        ground.ConditionChances = c.chances;
        std::set<int> got;
        // In the last case 0 needs both rolls to fail, a chance of one in four if they are
        // independent. Missing it in all 40 tries then has a chance of about 1 in 100,000.
        for (int i = 0; i < 40; ++i) {
            // StartBattle switches the scene and may leave a rolled condition behind, so scene,
            // condition and terrain are set anew in each round.
            QelgSystem->SceneId = kSceneField;
            BattleScene->Condition = c.preset;
            BattleScene->TerrainId = kTerrainGrass;
            QelgSystem->SetBattleStartEraseTransition(19);  // at once
            FieldScene->StartBattle();
            got.insert(BattleScene->Condition);
        }
        // The sets must be equal, so a condition that should occur but did not fails the case just
        // as a forbidden one does.
        EXPECT_EQ(got, c.seen) << c.what;
    }
    QelgSystem->SceneId = kSceneField;
}

// -------------------------------------------------------------- teleports

TEST_F(FieldScene_, ATeleportWithEraseTwentyErasesNothingButStillShows)
{
    onTheField();
    QelgSystem->SetTeleportEraseTransition(20);
    const size_t m = mark();
    const uint64_t t0 = time.nowMs();
    FieldScene->QueueTeleport(kMapHouse, house::kInnExitX, house::kExitY - 1, 0);
    // One pass is enough: the teleport runs its whole transition inside it, which is why the clock
    // moves on by some forty frames.
    run(1);
    EXPECT_EQ(QelgParty->MapId, kMapHouse);
    const std::vector<int> seen = since(m);
    // No darkening at all: the show (type 0 at full brightness) cross-fades
    // over 41 frames.
    EXPECT_GE((time.nowMs() - t0) * 60 / 1000, 41u);
    // Milliseconds are turned into frames at 60 a second; the range leaves three frames of slack.
    EXPECT_LE((time.nowMs() - t0) * 60 / 1000, 44u);
    // A cross-fade mixes pictures and leaves the brightness alone, so each recorded value must be
    // 100.
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](int b) { return b != 100; }), 0);
    EXPECT_EQ(session().board()->Brightness, 100);
}

TEST_F(FieldScene_, ATeleportOnABlackScreenShowsNothing)
{
    onTheField();
    // Stands for a screen that was erased before the teleport. The map must still change while the
    // screen stays dark.
    session().board()->Brightness = 0;
    const uint8_t direction = QelgParty->Direction;
    FieldScene->QueueTeleport(kMapHouse, house::kInnExitX, house::kExitY - 1, 0);
    run(3);
    EXPECT_EQ(QelgParty->MapId, kMapHouse);
    EXPECT_EQ(QelgParty->Direction, direction) << "direction 0 keeps it";
    EXPECT_EQ(session().board()->Brightness, 0);
}

TEST_F(FieldScene_, ATeleportWaitsForTheStepOffAVehicleAndANewMapClearsTheScreenEffects)
{
    onTheField();
    // While the party is stepping off a vehicle, PerformTeleport returns without moving it and
    // keeps the request for a later call.
    QelgParty->Leaving = true;
    FieldScene->QueueTeleport(kMapTown, town::kPriestX, town::kPriestY + 2, 4);
    FieldScene->PerformTeleport();
    EXPECT_TRUE(FieldScene->TeleportPending);
    EXPECT_NE(QelgParty->X, town::kPriestX);
    QelgParty->Leaving = false;

    // The same map keeps pictures, flash and map animation.
    QelgPicture->PictureById(3)->Show(std::string(kPictureNames[0]), 160, 120, false, 100, 0, 0, true, 100, 100, 100,
                                      100, 0, 0);
    // Checks that the picture is really up first; otherwise its absence after the change of map
    // would mean nothing.
    ASSERT_TRUE(QelgPicture->PictureById(3)->IsShown());
    QelgScreen->StartFlash(31, 0, 0, 20, 600, 1);
    QelgScreen->AnimationRunning = true;
    // The request queued at the start is still waiting and is carried out now that the party has
    // left the vehicle.
    FieldScene->PerformTeleport();
    EXPECT_FALSE(FieldScene->TeleportPending);
    EXPECT_EQ(QelgParty->X, town::kPriestX);
    EXPECT_EQ(QelgParty->Y, town::kPriestY + 2);
    // The teleport's direction is one higher than the party's, because 0 is taken for "keep": 4
    // becomes 3 here and 1 becomes 0 below.
    EXPECT_EQ(QelgParty->Direction, 3) << "4: left";
    EXPECT_TRUE(QelgPicture->PictureById(3)->IsShown());
    EXPECT_GT(QelgScreen->FlashStrength, 0);
    EXPECT_TRUE(QelgScreen->AnimationRunning);

    // Another map clears them.
    FieldScene->QueueTeleport(kMapHouse, house::kInnExitX, house::kExitY - 1, 1);
    // The picture, the flash and the animation are still active from before, so this call has to
    // be what ends them.
    FieldScene->PerformTeleport();
    EXPECT_EQ(QelgParty->MapId, kMapHouse);
    EXPECT_EQ(QelgParty->Direction, 0);
    EXPECT_FALSE(QelgPicture->PictureById(3)->IsShown());
    EXPECT_EQ(QelgScreen->FlashStrength, 0);
    EXPECT_EQ(QelgScreen->FlashMode, 0);
    EXPECT_FALSE(QelgScreen->AnimationRunning);
}

// ------------------------------------------------------------- inn, defeat

TEST_F(FieldScene_, TheInnWithoutMusicRestsOneFrameBetweenTheFades)
{
    onTheField();
    TQelMusic silent;
    silent.FileName = "(OFF)";
    QelgSystem->SetInnMusic(silent);
    const std::string townMusic = QelgSystem->CurrentMusic.FileName;
    // One hit point leaves room to see that the rest really heals.
    QelgPartyInfo->MemberAt(0)->Hp = 1;
    const uint64_t t0 = time.nowMs();
    FieldScene->RestAtInn();
    // RestAtInn returns only when the rest is over, so the clock gives its full length: 34 + 1 +
    // 34 = 69 frames, with three frames of slack on either side.
    const uint64_t frames = (time.nowMs() - t0) * 60 / 1000;
    // Out by 3 (34 frames), one frame of rest, in by 3 (34 frames).
    EXPECT_GE(frames, 66u);
    EXPECT_LE(frames, 72u);
    EXPECT_EQ(QelgPartyInfo->MemberAt(0)->Hp, QelgPartyInfo->MemberAt(0)->GetMaxHp());
    // Without inn music the town's piece must still be the current one afterwards.
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, townMusic);
    EXPECT_EQ(session().board()->Brightness, 100);
}

TEST_F(FieldScene_, TheDefeatCheckWaitsForTheClosingMessageAndOnlyWhenAllAreDown)
{
    onTheField();
    TQelgPartyInfo& info = *QelgPartyInfo;
    // With a single member, the first check below would already find everyone down.
    ASSERT_GE(info.MemberCount(), 2);
    info.MemberAt(0)->Hp = 0;
    FieldScene->CheckPartyDefeated();
    EXPECT_EQ(QelgSystem->SceneId, kSceneField) << "one is still up";
    // From here on nobody is standing, so the next check must end the game.
    for (int i = 0; i < info.MemberCount(); ++i) info.MemberAt(i)->Hp = 0;
    // A message on the screen closes first, while the world goes on.
    MessageWindowInstance->Open();
    MessageWindowInstance->AddLine("Ouch.");
    ASSERT_TRUE(runUntil([] { return MessageWindowInstance->IsOpen(); }, 20));
    const int frame = QelgSystem->FrameCount;
    FieldScene->CheckPartyDefeated();
    // No frame is run between the call and these checks, so the call itself must have waited for
    // the message to close, then switched the scene, changed the music and darkened the screen.
    EXPECT_FALSE(MessageWindowInstance->IsVisible());
    EXPECT_EQ(QelgSystem->SceneId, kSceneGameOver);
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, QelSystem->GameOverMusic.FileName);
    EXPECT_EQ(session().board()->Brightness, 0);
    (void)frame;
}

// -------------------------------------------------------------------- F9

TEST_F(FieldScene_, F9InTestPlayOpensTheDebugSceneWithoutAFade)
{
    onTheField();
    testsupport::pushKeyDown(VK_F9);
    run(1);  // the key goes down in this pass's frame wait
    // Marked after the pass that takes in the key, so the recording covers just the pass that
    // changes the scene.
    const size_t m = mark();
    run(1);
    EXPECT_EQ(QelgSystem->SceneId, kSceneDebug);
    // The field scene counts as still open while the debug scene runs on top of it.
    EXPECT_TRUE(FieldScene->Opened);
    EXPECT_EQ(session().board()->Brightness, 100);
    const std::vector<int> seen = since(m);
    // A fade in either direction would leave at least one value other than 100.
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](int b) { return b != 100; }), 0);
    // The key is let go and one more pass is run, so that it is not still held down when the test
    // ends.
    testsupport::pushKeyUp(VK_F9);
    run(1);
}

TEST_F(FieldScene_, F9OutsideTestPlayDoesNothing)
{
    // The only difference from the test above is the start mode, so the mode must be what decides.
    onTheField("Normal");
    testsupport::pushKeyDown(VK_F9);
    // One pass more than test play needs to open the debug scene, so a late reaction would show as
    // well.
    run(3);
    EXPECT_EQ(QelgSystem->SceneId, kSceneField);
    testsupport::pushKeyUp(VK_F9);
    run(1);
}

}  // namespace
