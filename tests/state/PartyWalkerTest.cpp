// The party walker: encounter rolls and random battles, the decision key's
// look-ahead across counters, the menu request, terrain steps, entering a
// map, the camera pan and the saved chunk list.
#include "state/QGD_Party.h"

#include <gtest/gtest.h>

#include <set>

#include "state/StartupFlags.h"
#include "tests/state/WorldFixture.h"

namespace {

using namespace worldtest;

// State such as party, map and tree, and helpers such as Enter, Hold and Frame, come from World
// and the worldtest namespace.
class PartyWalker : public World {};

TEST_F(PartyWalker, EncounterRollsFollowTheFactorTable)
{
    Enter(5, 5);
    struct Case {
        int steps, rate, before;
        double factor;
    };
    // The factor depends on (before + rate) / steps, with bounds at 20, 40, 60, 100, 140, 160 and
    // 180. For example (399 + 100) / 25 = 19.96 still gives 1/16, while (400 + 100) / 25 = 20
    // gives 1/8.
    const Case cases[] = {
        {25, 100, 0, 1.0 / 16},    {25, 100, 399, 1.0 / 16}, {25, 100, 400, 1.0 / 8},  {25, 100, 1399, 1.0 / 4}, {25, 100, 1400, 1.0 / 2},
        {25, 100, 2399, 1.0 / 2},  {25, 100, 2400, 2},       {25, 100, 3400, 4},       {25, 100, 3900, 8},
        {25, 100, 4400, 16},       {10, 50, 0, 1.0 / 16},    {10, 50, 950, 2},         {3, 100, 800, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.steps << " " << c.rate << " " << c.before);
        map->SetEncounterSteps(c.steps);
        QelGround->GroundById(1)->EncounterRate = c.rate;
        // For 25 steps, rate 100 and factor 1/16 this is 0.0025. Times 65536 it is 163.84, so the
        // draws 0 to 163 start a battle.
        const double p = c.rate * (c.factor / c.steps) / 100;
        platform::seedRandom(7);
        int battles = 0;
        for (int i = 0; i < 3000; ++i) {
            // The sum is set back before each roll, so the 3000 rolls share one factor instead of
            // climbing through the table.
            party->EncounterSum = c.before;
            party->BattlePending = false;
            party->RollEncounter();
            if (party->BattlePending) {
                ++battles;
                EXPECT_EQ(party->EncounterSum, 0);
            } else {
                EXPECT_EQ(party->EncounterSum, c.before + c.rate);
            }
        }
        // The same seed replays the same draws. The counts agree only while RollEncounter takes
        // one Random(65536) for each roll; another draw in between would shift the sequence.
        platform::seedRandom(7);
        int expected = 0;
        for (int i = 0; i < 3000; ++i)
            if (p * 65536 > Random(65536)) ++expected;
        EXPECT_EQ(battles, expected);
    }
}

TEST_F(PartyWalker, NoEncountersWithoutStepsInTheAirOrWithCtrlInTestPlay)
{
    Enter(5, 5);
    QelGround->GroundById(1)->EncounterRate = 100;
    party->EncounterSum = 100000;
    // With 0 steps the roll must return before it divides by them, and it leaves the sum as it
    // was.
    map->SetEncounterSteps(0);
    party->RollEncounter();
    EXPECT_FALSE(party->BattlePending);
    EXPECT_EQ(party->EncounterSum, 100000);
    map->SetEncounterSteps(1);
    party->Airborne = true;
    party->RollEncounter();
    EXPECT_FALSE(party->BattlePending);
    party->Airborne = false;
    TestPlayMode = true;
    input->Held = IB_CTRL;
    party->RollEncounter();
    // The flag is global, so it is cleared at once and cannot reach later tests.
    TestPlayMode = false;
    input->Held = 0;
    EXPECT_FALSE(party->BattlePending);
    // The same roll with nothing in its way must succeed, which shows that the blocks above were
    // what stopped it.
    party->RollEncounter();
    EXPECT_TRUE(party->BattlePending) << "factor 16 of a sure rate";
}

TEST_F(PartyWalker, ARandomBattleTakesAGroupOfTheMapOrAreaAllowedOnTheTerrain)
{
    TQelMapTreeEntry& e = *tree->FindById(1);
    e.Encounters.SetCount(2);
    e.Encounters.ItemAt(0)->MonsterGroupId = 1;
    e.Encounters.ItemAt(1)->MonsterGroupId = 2;
    // Group 2 belongs to the map but is barred from terrain 1, so outside the area only group 1
    // can be picked.
    QelMonGroup->MonGroupById(2)->SetAllowedOnTerrain(1, false);
    TQelMapTreeEntry& area = *tree->GetOrCreate(2);
    area.ParentId = 1;
    area.EntryKind = EntryKindArea;
    area.AreaRect = {4, 4, 8, 8};
    area.Encounters.SetCount(1);
    area.Encounters.ItemAt(0)->MonsterGroupId = 3;
    tree->SetTreeOrderById();
    QelGround->GroundById(1)->Backdrop = "Plains";
    // Tile (2, 2) lies outside the area's rectangle, which starts at 4, 4.
    Enter(2, 2);
    std::set<int> picked;
    for (int i = 0; i < 50; ++i) {
        party->BattlePending = true;
        party->StartRandomBattle();
        picked.insert(battle->MonsterGroupId);
        EXPECT_FALSE(party->BattlePending);
    }
    EXPECT_EQ(picked, (std::set<int>{1}));
    EXPECT_EQ(field->battles, 50);
    EXPECT_EQ(battle->BackdropName, "Plains");
    EXPECT_EQ(battle->TerrainId, 1);
    EXPECT_TRUE(battle->CanEscape);
    EXPECT_FALSE(battle->ByEvent);
    // Inside the area its groups join in; a backdrop override wins.
    party->X = party->Y = 5;
    QelgSystem->BattleBackgroundOverride = "Cave";
    picked.clear();
    int firstStrikes = 0;
    platform::seedRandom(31);
    for (int i = 0; i < 400; ++i) {
        party->StartRandomBattle();
        picked.insert(battle->MonsterGroupId);
        firstStrikes += battle->FirstStrike;
    }
    // Group 3 comes from the area and group 1 from the map around it; group 2 stays barred by the
    // terrain.
    EXPECT_EQ(picked, (std::set<int>{1, 3}));
    EXPECT_EQ(battle->BackdropName, "Cave");
    // With an override the battle takes its backdrop by name, and the terrain id is 0 instead of
    // 1.
    EXPECT_EQ(battle->TerrainId, 0);
    platform::seedRandom(31);
    int expected = 0;
    for (int i = 0; i < 400; ++i) {
        // The result is thrown away, but the draw is needed: each battle picks its group first and
        // then rolls the first strike, and the replay must keep that order.
        Random(2);  // the pick among two candidates
        expected += Random(32) == 0;
    }
    EXPECT_EQ(firstStrikes, expected) << "first strike 1 time in 32";
    // Nothing to meet: no battle.
    e.Encounters.Clear();
    area.Encounters.Clear();
    const int before = field->battles;
    // Both the map's list and the area's have to be empty, as either could supply a group.
    party->StartRandomBattle();
    EXPECT_EQ(field->battles, before);
}

TEST_F(PartyWalker, StepsCountRollAndStartAPendingBattleWhenIdle)
{
    QelGround->GroundById(1)->EncounterRate = 100;
    tree->FindById(1)->EncounterSteps = 1;
    tree->FindById(1)->Encounters.SetCount(1);
    Enter(5, 5);
    // (10000 + 100) / 1 is far above 180, and factor 16 at rate 100 makes the roll certain.
    party->EncounterSum = 10000;  // factor 16: the next step meets a battle
    Hold(6);
    Frame();
    EXPECT_EQ(party->X, 6);
    EXPECT_EQ(QelgPartyInfo->Steps, 1);
    // The roll comes with the step, but the battle waits until the party is idle; the 20 frames
    // below let the step finish.
    EXPECT_TRUE(party->BattlePending);
    Hold(0);
    Frames(20);
    EXPECT_EQ(field->battles, 1);
    EXPECT_FALSE(party->BattlePending);
    // A pending battle that found no troop lets the party walk on in the
    // same frame; one that switched to the battle scene stops it.
    const int x = party->X;
    party->BattlePending = true;
    tree->FindById(1)->Encounters.Clear();
    Hold(6);
    Frame();
    EXPECT_EQ(party->X, x + 1);
    Hold(0);
    // The step just taken rolls again: (0 + 100) / 1 = 100 gives factor 2, which is certain. That
    // battle has to be used up while the list is still empty, or it would be counted below.
    Frames(20);
    tree->FindById(1)->Encounters.SetCount(1);
    field->switchesScene = true;
    party->BattlePending = true;
    Hold(6);
    Frame();
    EXPECT_EQ(field->battles, 2);
    EXPECT_EQ(party->X, x + 1) << "no step after the battle began";
}

TEST_F(PartyWalker, TheDecisionKeyLooksAcrossCountersUpToFourTiles)
{
    struct Case {
        int distance, counters;
        bool starts;
    };
    for (Case c : {Case{1, 0, true}, Case{2, 0, false}, Case{2, 1, true}, Case{4, 3, true}, Case{5, 4, false},
                   Case{3, 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.distance << " " << c.counters);
        NewMap(20, 15);
        // The party stands at x = 2 and the counters follow from x = 3 without a gap. With three
        // of them the event at x = 6 is the fourth tile and is reached; a fourth counter puts it
        // one tile too far. In the case {3, 1} the look-ahead ends at x = 4, which is no counter.
        for (int i = 1; i <= c.counters; ++i) Upper(2 + i, 5, kCounter);
        AddEvent(1, 2 + c.distance, 5);
        Enter(2, 5);
        party->Direction = party->Facing = 1;
        Press(IB_DECISION);
        Frame();
        EXPECT_EQ(Event(1).StartRequest, c.starts);
        EXPECT_EQ(Event(1).StartedByKey, c.starts);
    }
    // A touch trigger behind a counter is not reached by walking into it.
    NewMap(20, 15);
    Upper(3, 5, kCounter);
    AddEvent(1, 4, 5).Trigger = 1;
    // The counter blocks the walk to the right, so the party is still at (2, 5) when it turns down
    // towards this event.
    AddEvent(2, 2, 6).Trigger = 1;
    Enter(2, 5);
    Hold(6);
    Frame();
    EXPECT_FALSE(Event(1).StartRequest);
    Hold(2);
    Frame();
    EXPECT_TRUE(Event(2).StartRequest) << "walking into a touch event starts it";
    EXPECT_FALSE(Event(2).StartedByKey);
}

TEST_F(PartyWalker, CancelAsksForTheMenuOnlyWhenAllowedAndNoMessageShows)
{
    Enter(5, 5);
    Press(IB_CANCEL);
    Frame();
    // The menu takes two frames: the first sets the request, the second changes the scene and
    // clears it. That is why the refusals below run two frames before they check.
    EXPECT_TRUE(party->MenuRequested);
    Frame();
    EXPECT_EQ(QelgSystem->SceneId, 1);
    EXPECT_FALSE(party->MenuRequested);
    QelgSystem->SceneId = 0;
    QelgSystem->MenuAllowed = false;
    Press(IB_CANCEL);
    Frames(2);
    EXPECT_EQ(QelgSystem->SceneId, 0);
    QelgSystem->MenuAllowed = true;
    // A composed sheet with a size is what counts as a message on show.
    message->ComposedSheet.SetSize(8, 8);  // the message window is showing
    Press(IB_CANCEL);
    Frames(2);
    EXPECT_FALSE(party->MenuRequested);
    EXPECT_EQ(QelgSystem->SceneId, 0);
    Hold(6);
    Frames(2);
    EXPECT_EQ(party->X, 5) << "nor does the party walk";
}

TEST_F(PartyWalker, TerrainHurtsOrHealsEachStepAndFlashesPerHurtMember)
{
    TQelgScreen screen;
    QelgScreen = &screen;
    QelgPartyInfo->AddMember(2);
    // Positive values hurt and negative ones heal: 100 - 5 = 95, later 95 + 3 = 98.
    QelGround->GroundById(1)->StepDamage = 5;
    Enter(5, 5);
    TQelgPlayerItem& a = *QelgPartyInfo->MemberAt(0);
    TQelgPlayerItem& b = *QelgPartyInfo->MemberAt(1);
    ASSERT_EQ(a.Hp, 100);
    Hold(6);
    Frame();
    EXPECT_EQ(a.Hp, 95);
    EXPECT_EQ(b.Hp, 95);
    // Both members were hurt by the step, and the strength is added up over them.
    EXPECT_EQ(screen.FlashStrength, 20);
    EXPECT_EQ(screen.FlashFrames, 6);
    Hold(0);
    Frames(20);
    QelGround->GroundById(1)->StepDamage = -3;
    Hold(6);
    Frame();
    EXPECT_EQ(a.Hp, 98);
    // The screen is a local object, so the global must let go of it before the test ends.
    QelgScreen = nullptr;
}

TEST_F(PartyWalker, EnteringAMapTakesTheInheritedMusicAndPermissions)
{
    TQelMapTreeEntry& top = *tree->GetOrCreate(3);
    top.MusicKind = MusicKindPlay;
    top.Music.FileName = "Town";
    top.TeleportKind = PermissionForbidden;
    top.BackdropKind = BackdropKindName;
    top.BackdropName = "Street";
    TQelMapTreeEntry& child = *tree->GetOrCreate(4);
    // The child sets nothing of its own, so music, teleport and backdrop must come from entry 3.
    child.ParentId = 3;
    tree->SetTreeOrderById();
    QelgSystem->CurrentMusic.FileName = "Before";
    Enter(5, 5);
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, "Before") << "no entry says: the music goes on";
    EXPECT_TRUE(QelgSystem->TeleportAllowed);
    // The map file has to exist before SetPosition can load it, so the current map is saved again
    // under number 4.
    file->SaveToFile(game.path() + TQelBaseMapUnit::MapFileName(4));
    party->SetPosition(4, 2, 2);
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, "Town");
    EXPECT_FALSE(QelgSystem->TeleportAllowed);
    EXPECT_EQ(QelgSystem->BattleBackgroundOverride, "Street");
    // An entry that keeps the music lets it play on.
    TQelMapTreeEntry& keep = *tree->GetOrCreate(5);
    keep.ParentId = 3;
    keep.MusicKind = MusicKindKeep;
    // The name is a decoy: with MusicKindKeep neither this file nor the parent's music may be
    // started.
    keep.Music.FileName = "Nope";
    tree->SetTreeOrderById();
    file->SaveToFile(game.path() + TQelBaseMapUnit::MapFileName(5));
    party->SetPosition(5, 2, 2);
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, "Town");
    party->SetPosition(4, 2, 2);
    EXPECT_EQ(party->EncounterSum, 0);
    // A move on the same map only scrolls.
    party->EncounterSum = 40;
    QelgSystem->CurrentMusic.FileName = "Other";
    party->SetPosition(4, 10, 10);
    // The party is already on map 4, so the entry's music is not applied a second time.
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, "Other");
    EXPECT_EQ(map->ScrollX, 0) << "clamped on a screen-sized map";
}

TEST_F(PartyWalker, ThePanEasesTheCameraAndStopsAtTheMapEdge)
{
    NewMap(60, 40);
    Enter(30, 20);
    const int scroll = map->ScrollX;
    party->StartPan(3, 2, 4);  // left two tiles at 32 a frame
    // 2304 is the pan at rest and a tile is 256 units. Two tiles are 512, and at 32 a frame they
    // take 16 frames; the scroll falls as the pan rises.
    EXPECT_EQ(party->PanTargetX, 2304 + 512);
    EXPECT_EQ(party->PanFramesLeft(), 16);
    Frame();
    EXPECT_EQ(party->PanX, 2304 + 32);
    EXPECT_EQ(map->ScrollX, scroll - 32);
    Frames(20);
    EXPECT_EQ(party->PanX, 2304 + 512);
    EXPECT_EQ(party->PanFramesLeft(), 0);
    // The pan never passes its target.
    party->SetPanX(2310);
    party->PanTargetX = 2304;
    party->PanSpeed = 32;
    Frame();
    EXPECT_EQ(party->PanX, 2304);
    party->SetPanX(2300);
    party->PanTargetX = 2304;
    Frame();
    EXPECT_EQ(party->PanX, 2304);
    party->SetPanX(2304 + 512);
    const int panned = map->ScrollX;
    party->ReturnPan(6);
    EXPECT_EQ(party->PanSpeed, 128);
    // Speed 6 moves 128 a frame, so the 512 units back take exactly 4 frames.
    Frames(4);
    EXPECT_EQ(party->PanX, 2304);
    EXPECT_EQ(map->ScrollX, panned + 512);
    EXPECT_NE(scroll, 0);
    // At the map's edge the pan cannot move the camera and stays.
    Enter(2, 2);
    party->StartPan(3, 3, 4);
    Frames(3);
    // The pan follows what the camera really moved. Had it run on alone, the way back would push
    // the camera off the party.
    EXPECT_EQ(party->PanX, 2304);
    // Walking scrolls with the party while it keeps its place.
    Enter(30, 20);
    const int before = map->ScrollX;
    Hold(6);
    Frames(8);
    // The key is let go before the step ends, so the party walks one tile, 256 units, and no
    // further.
    Hold(0);
    Frames(8);
    EXPECT_EQ(party->X, 31);
    EXPECT_EQ(map->ScrollX, before + 256);
    // A jump scrolls by the tiles jumped and comes to rest on whole tiles.
    for (int speed : {2, 3, 4}) {
        SCOPED_TRACE(speed);
        const int x = map->ScrollX, y = map->ScrollY;
        party->Speed = speed;
        ASSERT_TRUE(party->Jump(party->X + 2, party->Y - 1));
        Frames(40);
        // Two tiles right and one up are +512 and -256. A speed that does not divide the way
        // evenly must not leave the camera between tiles.
        EXPECT_EQ(map->ScrollX, x + 512);
        EXPECT_EQ(map->ScrollY, y - 256);
    }
}

TEST_F(PartyWalker, TheSavedPartyReloadsItsMapAndKeepsItsPan)
{
    NewMap(60, 40);
    AddEvent(2, 4, 4);
    Enter(30, 20);
    party->SetPanX(1000);
    party->PanTargetX = 1200;
    party->EncounterSum = 77;
    const std::vector<uint8_t> bytes = party->SaveToBytes();
    EXPECT_EQ(party->MapSaveCounter, QelMap->MapSaveCount);
    // The events are cleared so that the one found after loading can only come from the map file.
    map->Events.Clear();
    TQelgParty back;
    QelgParty = &back;
    back.LoadFromBytes(bytes);
    EXPECT_EQ(back.SaveToBytes(), bytes);
    EXPECT_EQ(back.PanX, 1000);
    EXPECT_EQ(back.PanTargetX, 1200);
    EXPECT_EQ(map->Events.Count(), 1) << "the map was loaded again";
    // Damaged values are brought back into range.
    back.VehicleKind = 9;
    back.PanSpeed = 0;
    back.SavedSpeed = 40;
    TQelgParty fixed;
    QelgParty = &fixed;
    // The values are put in range on loading. An unknown vehicle falls back to 0, while the speeds
    // go to the nearest limit: 0 becomes 1 and 40 becomes 6.
    fixed.LoadFromBytes(back.SaveToBytes());
    EXPECT_EQ(fixed.VehicleKind, 0);
    EXPECT_EQ(fixed.PanSpeed, 1);
    EXPECT_EQ(fixed.SavedSpeed, 6);
    // The two loaded parties are local objects; the global goes back to the fixture's party before
    // they are destroyed.
    QelgParty = party.get();
}

}  // namespace
