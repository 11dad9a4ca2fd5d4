// The heroes' battle sprites: placement at battle start and after a party
// change, facing, the row slide, the walk toward the target and back, pose
// changes, frame selection, the attacking hand and the battle animation of
// an action.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/QD_Animation.h"
#include "database/QD_BattleSet.h"
#include "database/QD_Database.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Monster.h"
#include "database/QD_Player.h"
#include "database/QD_Resource.h"
#include "platform/Random.h"
#include "scenes/QS_Battle.h"
#include "state/QGD_Monster.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/QGD_System.h"
#include "tests/support/TempFolder.h"
#include "tools/kit/ImageFiles.h"

namespace {

using Act = TQelgUnitActItem;

// Three heroes at battle x 220 (y 100, 120, 140), two monsters at x 60 and
// 120 of one monster kind, conditions 1..3, items 1..4, animations 1..3.
class HeroSprite : public ::testing::Test {
protected:
    // The database root comes first because the lists filled after it belong to it. The system,
    // troop, player and party records are built on top of that data, and TearDown undoes them in
    // exactly the reverse order. The base party is three living heroes with Hp 100, so a test
    // states only what differs from that.
    void SetUp() override
    {
        GameFolder = game.path();
        root = std::make_unique<TQelDatabaseRoot>();
        TQelDatabaseRoot::ResetList(*QelMonster, 1);
        TQelDatabaseRoot::ResetList(*QelMonGroup, 1);
        TQelDatabaseRoot::ResetList(*QelStatus, 3);
        TQelDatabaseRoot::ResetList(*QelPlayer, 3);
        TQelDatabaseRoot::ResetList(*QelItem, 4);
        TQelDatabaseRoot::ResetList(*QelSkill, 2);
        TQelDatabaseRoot::ResetList(*QelAnimation, 3);
        TQelDatabaseRoot::ResetList(*QelAnimation2, 1);  // every hero's battler set
        QelMonster->MonsterById(1)->Actions.Clear();
        for (int i = 0; i < 2; ++i) {
            TQelMonGroupMonsterItem& member = *QelMonGroup->MonGroupById(1)->Members.Add();
            member.MonsterId = 1;
            member.X = 60 + 60 * i;
            member.Y = 100;
        }
        for (TQelPlayerItem& h : *QelPlayer) {
            h.BattleX = 220;
            // Ids 1 to 3 give y 100, 120 and 140. The expected y values in the placement tests,
            // such as 120 for hero 2, rest on this line.
            h.BattleY = 80 + 20 * h.Id;
            // The curve is filled for every level from 1 to 99, so its value does not depend on
            // the level a hero starts at.
            for (int level = 1; level <= 99; ++level) h.Curves.SetValueAt(0, level, 100);
        }
        QelBattle->AutoPlacement = 0;
        QelSystem->PartyCount = 0;
        CreateSystemRecord();
        CreateMonsterTroop();
        QelgPlayer = new TQelgPlayer();
        QelgPartyInfo = new TQelgPartyInfo();
        BattleScene = &battle;
        QelgSystem->SceneId = 2;
        for (int id = 1; id <= 3; ++id) QelgPartyInfo->AddMember(id);
        for (int id = 1; id <= 3; ++id) Hero(id).Hp = 100;
        QelgMonster->SetupTroop(1);
        // A fixed seed makes random draws repeat from run to run, whichever tests ran before.
        platform::seedRandom(7);
    }
    void TearDown() override
    {
        // The global pointer refers to the fixture's own scene object, so it is cleared before
        // that object goes. The party and player records are deleted next, then the troop and
        // system records, and the database root is released only after all of them.
        BattleScene = nullptr;
        delete QelgPartyInfo;
        QelgPartyInfo = nullptr;
        delete QelgPlayer;
        QelgPlayer = nullptr;
        FreeMonsterTroop();
        FreeSystemRecord();
        root.reset();
        GameFolder.clear();
    }

    static TQelgPlayerItem& Hero(int id) { return *QelgPlayer->HeroById(id); }
    static TQelgMonsterItem& Monster(int index) { return *QelgMonster->MonsterAt(index); }
    static TQelStatusItem& Condition(int id) { return *QelStatus->StatusById(id); }
    static TQelItemItem& Item(int id) { return *QelItem->ItemById(id); }
    // Per-hero settings of an item for hero 1.
    static TQelCBADataItem& Motions(int itemId)
    {
        // Settings are keyed by hero id, here always 1. An entry that exists is reused, so several
        // Motions calls in one test build up the same record instead of starting afresh.
        TQelCBAData& m = Item(itemId).HeroMotions;
        if (TQelCBADataItem* e = m.FindById(1)) return *e;
        return *m.GetOrCreate(1);
    }

    // Animation 2: one frame, one white 96x96 cell centred on its point.
    TQelAnimationItem& SparkAnimation()
    {
        tools::IndexedImage img;
        img.width = img.height = 96;
        // Every pixel has index 1, the second palette entry, which is white. Tests can therefore
        // look for 0xFFFF and know that the pixel came from this cell and not from a body or
        // weapon sheet.
        img.pixels.assign(size_t(96 * 96), 1);
        img.palette = {0, 0, 0, 255, 255, 255};
        game.makeFolder("Battle");
        tools::writeImageFile(game / "Battle/Spark.png", tools::encodePng8(img));
        TQelAnimationItem& anim = *QelAnimation->AnimationById(2);
        anim.SheetName = "Spark";
        anim.Frames.SetCount(1);
        // The added cell keeps its default values. Drawn on the point (100, 100) it covers 52 to
        // 147 both ways, which is wider than a 48 pixel body (76 to 123), so a pixel such as (52,
        // 52) tells the two apart.
        anim.Frames.FrameAt(0)->Cells.Add();
        return anim;
    }

    testsupport::TempFolder game;
    std::unique_ptr<TQelDatabaseRoot> root;
    // BattleScene points here, so a test changes the battle's condition, phase or end state simply
    // by setting a field of this member.
    TQelBattleScene battle;
};

TEST_F(HeroSprite, ManualPlacementTakesTheBattlePositionLessTheFrontRowOffset)
{
    struct Case {
        int condition, battleX, row, homeX;
    };
    // Row 0 stands 24 pixels nearer the left edge: 220 - 24 = 196, while row 1 keeps 220. Under
    // condition 2 the position is first mirrored in the 320 pixel width, so 220 becomes 100, and
    // 100 - 24 = 76. The lower limit applies last: 30 - 24 = 6 and 320 - 300 = 20 both end at 24.
    const Case cases[] = {
        {0, 220, 0, 196}, {0, 220, 1, 220}, {1, 220, 0, 196},
        // A back attack mirrors the side; the offset keeps its sign, as in
        // the automatic placement and the row slide.
        {2, 220, 0, 76},  {2, 220, 1, 100},
        {0, 30, 0, 24},   // never left of 24
        {2, 300, 0, 24},  {2, 300, 1, 24},
    };
    for (const Case& c : cases) {
        battle.Condition = c.condition;
        QelPlayer->HeroById(2)->BattleX = c.battleX;
        // Only hero 2 changes row. Another hero has to stay in the front row, since SetupBattle
        // moves a party without one forward and the expected 220 for row 1 would turn into 196.
        Hero(2).Row = c.row;
        QelgPlayer->SetupBattle();
        EXPECT_EQ(Hero(2).HomeX, c.homeX) << c.condition << " " << c.battleX << " " << c.row;
        EXPECT_EQ(Hero(2).ScreenX, c.homeX);
        EXPECT_EQ(Hero(2).HomeY, 120);
        EXPECT_EQ(Hero(2).ScreenY, 120);
    }
}

// The expected values come from the same HeroPlaceX and HeroPlaceY functions of the battle
// settings. The test therefore pins what is added around them: which arguments are passed, the
// lower limit of 24 for x and the 24 pixels taken off y.
TEST_F(HeroSprite, AutomaticPlacementUsesTheBattleSettingsWithTheRowOffsetAndRaisesY)
{
    QelBattle->AutoPlacement = 1;
    battle.Formation = 1;
    for (int condition : {0, 2, 3}) {
        battle.Condition = condition;
        Hero(1).Row = 0;
        Hero(3).Row = 1;
        QelgPlayer->SetupBattle();
        // The third argument is the row offset, 24 for row 0 and 0 for row 1. It is followed by
        // the place in the party counted from 0 and the party size, so hero 3 is passed as 2 of 3.
        EXPECT_EQ(Hero(1).HomeX, std::max(24, QelBattle->HeroPlaceX(condition, 1, 24, 0, 3, 0))) << condition;
        EXPECT_EQ(Hero(3).HomeX, std::max(24, QelBattle->HeroPlaceX(condition, 1, 0, 2, 3, 0))) << condition;
        EXPECT_EQ(Hero(3).HomeY, QelBattle->HeroPlaceY(condition, 1, 2, 3, 0) - 24) << condition;
    }
}

// A front-row hero counts as standing unless its condition restricts it with no chance of
// recovery. Condition 1 has no such chance and empties the front row. Condition 2 may wear off, so
// the hero still holds the row and the others stay behind.
TEST_F(HeroSprite, APartyWithNoFrontRowHeroStandingMovesWhollyToTheFront)
{
    Condition(1).Restriction = 1;  // asleep without recovery
    Condition(2).Restriction = 1;
    Condition(2).RecoveryChance = 50;
    struct Case {
        int condition;  // on the only front-row hero
        bool allFront;
    };
    for (const Case& c : {Case{1, true}, Case{2, false}, Case{0, false}}) {
        Hero(1).Row = 0;
        Hero(2).Row = Hero(3).Row = 1;
        // The cases share one hero, so both conditions are removed before the next one is set.
        // Otherwise condition 1 of the first case would decide the later ones too.
        Hero(1).SetCondition(1, 0);
        Hero(1).SetCondition(2, 0);
        if (c.condition) Hero(1).SetCondition(c.condition, 1);
        QelgPlayer->SetupBattle();
        EXPECT_EQ(Hero(2).Row, c.allFront ? 0 : 1) << c.condition;
        EXPECT_EQ(Hero(3).Row, c.allFront ? 0 : 1) << c.condition;
        // The placement uses the row after the move: 220 - 24 = 196 when hero 3 was brought
        // forward, 220 when it stayed.
        EXPECT_EQ(Hero(3).HomeX, c.allFront ? 196 : 220);
    }
}

TEST_F(HeroSprite, StartingGaugesFollowTheConditionFirstStrikeAndTheWeapon)
{
    Item(1).ItemType = TQelItemItem::itWeapon;
    Item(1).FullGaugeStart = true;
    Condition(1).Restriction = 1;
    struct Case {
        int condition;
        bool firstStrike, fullGaugeWeapon;
        int gauge;
    };
    // Under condition 0 the gauge starts half full, and either the first strike or the weapon
    // fills it. The other conditions override both: 1 and 3 give a full gauge, 2 and 4 an empty
    // one and 5 a half one, even where the first strike or the weapon would have filled it.
    const Case cases[] = {
        {0, false, false, UnitGaugeFull / 2}, {0, true, false, UnitGaugeFull}, {0, false, true, UnitGaugeFull},
        {1, false, false, UnitGaugeFull},     {3, false, false, UnitGaugeFull}, {2, true, true, 0},
        {4, false, true, 0},                  {5, true, true, UnitGaugeFull / 2},
    };
    Condition(2).Restriction = 1;
    Condition(2).RecoveryChance = 10;
    Hero(3).SetCondition(1, 1);  // incapacitated: keeps its gauge
    Hero(2).SetCondition(2, 1);  // asleep but may wake: gets one
    for (const Case& c : cases) {
        battle.Condition = c.condition;
        battle.FirstStrike = c.firstStrike;
        Hero(1).SetEquipmentRaw(0, c.fullGaugeWeapon ? 1 : 0);
        // An arbitrary value that none of the starting rules yields, so a gauge that was written
        // at all would show.
        Hero(3).Gauge = 1234;
        QelgPlayer->SetupBattle();
        EXPECT_EQ(Hero(1).Gauge, c.gauge) << c.condition << " " << c.firstStrike << " " << c.fullGaugeWeapon;
        EXPECT_EQ(Hero(3).Gauge, 1234);
        // Hero 2 carries no weapon, so its gauge matches the case only where the weapon plays no
        // part. In the third case hero 1 starts full through its weapon while hero 2 gets no such
        // benefit.
        if (!c.fullGaugeWeapon) {
            EXPECT_EQ(Hero(2).Gauge, c.gauge);
        }
    }
}

// Facing 0 looks left and 1 looks right. Under condition 3 the heroes look alternately left and
// right by their place in the party; in the table below the direction depends on where the present
// monsters stand.
TEST_F(HeroSprite, FacingAtStartAndTowardThePresentMonsters)
{
    battle.Condition = 3;
    QelgPlayer->SetupBattle();
    EXPECT_EQ(Hero(1).Facing, 0);
    EXPECT_EQ(Hero(2).Facing, 1);
    EXPECT_EQ(Hero(3).Facing, 0);
    battle.Condition = 2;
    QelgPlayer->SetupBattle();
    EXPECT_EQ(Hero(2).Facing, 0);

    struct Case {
        int condition, heroX, monster0X, monster1X;
        bool monster0Present;
        int facing;
    };
    // Under conditions 0 and 1 a hero turns right only when every present monster is strictly to
    // its right, so one at the same x keeps it at 0. Condition 2 works the other way round: the
    // hero looks left only when all are strictly to its left, so monsters at 60 and 100 still turn
    // a hero at x 100 to the right.
    const Case cases[] = {
        {0, 200, 60, 120, true, 0},  {0, 100, 150, 120, true, 1}, {0, 120, 150, 120, true, 0},  // at the same x
        {0, 100, 60, 150, false, 1},                                                             // hidden ones do not count
        {2, 100, 60, 150, true, 1},  {2, 100, 60, 100, true, 1},  {2, 200, 60, 150, true, 0},
        {1, 100, 150, 160, true, 1},
    };
    for (const Case& c : cases) {
        Hero(1).ScreenX = c.heroX;
        Monster(0).ScreenX = c.monster0X;
        Monster(1).ScreenX = c.monster1X;
        Monster(0).Present = c.monster0Present;
        EXPECT_EQ(Hero(1).FacingFor(c.condition, 0), c.facing) << c.condition << " " << c.heroX;
    }
    // Under these two conditions the second argument, the place in the party, decides alone. Even
    // places give 0 and odd ones 1, although the monsters still stand where the last case put
    // them.
    for (int condition : {3, 4}) {
        EXPECT_EQ(Hero(1).FacingFor(condition, 0), 0);
        EXPECT_EQ(Hero(1).FacingFor(condition, 1), 1);
        EXPECT_EQ(Hero(1).FacingFor(condition, 2), 0);
    }
}

// RelayoutBattle shares the row offset with SetupBattle but not its lower limit: 30 - 24 stays 6
// here, where SetupBattle would give 24. It reads Row and ignores a PendingRow that has not been
// applied yet.
TEST_F(HeroSprite, RelayoutPlacesEveryMemberAgainWithoutTheMinimumAndPreparesTheNewcomer)
{
    battle.Condition = 0;
    QelgPlayer->SetupBattle();
    QelPlayer->HeroById(1)->BattleX = 30;  // 6 in the front row
    Hero(1).ScreenX = 0;
    Hero(1).Facing = 0;
    // An unprepared member stands for one who has just joined. The stale pending row and last pose
    // set below must be replaced when it is prepared, or it would enter the battle with a slide
    // left to do.
    Hero(3).Prepared = false;
    Hero(3).PendingRow = 1;
    Hero(3).Row = 0;
    Hero(3).LastPose = 3;
    Hero(2).Row = 1;
    Hero(2).PendingRow = 0;  // a row change not yet slid: the row now counts
    QelgPlayer->RelayoutBattle();
    EXPECT_EQ(Hero(2).HomeX, 220);
    EXPECT_EQ(Hero(1).HomeX, 6);
    EXPECT_EQ(Hero(1).ScreenX, 6);
    EXPECT_EQ(Hero(1).Facing, 1);  // now every monster stands to its right
    EXPECT_TRUE(Hero(3).Prepared);
    EXPECT_EQ(Hero(3).PendingRow, 0);
    EXPECT_EQ(Hero(3).LastPose, 18);
}

// PrepareBattle acts only while Prepared is false. The automatic flag is then taken from the scene
// or from the hero's own AutoBattle setting, whichever is on, and later calls leave it alone.
TEST_F(HeroSprite, PreparationTakesTheAutoBattleFlagOnceAndResetsTheStep)
{
    battle.AutoBattle = true;
    Hero(1).ActionStep = 3;
    Hero(1).PopupTimer = 40;
    Hero(1).FlashStrength = 20;
    Hero(1).FlashFrames = 5;
    Hero(1).PrepareBattle();
    EXPECT_TRUE(Hero(1).BattleAutoFlag);
    EXPECT_TRUE(Hero(1).Prepared);
    EXPECT_EQ(Hero(1).ActionStep, 0);
    EXPECT_EQ(Hero(1).PopupTimer, 0);
    EXPECT_EQ(Hero(1).FlashStrength, 0);
    EXPECT_EQ(Hero(1).FlashFrames, 0);
    battle.AutoBattle = false;
    // The scene's flag is now off, so a call that wrongly prepared the hero again would clear this
    // one.
    Hero(1).BattleAutoFlag = true;
    Hero(1).PrepareBattle();  // already prepared: the flag stays
    EXPECT_TRUE(Hero(1).BattleAutoFlag);
    Hero(1).Prepared = false;
    Hero(1).PrepareBattle();
    EXPECT_FALSE(Hero(1).BattleAutoFlag);
    Hero(1).Prepared = false;
    // The scene's flag is still off here, so the hero's own setting alone has to turn the battle
    // flag on.
    Hero(1).AutoBattle = true;
    Hero(1).PrepareBattle();
    EXPECT_TRUE(Hero(1).BattleAutoFlag);
}

// Each update adds 2 to MotionTimer. The way out ends once the timer passes 25, at 26 after 13
// updates, and the way back runs from 25 until it passes 50. Positions are interpolated between
// home and action point, and arrival puts the hero exactly on the end point.
TEST_F(HeroSprite, AStepTowardTheTargetTakesThirteenFramesAndTheWalkBackAsMany)
{
    TQelgPlayerItem& h = Hero(1);
    h.Action->TargetKind = Act::tkOneMonster;
    h.Action->TargetIndex = 0;
    h.ActingKind = 1;  // a skill: no attack animation
    h.MovementType = 1;
    h.HomeX = h.ScreenX = 196;
    h.HomeY = h.ScreenY = 100;
    h.ActionX = 96;
    h.ActionY = 150;
    h.Pose = 12;
    h.MotionTimer = 0;
    std::vector<int> xs;
    int frames = 0;
    // The limit of 100 turns a walk that never arrives into a failed count instead of an endless
    // loop.
    while (h.Pose == 12 && frames < 100) {
        h.UpdateBattleSprite();
        ++frames;
        xs.push_back(h.ScreenX);
    }
    EXPECT_EQ(frames, 13);
    EXPECT_EQ(h.Pose, 5);
    // At exactly 25 the walk neither moves nor arrives; at exactly 50 the
    // walk back has not arrived either.
    h.Pose = 12;
    // x 111 lies on none of the positions the walk passes through, so an unchanged 111 proves that
    // the update with the timer at 25 wrote no position.
    h.ScreenX = 111;
    h.MotionTimer = 23;
    h.UpdateBattleSprite();
    EXPECT_EQ(h.Pose, 12);
    EXPECT_EQ(h.ScreenX, 111);
    h.Pose = 13;
    // The first update brings the timer to 50, which is not yet past the end, so pose 13 remains.
    // The second brings it to 52 and the hero goes to pose 15.
    h.MotionTimer = 48;
    h.UpdateBattleSprite();
    EXPECT_EQ(h.Pose, 13);
    h.UpdateBattleSprite();
    EXPECT_EQ(h.Pose, 15);
    h.ScreenX = 96;
    h.ScreenY = 150;
    h.Pose = 5;
    EXPECT_EQ(h.ScreenX, 96);
    EXPECT_EQ(h.ScreenY, 150);
    EXPECT_EQ(h.MotionTimer, 0);
    // t = 2, 4, ... 24: home + (96 - 196) * t div 25, then t = 26 arrives.
    EXPECT_EQ(xs[0], 196 - 200 / 25);
    // The sixth update has t = 12, so x is 196 - 48 = 148. The twelfth has t = 24 and x = 100, the
    // last step before the arrival at 96.
    EXPECT_EQ(xs[5], 196 - 1200 / 25);
    EXPECT_EQ(xs[11], 196 - 2400 / 25);

    // Back home from MotionTimer 25: poses 13 and 4 walk back.
    for (int pose : {13, 4}) {
        h.Pose = static_cast<uint8_t>(pose);
        h.MotionTimer = 25;
        h.ScreenX = 96;
        frames = 0;
        int y = 0;
        while (h.Pose == pose && frames < 100) {
            h.UpdateBattleSprite();
            ++frames;
            if (frames == 1) y = h.ScreenY;
        }
        EXPECT_EQ(frames, 13) << pose;  // t = 27 .. 51
        // After the first update t is 27, so 23 of the 25 parts of the way are still ahead: 100 +
        // 23 * 50 / 25 = 146.
        EXPECT_EQ(y, 100 + 23 * 50 / 25) << pose;
        EXPECT_EQ(h.Pose, 15);
        EXPECT_EQ(h.ScreenX, 196);
        EXPECT_EQ(h.ScreenY, 100);
    }
}

// Home and action point share y 120, so every change of y comes from the jump itself. The height
// is 16 times a sine cut to a whole number, so even at the top, where the sine is just under 1, it
// is 15 and never reaches 16.
TEST_F(HeroSprite, AJumpRisesNearlySixteenPixelsAtMidwayAndLandsOnTheTarget)
{
    TQelgPlayerItem& h = Hero(1);
    h.ActingKind = 1;
    h.MovementType = 2;
    h.HomeX = h.ScreenX = 200;
    h.ActionX = 100;
    h.HomeY = h.ScreenY = h.ActionY = 120;
    h.Pose = 12;
    h.MotionTimer = 0;
    int highest = 120;
    while (h.Pose == 12) {
        h.UpdateBattleSprite();
        highest = std::min(highest, h.ScreenY);
        // The angle 61 agrees with 12 * 128 / 25 rounded down. The way out covers half a turn, so
        // the sine is back to zero at the landing.
        if (h.MotionTimer == 12) { EXPECT_EQ(h.ScreenY, 120 - 15); }  // sin of 61/256 of a turn, times 16
    }
    EXPECT_EQ(highest, 120 - 15);
    EXPECT_EQ(h.ScreenY, 120);
    // The way back rises too.
    h.Pose = 13;
    h.MotionTimer = 36;
    h.UpdateBattleSprite();  // t = 38: angle 194
    // The angle 194 agrees with 38 * 128 / 25 rounded down. It lies in the second half of the
    // turn, where the sine is negative, so adding it lifts the hero as on the way out.
    EXPECT_EQ(h.ScreenY, 120 + static_cast<int>(SinByte(194) * 16));
    EXPECT_LT(h.ScreenY, 120);
}

// With MovementType 0 a single update leaves pose 12, although the timer of 30 set below would
// mean nothing for a walk. The same update picks the hand, takes pose 1 for the first hand or 2
// for the second, and starts the weapon's animation on the target.
TEST_F(HeroSprite, WithoutMovementTheActionStartsAtOnceInItsPose)
{
    Item(1).ItemType = TQelItemItem::itWeapon;
    Item(1).AnimationId = 2;
    Item(2).ItemType = TQelItemItem::itShield;
    Item(4).ItemType = TQelItemItem::itWeapon;
    Item(4).AnimationId = 3;
    Item(4).HeroMotions.GetOrCreate(1)->Ranged = true;
    struct Case {
        int acting, slot0, slot1;
        bool twoWeapons;
        int pose, hand, animation;
    };
    const Case cases[] = {
        {1, 1, 0, false, 5, 0, 0},   // a skill: pose 5, no animation
        {0, 1, 0, false, 1, 0, 2},   // first-hand weapon
        {0, 0, 0, false, 1, 0, 1},   // bare hands: the unarmed animation (1)
        {0, 0, 1, true, 2, 1, 2},    // only the second hand holds a weapon
        {0, 0, 2, false, 2, 1, 1},   // a shield alone attacks with the second hand
        {0, 4, 0, false, 1, 0, 0},   // a ranged weapon: the animation waits for the projectile
    };
    for (const Case& c : cases) {
        TQelgPlayerItem& h = Hero(1);
        h.TwoWeapons = c.twoWeapons;
        h.SetEquipmentRaw(0, c.slot0);
        h.SetEquipmentRaw(1, c.slot1);
        h.Action->TargetKind = Act::tkOneMonster;
        h.Action->TargetIndex = 1;
        h.ActingKind = static_cast<uint8_t>(c.acting);
        h.MovementType = 0;
        h.Pose = 12;
        h.MotionTimer = 30;
        // Counts left over from an earlier action. They must be zero when the new one starts, or
        // its strikes would be counted from 3.
        h.StrikesDone = h.StrikesStarted = 3;
        // The monster side is silenced before each case, so Playing and AnimationId can come only
        // from the update that follows.
        QelgMonster->Playing = false;
        QelgMonster->AnimationId = 0;
        h.UpdateBattleSprite();
        EXPECT_EQ(h.Pose, c.pose) << c.acting << " " << c.slot0 << " " << c.slot1;
        EXPECT_EQ(h.MotionTimer, 0);
        EXPECT_EQ(h.StrikesDone, 0);
        EXPECT_EQ(h.StrikesStarted, 0);
        // The hand column means something only for an attack; the skill case makes no statement
        // about it.
        if (c.acting == 0) { EXPECT_EQ(h.AttackingHand, c.hand); }
        EXPECT_EQ(QelgMonster->Playing, c.animation != 0);
        EXPECT_EQ(QelgMonster->AnimationId, c.animation);
        if (c.animation) { EXPECT_EQ(QelgMonster->AnimationTarget, 1); }
    }
}

// A single update applies the pending row. It moves both ScreenX and HomeX, so the hero later
// walks back to the new row and not to the old one.
TEST_F(HeroSprite, ARowChangeSlidesTheSpriteByTwentyFourPixelsAtOnce)
{
    struct Case {
        int row, pendingRow, facing, condition, dx;
    };
    // Moving to the front (pending row 0) shifts by -24 when the hero faces left and by +24 when
    // it faces right; moving back reverses the sign. Conditions 2 and 4 ignore the facing and
    // always use the signs of a hero facing left. An unchanged row gives no shift.
    const Case cases[] = {
        {1, 0, 0, 0, -24}, {0, 1, 0, 0, 24}, {1, 0, 1, 0, 24}, {0, 1, 1, 3, -24},
        {1, 0, 1, 2, -24}, {1, 0, 1, 4, -24}, {0, 1, 1, 2, 24}, {0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        battle.Condition = c.condition;
        TQelgPlayerItem& h = Hero(1);
        h.Pose = 0;
        h.Row = c.row;
        h.PendingRow = c.pendingRow;
        h.Facing = c.facing;
        h.ScreenX = h.HomeX = 150;
        h.UpdateBattleSprite();
        EXPECT_EQ(h.ScreenX, 150 + c.dx) << c.row << "->" << c.pendingRow << " facing " << c.facing << " cond "
                                         << c.condition;
        EXPECT_EQ(h.HomeX, 150 + c.dx);
        EXPECT_EQ(h.Row, c.pendingRow);
    }
}

// A sprite frame lasts 20 timer units, which is ten updates. Standing and pose 14 swing through 0,
// 1, 2, 1, so they repeat after 80 units, while the attack poses and pose 10 stop on frame 2.
TEST_F(HeroSprite, FramesFollowTheTimerByPose)
{
    struct Case {
        int pose;
        std::vector<int> frames;  // at MotionTimer 0, 20, 40, ... 140 (after the update)
    };
    const Case cases[] = {
        {0, {0, 1, 2, 1, 0, 1, 2, 1}},  {1, {0, 1, 2, 2, 2, 2, 2, 2}}, {2, {0, 1, 2, 2, 2, 2, 2, 2}},
        {8, {0, 1, 2}},  // a damaged sprite pose ends at 60
        {10, {0, 1, 2, 2, 2, 2, 2, 2}}, {14, {0, 1, 2, 1, 0, 1, 2, 1}},
    };
    for (const Case& c : cases) {
        for (size_t k = 0; k < c.frames.size(); ++k) {
            TQelgPlayerItem& h = Hero(1);
            h.Pose = static_cast<uint8_t>(c.pose);
            // Starting 2 below the wanted value lets the update land exactly on the edge of a
            // frame: for k = 1 the timer goes from 18 to 20, the first value that shows frame 1.
            h.MotionTimer = int(k) * 20 - 2;  // the update adds 2
            h.PendingPose = static_cast<uint8_t>(c.pose);
            h.UpdateBattleSprite();
            EXPECT_EQ(h.FrameIndex, c.frames[k]) << "pose " << c.pose << " at " << k * 20;
        }
    }
}

// Each case runs one update from a given pose. Poses 15 and 17 are passing states that settle at
// once, 6 and 8 last until the timer reaches 60, and EndState 2 overrides the resting poses.
TEST_F(HeroSprite, PosesRestAndRecoverByConditionAndAction)
{
    Condition(2).BattlePose = 9;
    struct Case {
        int pose, pendingPose, timer, condition, basicKind, phase, endState;
        int expectedPose;
    };
    // From pose 15 a hero goes to 0, to 9 with condition 2, or to 10 when its basic action is of
    // kind 2. A timer of 58 becomes 60 and ends poses 6 and 8: 6 goes to 15, while 8 resumes a
    // pending 1, 2, 5 or 13 and goes to 15 for a pending 7. EndState 2 brings pose 14, except for
    // the hero with condition 1, which stays in pose 7.
    const Case cases[] = {
        {15, 0, 0, 0, 0, 0, 0, 0},   {17, 0, 0, 0, 0, 0, 0, 0},  {15, 0, 0, 2, 0, 0, 0, 9},
        {15, 0, 0, 0, 2, 0, 0, 10},  {11, 0, 0, 0, 0, 0, 0, 15}, {6, 0, 10, 0, 0, 0, 0, 6},
        {6, 0, 58, 0, 0, 0, 0, 15},  {8, 1, 58, 0, 0, 0, 0, 1},  {8, 13, 58, 0, 0, 0, 0, 13},
        {8, 5, 58, 0, 0, 0, 0, 5},   {8, 7, 58, 0, 0, 0, 0, 15}, {8, 2, 20, 0, 0, 0, 0, 8},
        {0, 0, 0, 0, 0, 0, 2, 14},   {7, 0, 0, 1, 0, 0, 2, 7},   {9, 0, 0, 2, 0, 0, 2, 14},
    };
    for (const Case& c : cases) {
        TQelgPlayerItem& h = Hero(1);
        for (int id = 1; id <= 3; ++id) h.SetCondition(id, 0);
        if (c.condition) h.SetCondition(c.condition, 1);
        h.Pose = static_cast<uint8_t>(c.pose);
        h.PendingPose = static_cast<uint8_t>(c.pendingPose);
        h.MotionTimer = c.timer;
        h.Action->BasicKind = static_cast<uint8_t>(c.basicKind);
        // A step other than 0, so that the check at the end can see pose 15 clear it.
        h.ActionStep = 4;
        battle.Phase = c.phase;
        battle.EndState = c.endState;
        h.UpdateBattleSprite();
        EXPECT_EQ(h.Pose, c.expectedPose) << "pose " << c.pose << " pending " << c.pendingPose << " timer "
                                          << c.timer << " end " << c.endState;
        if (c.pose == 15 && c.endState == 0) { EXPECT_EQ(h.ActionStep, 0); }
    }
    // Defending and conditions end a waiting step 2.
    TQelgPlayerItem& h = Hero(1);
    battle.EndState = 0;
    h.SetCondition(2, 0);
    for (int pose : {9, 10}) {
        h.Pose = static_cast<uint8_t>(pose);
        h.ActionStep = 2;
        h.UpdateBattleSprite();
        EXPECT_EQ(h.ActionStep, 0);
        // Only step 2 is dropped in these poses. A hero that has reached step 3 must keep it, or
        // the update would cancel its action midway.
        h.ActionStep = 3;
        h.UpdateBattleSprite();
        EXPECT_EQ(h.ActionStep, 3);
    }
}

// In pose 16 the hero moves 6 pixels an update, against its facing: two updates take x 200 to 212
// when facing left and to 188 when facing right. The pose alone is not enough, since in phase 1
// the hero stays put.
TEST_F(HeroSprite, EscapingHeroesRunAwayFromTheTroopOnlyWhileThePartyFlees)
{
    TQelgPlayerItem& h = Hero(1);
    h.Pose = 16;
    for (int facing : {0, 1}) {
        h.Facing = facing;
        h.ScreenX = 200;
        battle.Phase = 1;
        h.UpdateBattleSprite();
        EXPECT_EQ(h.ScreenX, 200);
        battle.Phase = 4;
        h.UpdateBattleSprite();
        h.UpdateBattleSprite();
        EXPECT_EQ(h.ScreenX, facing == 0 ? 212 : 188);
    }
}

// The pop-up timer loses 4 while it is above zero and then stops. From 6 it passes 2 and rests at
// -2, so a finished timer need not be exactly 0. MotionTimer gains 2 in each of the three updates
// whatever the pop-up does.
TEST_F(HeroSprite, ThePopUpNumberFadesByFourAFrameAndTheTimerRunsByTwo)
{
    TQelgPlayerItem& h = Hero(1);
    h.PopupTimer = 6;
    h.MotionTimer = 0;
    for (int expected : {2, -2, -2}) {
        h.UpdateBattleSprite();
        EXPECT_EQ(h.PopupTimer, expected);
    }
    EXPECT_EQ(h.MotionTimer, 6);
}

// Condition 1 wins over everything and gives pose 7; another condition comes next with 9. Without
// one, the pending poses 1, 2 and 13 are resumed and the rest become 15. A pending 5 is not
// resumed here, unlike after the damaged pose 8.
TEST_F(HeroSprite, RefreshPoseShowsDeathAConditionOrTheWaitingPose)
{
    struct Case {
        int condition, pendingPose, pose;
    };
    const Case cases[] = {
        {1, 2, 7}, {2, 1, 9}, {0, 1, 1}, {0, 2, 2}, {0, 13, 13}, {0, 5, 15}, {0, 0, 15},
    };
    for (const Case& c : cases) {
        TQelgPlayerItem& h = Hero(1);
        for (int id = 1; id <= 3; ++id) h.SetCondition(id, 0);
        if (c.condition) h.SetCondition(c.condition, 1);
        h.PendingPose = static_cast<uint8_t>(c.pendingPose);
        h.Pose = 0;
        h.RefreshPose();
        EXPECT_EQ(h.Pose, c.pose) << c.condition << " " << c.pendingPose;
    }
}

// SelectAttackHand copies the settings of the weapon in the given hand into the hero and may widen
// the action's target. An empty hand or a shield clears the repeat count, arc, mode and ranged
// flag.
TEST_F(HeroSprite, TheAttackingHandTakesItsWeaponSettings)
{
    Item(1).ItemType = TQelItemItem::itWeapon;
    Item(1).ProjectileArc = 1;
    Item(1).ProjectileMode = 2;
    Motions(1).Ranged = true;
    Motions(1).ProjectileSpeed = 1;
    Motions(1).RepeatCount = 3;
    Item(3).ItemType = TQelItemItem::itWeapon;
    Item(3).AttackAll = true;
    Item(3).ProjectileMode = 2;
    Item(2).ItemType = TQelItemItem::itShield;
    Item(4).ItemType = TQelItemItem::itWeapon;
    Item(4).AttackAll = true;
    Item(4).ProjectileMode = 1;
    Motions(4).Ranged = true;
    struct Case {
        int slot0, slot1, hand;
        bool answer, ranged;
        int repeat, arc, mode, duration, targetKind;
    };
    // The answer does not follow the hand that was passed in. In these cases it is false exactly
    // when the first slot is empty and the second is not, which means the second hand is the one
    // to attack with. The order of the cases matters, because the last one expects the duration of
    // 80 left by the case before it.
    const Case cases[] = {
        {1, 0, 0, true, true, 3, 1, 0, 80, Act::tkOneMonster},   // ranged, not all: mode 2 becomes 0
        {3, 0, 0, true, false, 0, 0, 2, 40, Act::tkAllMonsters}, // attacks all: one monster becomes all
        {0, 0, 0, true, false, 0, 0, 0, 40, Act::tkOneMonster},  // bare hands
        {0, 2, 0, false, false, 0, 0, 0, 40, Act::tkOneMonster}, // the shield's hand answers
        {4, 0, 0, true, true, 0, 0, 1, 40, Act::tkAllMonsters},  // ranged and all: mode 1 stays
        {0, 1, 1, false, true, 3, 1, 0, 80, Act::tkOneMonster},
        // A shield has no settings; the last projectile speed stays.
        {1, 2, 1, true, false, 0, 0, 0, 80, Act::tkOneMonster},
    };
    for (const Case& c : cases) {
        TQelgPlayerItem& h = Hero(1);
        h.SetEquipmentRaw(0, c.slot0);
        h.SetEquipmentRaw(1, c.slot1);
        // An attack on all rewrites the target kind, so it is set back for each case. The 9s and
        // the inverted ranged flag below are wrong on purpose, so a field that SelectAttackHand
        // fails to write is noticed.
        h.Action->TargetKind = Act::tkOneMonster;
        h.RepeatCount = h.ProjectileArc = h.ProjectileMode = 9;
        h.Ranged = !c.ranged;
        EXPECT_EQ(h.SelectAttackHand(c.hand), c.answer) << c.slot0 << " " << c.slot1 << " " << c.hand;
        EXPECT_EQ(h.AttackingHand, c.hand);
        EXPECT_EQ(h.Ranged, c.ranged);
        EXPECT_EQ(h.RepeatCount, c.repeat);
        EXPECT_EQ(h.ProjectileArc, c.arc);
        EXPECT_EQ(h.ProjectileMode, c.mode) << c.slot0 << " " << c.slot1;
        EXPECT_EQ(h.StrikeDuration, c.duration);
        EXPECT_EQ(h.Action->TargetKind, c.targetKind);
    }
    Motions(1).ProjectileSpeed = 2;
    Hero(1).SetEquipmentRaw(0, 1);
    Hero(1).SelectAttackHand(0);
    // The duration grows by 40 with each step of projectile speed: 40 at speed 0, 80 at 1 and 120
    // at 2.
    EXPECT_EQ(Hero(1).StrikeDuration, 120);
}

// PoseEntry turns a pose number into an entry of the battler set. Several poses share one entry,
// and poses 9 and 5 can be redirected by the condition or by the skill in use.
TEST_F(HeroSprite, PosesShowTheirEntriesOfTheAnimationSet)
{
    Condition(2).BattlePose = 13;
    TQelSkillItem& skill = *QelSkill->SkillById(2);
    skill.HeroMotions.GetOrCreate(1)->Pose = 20;
    struct Case {
        int pose, facing;
        int entry;
    };
    // Facing right swaps the two attack entries, 1 and 2, because the mirrored picture shows the
    // other hand. Pose 3 facing right takes entry 1, as pose 2 does. Poses 4 and 12 share the
    // walking entry 8, and 13 and 16 share 9.
    const Case cases[] = {
        {0, 0, 0},  {1, 0, 1},  {1, 1, 2},  {2, 0, 2},  {2, 1, 1},  {3, 1, 1},  {4, 0, 8},  {6, 0, 11},
        {7, 0, 4},  {8, 0, 5},  {10, 0, 7}, {12, 0, 8}, {13, 0, 9}, {14, 0, 10}, {15, 0, 0}, {16, 0, 9},
        {17, 0, 0}, {11, 0, 0}, {18, 0, 0},
    };
    for (const Case& c : cases) {
        Hero(1).Pose = static_cast<uint8_t>(c.pose);
        Hero(1).Facing = c.facing;
        EXPECT_EQ(Hero(1).PoseEntry(), c.entry) << c.pose << " " << c.facing;
    }
    Hero(1).Pose = 9;
    EXPECT_EQ(Hero(1).PoseEntry(), 6);  // no condition: the default
    Hero(1).SetCondition(2, 1);
    EXPECT_EQ(Hero(1).PoseEntry(), 13);
    Hero(1).Pose = 5;
    Hero(1).Action->Kind = Act::akSkill;
    Hero(1).Action->SkillId = 1;  // no settings for the hero: the default
    EXPECT_EQ(Hero(1).PoseEntry(), 3);
    Hero(1).Action->SkillId = 2;
    EXPECT_EQ(Hero(1).PoseEntry(), 20);
    // The key is the lower edge of the 48 pixel body, half its height below the centre.
    EXPECT_EQ(Hero(1).DrawOrderKey(), Hero(1).ScreenY + 24);
}

// The kind of target picks the side that plays the animation. A single target passes its index, a
// whole side -1, and an action without a target plays on the heroes' side with -2. A hero facing
// right mirrors the animation.
TEST_F(HeroSprite, TheActionAnimationPlaysOnTheSideAndMembersOfTheTarget)
{
    struct Case {
        int targetKind, targetIndex;
        bool onMonsters;
        int target;
    };
    const Case cases[] = {
        {Act::tkOneHero, 2, false, 2},     {Act::tkAllHeroes, 1, false, -1}, {Act::tkOneMonster, 1, true, 1},
        {Act::tkAllMonsters, 1, true, -1}, {Act::tkNone, 1, false, -2},
    };
    for (const Case& c : cases) {
        // Both sides are stopped first, so that Playing afterwards shows which of them this call
        // started.
        QelgPlayer->StopAnimation();
        QelgMonster->Playing = false;
        QelgMonster->AnimationId = 0;
        TQelgPlayerItem& h = Hero(1);
        h.Facing = 1;
        h.Action->TargetKind = static_cast<uint8_t>(c.targetKind);
        h.Action->TargetIndex = c.targetIndex;
        h.PlayActionAnimation(3);
        EXPECT_EQ(QelgMonster->Playing, c.onMonsters) << c.targetKind;
        EXPECT_EQ(QelgPlayer->Playing, !c.onMonsters) << c.targetKind;
        if (c.onMonsters) {
            EXPECT_EQ(QelgMonster->AnimationId, 3);
            EXPECT_EQ(QelgMonster->AnimationTarget, c.target);
            EXPECT_EQ(QelgMonster->AnimationPlayer.Mirrored, 1);
        } else {
            EXPECT_EQ(QelgPlayer->AnimationId, 3);
            EXPECT_EQ(QelgPlayer->AnimationTarget, c.target);
            EXPECT_EQ(QelgPlayer->AnimationPlayer.Mirrored, 1);
        }
    }
    QelgPlayer->StopAnimation();
    // An id of 0 or below starts nothing.
    Hero(1).PlayActionAnimation(0);
    Hero(1).PlayActionAnimation(-1);
    EXPECT_FALSE(QelgPlayer->Playing);
}

TEST_F(HeroSprite, TheHeroSideAnimationRunsTwoGameFramesPerFrameAndFlashesItsTargets)
{
    // Four frames; at frame 2 the target flashes and shakes.
    QelAnimation->AnimationById(1)->Frames.SetCount(4);
    TQelAnimationTimingItem& hit = *QelAnimation->AnimationById(1)->Timings.Add();
    hit.Frame = 2, hit.FlashScope = TQelAnimationTimingItem::fsTarget, hit.FlashStrength = 12, hit.Shake = 1;
    struct Case {
        int id, target, frames;
        bool flashes1, flashes2;
    };
    // With a target, all four frames run, at two updates each. For the whole screen playback ends
    // with the last timing, at frame 2, so it takes only 4 updates and none of the heroes flashes.
    // Target 1 is hero 2, as targets count from 0, and -1 reaches every hero.
    const Case cases[] = {
        {1, 1, 8, false, true},  // four frames, two game frames each
        {1, -1, 8, true, true},
        {1, -2, 4, false, false},  // the whole screen: up to the last timing
        {0, 0, 1, false, false},   // no pause for id 0
    };
    for (const Case& c : cases) {
        for (int id = 1; id <= 2; ++id) {
            Hero(id).FlashStrength = 0;
            Hero(id).ShakeFrames = 0;
        }
        QelgPlayer->PlayAnimation(c.id, false, c.target);
        int frames = 0;
        bool flashed1 = false, flashed2 = false;
        while (QelgPlayer->Playing && frames < 100) {
            QelgPlayer->UpdateBattle();
            // The flash is noted after each update, since it may have faded again by the time the
            // animation ends.
            flashed1 = flashed1 || Hero(1).FlashStrength > 0;
            flashed2 = flashed2 || Hero(2).FlashStrength > 0;
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.id << " on " << c.target;
        EXPECT_EQ(flashed1, c.flashes1) << c.id << " on " << c.target;
        EXPECT_EQ(flashed2, c.flashes2) << c.id << " on " << c.target;
        EXPECT_EQ(Hero(2).ShakeFrames > 0, c.flashes2);
    }
    // The sprites of present members advance with it.
    Hero(1).MotionTimer = Hero(3).MotionTimer = 0;
    // A member who is not present is skipped by UpdateBattle, so its timer stays at 0 while those
    // on either side of it advance by 2.
    Hero(2).Present = false;
    Hero(2).MotionTimer = 0;
    QelgPlayer->UpdateBattle();
    EXPECT_EQ(Hero(1).MotionTimer, 2);
    EXPECT_EQ(Hero(2).MotionTimer, 0);
    EXPECT_EQ(Hero(3).MotionTimer, 2);
}

// The anchor moves the drawing point by half of the 48 pixel body: 24 up for the top, 24 down for
// the bottom, none for the middle. The cell reaches 48 pixels each way from that point, so its
// first row is 48, 96 or 72 for a hero at y 120.
TEST_F(HeroSprite, AnAnimationOnTheHeroStandsAtItsTopCentreOrBottom)
{
    TQelAnimationItem& anim = SparkAnimation();
    TQelgPlayerItem& h = Hero(1);
    h.ScreenX = 160;
    h.ScreenY = 120;
    struct Case {
        uint8_t anchor;
        int top;  // first white row
    };
    const Case cases[] = {
        {TQelAnimationItem::anTop, 120 - 24 - 48},
        {TQelAnimationItem::anBottom, 120 + 24 - 48},
        {TQelAnimationItem::anMiddle, 120 - 48},
    };
    const uint16_t white = 0xFFFF;
    for (const Case& c : cases) {
        anim.Anchor = c.anchor;
        TQelAnimationGraphic player;
        player.SetAnimation(&anim, 0, false);
        TNimbraBoard board;
        board.SetSize(320, 240);
        h.DrawAnimation(board, player, 2, 0);
        // The five checks probe the edges of the cell. Rows run from top to top + 95 and the
        // columns start at 160 - 48 = 112, so the neighbours at top - 1, top + 96 and x 111 must
        // stay free.
        EXPECT_EQ(board.Pixel(160, c.top), white) << int(c.anchor);
        EXPECT_NE(board.Pixel(160, c.top - 1), white) << int(c.anchor);
        EXPECT_EQ(board.Pixel(112, c.top + 95), white) << int(c.anchor);
        EXPECT_NE(board.Pixel(160, c.top + 96), white) << int(c.anchor);
        EXPECT_NE(board.Pixel(111, c.top + 10), white) << int(c.anchor);
    }
}

// Each animation frame lasts two updates, so three frames use the counter values 0 to 5. Poses
// that end in a fixed stance stop at 5, the others go back to 0. Neighbouring cases differ in
// pose, and that change is what restarts the counter for each of them.
TEST_F(HeroSprite, APoseAnimationRestartsOrHoldsOnItsLastFrameByPose)
{
    QelAnimation->AnimationById(1)->Frames.SetCount(3);
    QelAnimation->AnimationById(2)->Frames.SetCount(5);
    TQelgPlayerItem& h = Hero(1);
    struct Case {
        int pose;
        bool holds;
    };
    for (const Case& c : {Case{1, true}, Case{5, true}, Case{7, true}, Case{10, true}, Case{0, false},
                          Case{9, false}, Case{14, false}}) {
        h.Pose = static_cast<uint8_t>(c.pose);
        h.SetPoseAnimation(1, false);
        ASSERT_EQ(h.PoseAnimationId, 1);
        std::vector<int> counters;
        for (int i = 0; i < 8; ++i) {
            h.MotionTimer = 0;  // keep timed poses from ending
            h.Pose = static_cast<uint8_t>(c.pose);
            h.AdvancePoseAnimation();
            counters.push_back(h.PoseAnimationCounter);
        }
        const std::vector<int> expected =
            c.holds ? std::vector<int>{1, 2, 3, 4, 5, 5, 5, 5} : std::vector<int>{1, 2, 3, 4, 5, 0, 1, 2};
        EXPECT_EQ(counters, expected) << "pose " << c.pose;
    }
    // The same id again keeps the counter; a pose change or a new id
    // restarts it; id 0 unbinds the player.
    h.Pose = 0;
    h.SetPoseAnimation(1, false);
    h.PoseAnimationCounter = 3;
    // Only the mirroring changes here. The running counter must stay, or an animation bound again
    // at every drawing would never leave its first frame.
    h.SetPoseAnimation(1, true);
    EXPECT_EQ(h.PoseAnimationCounter, 3);
    EXPECT_EQ(h.PoseAnimation.Mirrored, 1);
    h.Pose = 9;
    h.SetPoseAnimation(1, false);
    EXPECT_EQ(h.PoseAnimationCounter, 0);
    EXPECT_EQ(h.LastPose, 9);
    h.PoseAnimationCounter = 3;
    h.SetPoseAnimation(2, false);
    EXPECT_EQ(h.PoseAnimationCounter, 0);
    EXPECT_EQ(h.PoseAnimation.Animation, QelAnimation->AnimationById(2));
    h.UpdateBattleSprite();  // the sprite's frame advances it too
    EXPECT_EQ(h.PoseAnimationCounter, 1);
    h.SetPoseAnimation(0, false);
    EXPECT_EQ(h.PoseAnimation.Animation, nullptr);
    // With no animation bound, advancing leaves the counter at 0.
    h.AdvancePoseAnimation();
    EXPECT_EQ(h.PoseAnimationCounter, 0);
    // An animation pose is done once its counter reaches the last frame.
    h.SetPoseAnimation(2, false);  // five frames
    h.MotionTimer = 70;
    // The last of five frames begins at counter 2 * (5 - 1) = 8, so 7 is one update too early.
    // PoseDone also has a side effect: when it answers true it sets MotionTimer to 0, and when it
    // answers false the timer keeps its 70.
    h.PoseAnimationCounter = 7;
    EXPECT_FALSE(h.PoseDone());
    EXPECT_EQ(h.MotionTimer, 70);
    h.PoseAnimationCounter = 8;
    EXPECT_TRUE(h.PoseDone());
    EXPECT_EQ(h.MotionTimer, 0);
}

// A sheet of three square frames of `size`: frame k is filled with index
// k + 1 (red, green, blue), index 0 transparent around a one-pixel border.
std::unique_ptr<TNimbraSheet> FrameSheet(int size, int shade)
{
    auto sheet = std::make_unique<TNimbraSheet>();
    sheet->SetSize(3 * size, size);
    sheet->Transparent = true;
    sheet->SetPaletteEntry(1, uint8_t(shade), 0, 0);
    sheet->SetPaletteEntry(2, 0, uint8_t(shade), 0);
    sheet->SetPaletteEntry(3, 0, 0, uint8_t(shade));
    // The first and last row and the first and last column of each frame keep index 0. With size
    // 48 the second frame is therefore filled from x 49 to 94, and a drawing shifted by a single
    // pixel shows at the border.
    for (int y = 1; y < size - 1; ++y)
        for (int x = 0; x < 3 * size; ++x)
            if (x % size != 0 && x % size != size - 1) sheet->GetScanLine(y)[x] = uint8_t(x / size + 1);
    sheet->UpdateColorTable();
    return sheet;
}

// Packs a colour into 5, 6 and 5 bits by dropping the low bits, so red 248 becomes 0xF800 and red
// 128 becomes 0x8000. The shades used for bodies and weapons are multiples of 8 and lose nothing.
uint16_t Rgb565(int r, int g, int b) { return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

// Body and weapon have the same hues at different brightness, so one pixel tells both which frame
// was drawn and which sheet lies on top. The body fills 77 to 122 and the weapon 69 to 130 around
// the hero at (100, 100). The weapon lies behind the body facing left and in front of it facing
// right.
TEST_F(HeroSprite, TheBodyFrameAndTheWeaponAreDrawnInTheirOrder)
{
    TQelgPlayerItem& h = Hero(1);
    h.PoseSheets[0] = FrameSheet(48, 248);   // standing
    h.PoseSheets[1] = FrameSheet(48, 248);   // first-hand attack
    // Mirrored pose sheets follow the 32 plain ones, so entry 2 mirrored is 32 + 2 = 34.
    h.PoseSheets[34] = FrameSheet(48, 248);  // pose 1 facing right shows entry 2, mirrored
    h.WeaponSheets[0] = FrameSheet(64, 128);
    h.WeaponSheets[1] = FrameSheet(64, 128);
    Item(1).ItemType = TQelItemItem::itWeapon;
    Motions(1).WeaponIndex = 0;
    h.SetEquipmentRaw(0, 1);
    h.ScreenX = 100;
    h.ScreenY = 100;
    struct Case {
        int pose, facing, frame;
        bool weaponInFront;
    };
    const Case cases[] = {{0, 0, 1, false}, {1, 0, 2, false}, {1, 1, 0, true}};
    for (const Case& c : cases) {
        TNimbraBoard board;
        board.SetSize(320, 240);
        h.Pose = static_cast<uint8_t>(c.pose);
        h.Facing = c.facing;
        h.FrameIndex = c.frame;
        h.AttackingHand = 0;
        h.DrawBattleSprite(board);
        const uint16_t bodyColor = c.frame == 0 ? Rgb565(248, 0, 0) : c.frame == 1 ? Rgb565(0, 248, 0)
                                                                                  : Rgb565(0, 0, 248);
        const uint16_t bladeColor = c.frame == 0 ? Rgb565(128, 0, 0) : c.frame == 1 ? Rgb565(0, 128, 0)
                                                                                   : Rgb565(0, 0, 128);
        // Body: 48x48 at (76, 76), its border transparent.
        EXPECT_EQ(board.Pixel(77, 77), c.pose == 0 || !c.weaponInFront ? bodyColor : bladeColor) << c.pose;
        EXPECT_EQ(board.Pixel(100, 100), c.weaponInFront ? bladeColor : bodyColor) << c.pose << " " << c.facing;
        if (c.pose == 0) {
            EXPECT_EQ(board.Pixel(70, 70), 0);  // no weapon outside an attack
        } else {
            EXPECT_EQ(board.Pixel(70, 70), bladeColor);  // the weapon's 64x64 frame at (68, 68)
            EXPECT_EQ(board.Pixel(68, 70), 0);
        }
        // Column 76 is the body's transparent border and 125 and 75 lie outside the body, so the
        // weapon shows there in either order of drawing.
        EXPECT_EQ(board.Pixel(76, 100), c.pose == 0 ? 0 : bladeColor);
        EXPECT_EQ(board.Pixel(125, 100), c.pose == 0 ? 0 : bladeColor);
        EXPECT_EQ(board.Pixel(75, 100), c.pose == 0 ? 0 : bladeColor);
    }
    // The battler's flash tints the body; the screen's shake moves it.
    TNimbraBoard board;
    board.SetSize(320, 240);
    h.Pose = 0;
    h.Facing = 0;
    h.FrameIndex = 0;
    h.StartFlash(0, 0, 31, 31, 10);
    h.DrawBattleSprite(board);
    // The tint is checked loosely: the colour must have changed without turning black, whatever
    // the exact blend.
    EXPECT_NE(board.Pixel(100, 100), Rgb565(248, 0, 0));
    EXPECT_NE(board.Pixel(100, 100), 0);
    h.Pose = 1;  // the weapon takes the flash too
    h.DrawBattleSprite(board);
    EXPECT_NE(board.Pixel(70, 70), Rgb565(128, 0, 0));
    EXPECT_NE(board.Pixel(70, 70), 0);
    // The battler's own shake moves it sideways.
    TNimbraBoard shaken;
    shaken.SetSize(320, 240);
    h.Pose = 0;
    h.FlashStrength = 0;
    // The body frame moves from 76 to 86, so its filled part runs from 87 to 132. x 80 is now
    // empty and 132 is the last coloured column.
    h.ShakeOffset = 10;
    h.DrawBattleSprite(shaken);
    EXPECT_EQ(shaken.Pixel(80, 100), 0);
    EXPECT_EQ(shaken.Pixel(132, 100), Rgb565(248, 0, 0));
}

// ShowAsAnimation in the weapon's settings for this hero makes DrawBattleSprite bind the animation
// itself and draw it in place of the body. The body sheet is loaded all the same, so the test can
// tell that it was left out and then see it come back.
TEST_F(HeroSprite, AWeaponShownAsABattleAnimationReplacesTheSpriteInTheAttack)
{
    SparkAnimation();
    TQelgPlayerItem& h = Hero(1);
    h.PoseSheets[1] = FrameSheet(48, 248);
    Item(1).ItemType = TQelItemItem::itWeapon;
    Motions(1).ShowAsAnimation = 1;
    Motions(1).AnimationId = 2;
    h.SetEquipmentRaw(0, 1);
    h.Pose = 1;
    h.Facing = 0;
    h.ScreenX = 100;
    h.ScreenY = 100;
    TNimbraBoard board;
    board.SetSize(320, 240);
    h.DrawBattleSprite(board);
    EXPECT_EQ(h.PoseAnimationId, 2);
    EXPECT_EQ(board.Pixel(100, 100), 0xFFFF);
    EXPECT_EQ(board.Pixel(52, 52), 0xFFFF);  // the 96x96 cell, not the 48x48 body
    // Settings 0 with a sprite index: the body again.
    Motions(1).ShowAsAnimation = 0;
    TNimbraBoard plain;
    plain.SetSize(320, 240);
    h.DrawBattleSprite(plain);
    EXPECT_EQ(plain.Pixel(100, 100), Rgb565(248, 0, 0));
    EXPECT_EQ(plain.Pixel(52, 52), 0);
}

// A picture of three frames a row in `rows` rows: frame k of row r has
// index 10·r + k + 1 in its left half and 100 + 10·r + k + 1 in its right
// half; palette entry i is (i, 255 - i, 7).
void WriteStrips(testsupport::TempFolder& game, const std::string& file, int size, int rows)
{
    // The index tells row, frame and half at once. For row 1, frame 2, right half it is 10 + 2 + 1
    // + 100 = 113, so a wrong row, a swapped frame or a missing mirror each gives a different
    // number.
    tools::IndexedImage img;
    img.width = 3 * size;
    img.height = rows * size;
    img.pixels.resize(size_t(img.width) * img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.pixels[size_t(y) * img.width + x] =
                uint8_t(10 * (y / size) + x / size + 1 + (x % size < size / 2 ? 0 : 100));
    for (int i = 0; i < 256; ++i) img.palette.insert(img.palette.end(), {uint8_t(i), uint8_t(255 - i), 7});
    // The part of the name before the slash is the folder, which has to exist before the picture
    // is written.
    game.makeFolder(file.substr(0, file.find('/')));
    tools::writeImageFile(game / file, tools::encodePng8(img));
}

// Pose sheets hold one row cut out of a larger picture, at the entry's number and mirrored at 32
// plus that number. Weapon sheets go in pairs of plain and mirrored: 0 and 1 for the first hand, 2
// and 3 for its projectile, and the second hand starts at 4.
TEST_F(HeroSprite, TheSheetsComeFromTheBattlerSetWithFramesMirroredInPlace)
{
    WriteStrips(game, "BattleCharSet/Hero.png", 48, 2);
    WriteStrips(game, "BattleWeapon/Blade.png", 64, 2);
    QelPlayer->HeroById(1)->BattlerAnimation = 2;
    TQelAnimation2Item& set = *QelAnimation2->Add();
    set.Id = 2;
    set.Poses.PoseAt(5)->SheetName = "Hero";
    set.Poses.PoseAt(5)->Row = 1;
    set.Poses.PoseAt(0)->SheetName = "Hero";
    set.Weapons.WeaponAt(2)->SheetName = "Blade";
    set.Weapons.WeaponAt(2)->Row = 1;
    set.Weapons.WeaponAt(3)->SheetName = "Blade";
    Item(1).ItemType = TQelItemItem::itWeapon;
    Motions(1).WeaponIndex = 2;
    Motions(1).Ranged = true;
    Motions(1).ProjectileIndex = 3;
    // Item 2 in the second hand is no weapon: its settings load nothing.
    Item(2).ItemType = TQelItemItem::itShield;
    Item(2).HeroMotions.GetOrCreate(1)->WeaponIndex = 2;
    TQelgPlayerItem& h = Hero(1);
    h.SetEquipmentRaw(0, 1);
    h.SetEquipmentRaw(1, 2);
    h.LoadBattleGraphics();

    auto at = [](const std::unique_ptr<TNimbraSheet>& sheet, int x, int y) -> int {
        // A missing sheet or a point outside it reads as -1, which no picture contains, so such a
        // case fails its check instead of reading beyond the pixels.
        return sheet && x < sheet->Width && y < sheet->Height ? sheet->GetScanLine(y)[x] : -1;
    };
    struct Case {
        int sheet;
        bool weapon;
        int x, y, index;
    };
    // Sheet 37 begins with 111, the right half of frame 0, and has 112 at x 48, so each frame is
    // flipped by itself. Flipping the whole strip would have put frame 2 first and begun with 113.
    const Case cases[] = {
        // Pose entry 5 is row 1; entry 0 row 0; the mirror keeps each frame
        // in its place, facing the other way.
        {5, false, 0, 0, 11},    {5, false, 47, 47, 111}, {5, false, 48, 0, 12},  {5, false, 143, 0, 113},
        {0, false, 0, 0, 1},     {37, false, 0, 0, 111},  {37, false, 47, 0, 11}, {37, false, 48, 0, 112},
        {37, false, 143, 0, 13}, {32, false, 0, 0, 101},
        // Weapon entry 2 (row 1) in the first-hand sheet and its mirror,
        // entry 3 (row 0) as the projectile.
        {0, true, 0, 0, 11},     {0, true, 191, 63, 113}, {1, true, 0, 0, 111},   {1, true, 64, 0, 112},
        {2, true, 0, 0, 1},      {3, true, 0, 0, 101},
    };
    for (const Case& c : cases) {
        const auto& sheet = c.weapon ? h.WeaponSheets[size_t(c.sheet)] : h.PoseSheets[size_t(c.sheet)];
        EXPECT_EQ(at(sheet, c.x, c.y), c.index) << (c.weapon ? "weapon " : "pose ") << c.sheet << " at " << c.x;
    }
    EXPECT_EQ(h.PoseSheets[5]->Width, 144);
    EXPECT_EQ(h.PoseSheets[5]->Height, 48);
    EXPECT_TRUE(h.PoseSheets[5]->Transparent);
    // The mirrored copy needs the palette too: entry 40 was written with red 40.
    EXPECT_EQ(h.PoseSheets[37]->Palette[40].Red, 40);
    EXPECT_EQ(h.WeaponSheets[0]->Width, 192);
    EXPECT_EQ(h.WeaponSheets[0]->Height, 64);
    // An entry without a sheet name leaves a clear sheet; no second weapon,
    // no second-hand sheets.
    EXPECT_EQ(h.PoseSheets[6]->Width, 144);
    EXPECT_EQ(at(h.PoseSheets[6], 70, 20), 0);
    EXPECT_TRUE(!h.WeaponSheets[4] || h.WeaponSheets[4]->Width == 0);

    // A weapon that shoots nothing has no projectile sheets.
    Motions(1).Ranged = false;
    // Loading again on the same hero has to drop the projectile sheets of the earlier load while
    // keeping the weapon's own. An absent sheet and one of width 0 both count as dropped.
    h.LoadBattleGraphics();
    EXPECT_EQ(at(h.WeaponSheets[0], 0, 0), 11);
    EXPECT_TRUE(!h.WeaponSheets[2] || h.WeaponSheets[2]->Width == 0);
    // Without a weapon sprite the weapon sheets go.
    Motions(1).WeaponIndex = -1;
    h.LoadBattleGraphics();
    EXPECT_TRUE(!h.WeaponSheets[0] || h.WeaponSheets[0]->Width == 0);
    EXPECT_TRUE(!h.WeaponSheets[2] || h.WeaponSheets[2]->Width == 0);
}

// Each fault is removed before the next is set up, so that every message belongs to one cause. A
// failed PrepareBattle leaves Prepared false, which is why the calls can follow each other without
// resetting it.
TEST_F(HeroSprite, AMissingSetEntryOrSheetFileRaisesItsMessage)
{
    TQelAnimation2Item& set = *QelAnimation2->Animation2ById(1);
    Item(1).ItemType = TQelItemItem::itWeapon;
    Hero(1).SetEquipmentRaw(0, 1);
    // Returns the text of the exception that PrepareBattle throws, or "none" when the hero could
    // be prepared.
    auto message = [] {
        try {
            Hero(1).PrepareBattle();
        } catch (const Exception& e) {
            return std::string(e.what());
        }
        return std::string("none");
    };
    set.Poses.PoseAt(3)->SheetName = "Nowhere";
    EXPECT_EQ(message(), "Cannot open file \"Nowhere\". No such file or directory");
    EXPECT_FALSE(Hero(1).Prepared);  // tried again at the next preparation
    set.Poses.PoseAt(3)->SheetName.clear();
    Motions(1).WeaponIndex = 40;
    EXPECT_EQ(message(), "Event script referenced a weapon animation that does not exist.");
    Motions(1).WeaponIndex = 0;
    QelPlayer->HeroById(1)->BattlerAnimation = 9;
    EXPECT_EQ(message(), "Event script referenced a battle animation that does not exist.");
    QelPlayer->HeroById(1)->BattlerAnimation = 1;
    EXPECT_EQ(message(), "none");
    EXPECT_TRUE(Hero(1).Prepared);
}

TEST_F(HeroSprite, TheAttackFramesRunAtTheSetsSpeed)
{
    QelAnimation2->Animation2ById(1)->FrameTime = 8;
    // With a frame time of 8 the timer values 0 and 4 show frame 0, 8 and 12 frame 1, and
    // everything from 16 on frame 2, which is held.
    const int frames[] = {0, 0, 1, 1, 2, 2, 2};  // at MotionTimer 0, 4, 8 ... 24
    for (int pose : {1, 2}) {
        for (int k = 0; k < 7; ++k) {
            TQelgPlayerItem& h = Hero(1);
            h.Pose = static_cast<uint8_t>(pose);
            h.PendingPose = static_cast<uint8_t>(pose);
            h.MotionTimer = 4 * k - 2;
            h.UpdateBattleSprite();
            EXPECT_EQ(h.FrameIndex, frames[k]) << "pose " << pose << " at " << 4 * k;
        }
    }
    // Other poses keep their own timing.
    Hero(1).Pose = 0;
    // The update brings the timer to 20. At 20 units a frame that is frame 1, whereas the set's 8
    // would already give frame 2.
    Hero(1).MotionTimer = 18;
    Hero(1).UpdateBattleSprite();
    EXPECT_EQ(Hero(1).FrameIndex, 1);
}

// Here the battler set, not the weapon, asks for an animation. It takes the place of the body
// only, so the weapon is still drawn, behind or in front of it depending on the facing.
TEST_F(HeroSprite, APoseOfTheSetShownAsAnAnimationDrawsThatAnimation)
{
    SparkAnimation();
    TQelAnimation2Item& set = *QelAnimation2->Animation2ById(1);
    // Entry 2 is needed as well, because pose 1 facing right looks up entry 2.
    for (int entry : {0, 1, 2}) {
        set.Poses.PoseAt(entry)->ShowAsAnimation = 1;
        set.Poses.PoseAt(entry)->AnimationId = 2;
    }
    TQelgPlayerItem& h = Hero(1);
    // Plain and mirrored body sheets are present for all three entries, so a body drawn by mistake
    // would be seen.
    for (int p : {0, 1, 2, 32, 33, 34}) h.PoseSheets[size_t(p)] = FrameSheet(48, 248);
    h.WeaponSheets[0] = FrameSheet(64, 128);
    h.WeaponSheets[1] = FrameSheet(64, 128);
    Item(1).ItemType = TQelItemItem::itWeapon;
    Motions(1).WeaponIndex = 0;
    h.SetEquipmentRaw(0, 1);
    h.ScreenX = h.ScreenY = 100;
    h.FrameIndex = 0;
    struct Case {
        int pose, facing;
        uint16_t centre;  // the animation's white, or the weapon drawn over it
    };
    const Case cases[] = {{0, 0, 0xFFFF}, {1, 0, 0xFFFF}, {1, 1, Rgb565(128, 0, 0)}};
    for (const Case& c : cases) {
        TNimbraBoard board;
        board.SetSize(320, 240);
        h.Pose = static_cast<uint8_t>(c.pose);
        h.Facing = c.facing;
        h.DrawBattleSprite(board);
        EXPECT_EQ(h.PoseAnimationId, 2) << c.pose;
        EXPECT_EQ(board.Pixel(52, 52), 0xFFFF) << c.pose;  // the 96x96 cell, not the 48x48 body
        EXPECT_EQ(board.Pixel(100, 100), c.centre) << c.pose << " " << c.facing;
    }
    // Standing, the animation takes the hero's flash.
    TNimbraBoard board;
    board.SetSize(320, 240);
    h.Pose = 0;
    h.Facing = 0;
    h.StartFlash(0, 0, 31, 31, 10);
    h.DrawBattleSprite(board);
    EXPECT_NE(board.Pixel(100, 100), 0xFFFF);
    EXPECT_NE(board.Pixel(100, 100), 0);
    // An entry that is a sprite draws the body as before.
    set.Poses.PoseAt(0)->ShowAsAnimation = 0;
    h.FlashStrength = 0;
    TNimbraBoard plain;
    plain.SetSize(320, 240);
    h.DrawBattleSprite(plain);
    EXPECT_EQ(plain.Pixel(100, 100), Rgb565(248, 0, 0));
    EXPECT_EQ(plain.Pixel(52, 52), 0);
}

// The three remembered positions run from the oldest to the newest, and newer images are more
// opaque. Each drawing with the flag set then moves the history on by one and adds the current
// position, so the images trail behind the hero.
TEST_F(HeroSprite, AfterimagesFollowADiagonalMoveAtRisingOpacity)
{
    TQelgPlayerItem& h = Hero(1);
    h.PoseSheets[8] = FrameSheet(48, 248);  // walking, entry 8
    h.Pose = 12;
    h.FrameIndex = 0;
    h.MovementType = 1;
    h.AfterimageFlag = 1;
    h.AfterimageX1 = 40, h.AfterimageY1 = 40;
    h.AfterimageX2 = 60, h.AfterimageY2 = 60;
    h.AfterimageX3 = 80, h.AfterimageY3 = 80;
    h.ScreenX = h.ScreenY = 200;
    TNimbraBoard board;
    board.SetSize(320, 240);
    h.DrawBattleSprite(board);
    // Red 248 at opacity 64, 128 and 192 over black.
    const int r1 = board.Pixel(40 - 22, 40 - 22) >> 11, r2 = board.Pixel(60 - 5, 60 - 5) >> 11;
    // Each image fills 23 pixels before to 22 after its position. (90, 90) lies beyond the second
    // image, which ends at 82, and shows the third alone; (55, 55) lies before the third, which
    // begins at 57. Shifting by 11 leaves the five red bits, 31 at most.
    const int r3 = board.Pixel(80 + 10, 80 + 10) >> 11;
    EXPECT_GT(r1, 0);
    EXPECT_GT(r2, r1);
    EXPECT_GT(r3, r2);
    EXPECT_LT(r3, 31);
    EXPECT_EQ(board.Pixel(200, 200), Rgb565(248, 0, 0));
    // The history moved on.
    EXPECT_EQ(h.AfterimageX1, 60);
    EXPECT_EQ(h.AfterimageX2, 80);
    EXPECT_EQ(h.AfterimageX3, 200);
    EXPECT_EQ(h.AfterimageY3, 200);

    // A straight move (same y) draws no afterimage.
    TNimbraBoard flat;
    // All remembered positions share y 200 with the hero, and none of the columns checked lies
    // under the body at 200, so any colour there would be an afterimage.
    flat.SetSize(320, 240);
    h.AfterimageX1 = 40, h.AfterimageY1 = 200;
    h.AfterimageX2 = 80, h.AfterimageY2 = 200;
    h.AfterimageX3 = 120, h.AfterimageY3 = 200;
    h.DrawBattleSprite(flat);
    EXPECT_EQ(flat.Pixel(40, 200), 0);
    EXPECT_EQ(flat.Pixel(80, 200), 0);
    EXPECT_EQ(flat.Pixel(120, 200), 0);
    // Without the flag nothing is remembered.
    h.AfterimageFlag = 0;
    h.ScreenX = 10;
    h.DrawBattleSprite(flat);
    // The 200 was stored by the drawing before this one. Had the flag been ignored, the new x of
    // 10 would stand here.
    EXPECT_EQ(h.AfterimageX3, 200);
}

// The first and the last member have counts, so a reset that stopped short at either end would be
// noticed.
TEST_F(HeroSprite, ResetTurnsClearsEveryHerosCount)
{
    Hero(1).Turns = 3;
    Hero(3).Turns = 1;
    QelgPlayer->ResetTurns();
    EXPECT_EQ(Hero(1).Turns, 0);
    EXPECT_EQ(Hero(3).Turns, 0);
}

}  // namespace
