// The party as a whole: members and their faces, the inventory, gold,
// timers, counters, averages and fatigue, whether an item may be used, the
// save chunks and their repair; the teleport points.
#include "state/QGD_PartyInfo.h"

#include <gtest/gtest.h>

#include <vector>

#include "database/QD_Item.h"
#include "state/QGD_Player.h"
#include "state/QGD_Teleport.h"
#include "tests/state/HeroWorld.h"

namespace {

// The world is built anew for each test, with hero 1 as the sole member and an empty inventory. It
// must stay declared before party: members are initialised in that order, and party binds to the
// object QelgPartyInfo points to at that moment.
class PartyInfo : public ::testing::Test {
protected:
    testsupport::HeroWorld world;
    TQelgPartyInfo& party = *QelgPartyInfo;

    // Walks the slots by position, so comparing the result checks the order of the inventory as
    // well as its contents.
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (int i = 0; i < party.InventorySize(); ++i) ids.push_back(party.ItemIdAt(i));
        return ids;
    }
    // The palette index at the centre of member i's face sheet.
    int FaceCell(int i) const
    {
        // A sheet has to exist even for a slot past the last member. Index 24 * 48 + 24 = 1176 is
        // row 24, column 24 of a sheet 48 wide; a sheet without pixels reads as 0.
        const TNimbraSheet& s = *party.FaceSheet(i);
        return s.Pixels.empty() ? 0 : s.Pixels[24 * 48 + 24];
    }
};

TEST_F(PartyInfo, ResetTakesTheInitialPartyThatExists)
{
    QelSystem->PartyCount = 4;
    // Each id takes two bytes, low byte first, so these are heroes 2, 9, 1 and 2. Reset skips 9
    // and the second 2 and keeps the order of the rest: 2, 1, not sorted.
    QelSystem->Party = {2, 0, 9, 0, 1, 0, 2, 0};  // hero 9 does not exist; 2 twice
    party.Reset();
    EXPECT_EQ(party.Members, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(party.Gold, 0);
    EXPECT_EQ(party.InventorySize(), 0);
}

TEST_F(PartyInfo, ItemsAreCappedAt99AndRemovedAtZero)
{
    party.AddItems(4, 60);
    // 60 + 50 = 110 is cut to 99; the surplus is lost, not put in a second entry.
    party.AddItems(4, 50);
    EXPECT_EQ(party.ItemCount(4), 99);
    party.AddItems(4, 2147483647);  // no overflow past the cap
    EXPECT_EQ(party.ItemCount(4), 99);
    // Taking more than is held removes the entry itself, so no item with count 0 stays in the
    // inventory.
    party.RemoveItems(4, 120);
    EXPECT_EQ(party.InventorySize(), 0);

    party.AddItems(5, 500);
    EXPECT_EQ(party.ItemCount(5), 99);
    // Id 0 and counts of 0 or less add nothing, so item 5 stays the only entry.
    party.AddItems(0, 3);
    party.AddItems(6, 0);
    party.AddItems(6, -2);
    EXPECT_EQ(Ids(), (std::vector<int>{5}));
    // A count of 0 or less removes nothing either; -4 must not turn into an addition.
    party.RemoveItems(5, 0);
    party.RemoveItems(5, -4);
    EXPECT_EQ(party.ItemCount(5), 99);
    party.RemoveItems(5, 9);
    EXPECT_EQ(party.ItemCount(5), 90);
}

TEST_F(PartyInfo, ItemsStaySortedByIdWhateverTheOrderAdded)
{
    // Id 5 comes twice and must raise the count of its entry to 2 instead of making a sixth entry.
    for (int id : {7, 2, 5, 20, 1, 5}) party.AddItems(id, 1);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 5, 7, 20}));
    EXPECT_EQ(party.ItemCount(5), 2);
    // Positions outside 0 to 4 give 0 for id and count instead of failing.
    EXPECT_EQ(party.ItemIdAt(-1), 0);
    EXPECT_EQ(party.ItemIdAt(5), 0);
    EXPECT_EQ(party.ItemCountAt(5), 0);
}

// With Uses = 3 the first two uses are only counted in the inventory entry. The third takes one
// piece and sets the counter back to 0, so two pieces last for six uses.
TEST_F(PartyInfo, LimitedUsesTakeOnePieceAndStartAgain)
{
    TQelItemItem& potion = testsupport::HeroWorld::Item(3);
    potion.ItemType = TQelItemItem::itMedicine;
    potion.Uses = 3;
    party.AddItems(3, 2);
    party.UseItem(3);
    party.UseItem(3);
    EXPECT_EQ(party.ItemCount(3), 2);
    party.UseItem(3);
    EXPECT_EQ(party.ItemCount(3), 1);
    EXPECT_EQ(party.Inventory[0].Uses, 0);
    // Removing resets the uses.
    party.UseItem(3);
    // The use before this left the counter at 1. A second piece is added so that the entry
    // survives the removal and its counter can still be read.
    party.AddItems(3, 1);
    party.RemoveItems(3, 1);
    EXPECT_EQ(party.Inventory[0].Uses, 0);

    TQelItemItem& charm = testsupport::HeroWorld::Item(4);
    charm.Uses = 0;  // unlimited
    party.AddItems(4, 1);
    for (int i = 0; i < 5; ++i) party.UseItem(4);
    EXPECT_EQ(party.ItemCount(4), 1);
}

TEST_F(PartyInfo, GoldStaysWithinItsRange)
{
    party.GainGold(999000);
    // 999000 + 2000 = 1001000 is cut to 999999. The next gain would overflow a 32-bit sum, so the
    // limit has to be applied without wrapping.
    party.GainGold(2000);
    EXPECT_EQ(party.Gold, 999999);
    party.GainGold(2147483647);
    EXPECT_EQ(party.Gold, 999999);
    party.LoseGold(1000000);
    EXPECT_EQ(party.Gold, 0);
}

TEST_F(PartyInfo, TimerCountsDownItsSecondsAndStops)
{
    party.SetTimer(0, 90);
    // 90 * 60 + 59 = 5459: the extra 59 frames keep the display at 90 for the whole first second.
    EXPECT_EQ(party.Timers[0].Frames, 5459);
    EXPECT_EQ(party.GetTimer1Seconds(), 90);
    party.StartTimer(0, true, false);
    int frames = 0;
    // The bound of 10000 frames ends the loop even if the timer fails to stop.
    while (party.Timers[0].Running && frames < 10000) {
        party.UpdateTimers();
        ++frames;
        // After 59 frames 5400 are left, and 5400 / 60 is still 90; one frame later 5399 / 60
        // rounds down to 89.
        if (frames == 59) {
            EXPECT_EQ(party.GetTimer1Seconds(), 90);
        }
        if (frames == 60) {
            EXPECT_EQ(party.GetTimer1Seconds(), 89);
        }
    }
    // It stops as soon as less than one second is left.
    EXPECT_EQ(party.Timers[0].Frames, 59);
    // From 5459 down to 59 makes 5400 frames, exactly 90 seconds of 60 frames.
    EXPECT_EQ(frames, 5400);
    EXPECT_FALSE(party.Timers[1].Running);

    struct Case {
        int seconds, frames;
    };
    // Zero seconds still get the 59 extra frames, while -5 gives -241 and is raised to 0. 6000
    // seconds would be 360059 and are cut to 359999. The two extreme values overflow 32 bits when
    // multiplied by 60, yet must end at the same limits.
    for (Case c : {Case{0, 59}, Case{-5, 0}, Case{6000, 359999}, Case{2147483647, 359999}, Case{-2147483647, 0}}) {
        party.SetTimer(1, c.seconds);
        EXPECT_EQ(party.Timers[1].Frames, c.frames) << c.seconds;
    }
    party.StartTimer(1, true, true);
    // Stopping also hides the timer and clears its battle flag, not just Running.
    party.StopTimer(1);
    EXPECT_FALSE(party.Timers[1].Running || party.Timers[1].Visible || party.Timers[1].InBattle);
    // A stopped timer does not count.
    party.UpdateTimers();
    EXPECT_EQ(party.Timers[1].Frames, 0);
}

// IsTurn(a, b) holds for turn b and then at each a turns after it. Turns before b do not match, so
// (2, 4) leaves out 0 and 2; with a = 0 turn b alone matches, and there must be no division by a.
TEST_F(PartyInfo, IsTurnMatchesTheTurnRule)
{
    struct Case {
        int a, b;
        std::vector<int> turns;  // of 0..8 the ones that match
    };
    for (const Case& c : {Case{0, 3, {3}}, Case{2, 1, {1, 3, 5, 7}}, Case{3, 2, {2, 5, 8}}, Case{2, 4, {4, 6, 8}},
                          Case{0, 0, {0}}}) {
        std::vector<int> got;
        for (int t = 0; t <= 8; ++t) {
            party.Turns = t;
            if (party.IsTurn(c.a, c.b)) got.push_back(t);
        }
        EXPECT_EQ(got, c.turns) << c.a << "," << c.b;
    }
}

TEST_F(PartyInfo, MembersAtMostFourAndEachOnce)
{
    // Hero 1 is already in the party, so adding him again changes nothing.
    party.AddMember(1);
    EXPECT_EQ(party.MemberCount(), 1);
    // Heroes 2, 3 and 4 fill the party; 5 finds no free place and is dropped without an error.
    for (int id : {2, 3, 4, 5}) party.AddMember(id);
    EXPECT_EQ(party.Members, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(party.MemberAt(3), &testsupport::HeroWorld::Hero(4));
    EXPECT_EQ(party.MemberAt(4), nullptr);
    EXPECT_EQ(party.MemberAt(-1), nullptr);
}

TEST_F(PartyInfo, RemovingAMemberMovesTheOthersUpWithTheirFaces)
{
    for (int id : {2, 3}) {
        testsupport::HeroWorld::Hero(id).SetFace("Faces", id);  // cell id: index id + 1
        party.AddMember(id);
    }
    EXPECT_EQ(FaceCell(0), 0);  // hero 1 has no face
    EXPECT_EQ(FaceCell(1), 3);
    EXPECT_EQ(FaceCell(2), 4);
    party.RemoveMember(1);
    EXPECT_EQ(party.Members, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(FaceCell(0), 3);
    EXPECT_EQ(FaceCell(1), 4);
    // The place left free at the end must lose its face, or hero 3 would be shown twice.
    EXPECT_EQ(FaceCell(2), 0);
    party.RemoveMember(1);  // not in the party
    EXPECT_EQ(party.MemberCount(), 2);
}

TEST_F(PartyInfo, EmptyPartyAveragesOneAndIsNotFatigued)
{
    party.RemoveMember(1);
    ASSERT_EQ(party.MemberCount(), 0);
    // The averages cannot divide by zero members and fall back to 1.
    EXPECT_EQ(party.AverageLevel(), 1);
    EXPECT_EQ(party.AverageAgility(), 1);
    EXPECT_EQ(party.GetFatigue(), 0);
}

TEST_F(PartyInfo, AveragesAndFatigueOverTheMembers)
{
    party.AddMember(2);  // level 5
    EXPECT_EQ(party.AverageLevel(), 3);  // (1 + 5) / 2
    // Heroes 1 and 2 have agility 11 and 15, so the average is 13.
    EXPECT_EQ(party.AverageAgility(), (11 + 15) / 2);

    TQelgPlayerItem& a = testsupport::HeroWorld::Hero(1);
    TQelgPlayerItem& b = testsupport::HeroWorld::Hero(2);
    struct Case {
        int hpA, spA, hpB, spB;
        int fatigue;
    };
    // max HP 110 + 150 = 260, max SP 22 + 30 = 52.
    for (Case c : {Case{110, 22, 150, 30, 0}, Case{0, 0, 0, 0, 100}, Case{55, 22, 75, 30, 34},
                   Case{110, 0, 150, 0, 34}, Case{1, 0, 0, 0, 100}}) {
        a.Hp = c.hpA;
        a.Sp = c.spA;
        b.Hp = c.hpB;
        b.Sp = c.spB;
        // The expected values fit a weight of two thirds for HP and one third for SP, with the
        // loss rounded up. Half the HP and full SP lose 33.3, which gives 34, as do full HP and no
        // SP; 1 HP of 260 loses 99.7, which gives 100.
        EXPECT_EQ(party.GetFatigue(), c.fatigue) << c.hpA << " " << c.spA << " " << c.hpB << " " << c.spB;
    }
    // Without SP anywhere a rested party is still a third tired.
    for (TQelPlayerItem& h : *QelPlayer)
        for (int level = 1; level <= 99; ++level) h.Curves.SetValueAt(1, level, 0);
    // Maximum SP is now 0 for the whole party. The SP share must count as empty without dividing
    // by that 0.
    a.Hp = a.GetMaxHp();
    b.Hp = b.GetMaxHp();
    a.Sp = b.Sp = 0;
    EXPECT_EQ(party.GetFatigue(), 34);
}

TEST_F(PartyInfo, EquippedItemsCountAsHeld)
{
    TQelItemItem& sword = testsupport::HeroWorld::Item(8);
    sword.ItemType = TQelItemItem::itWeapon;
    party.AddMember(2);
    testsupport::HeroWorld::Hero(1).SetEquipmentRaw(0, 8);
    testsupport::HeroWorld::Hero(2).SetEquipmentRaw(0, 8);
    testsupport::HeroWorld::Hero(3).SetEquipmentRaw(0, 8);  // not a member
    // ItemCount looks at the inventory alone and EquippedCount at the members' equipment, so hero
    // 3's sword is not counted. HasItem is true when either finds the item.
    EXPECT_EQ(party.ItemCount(8), 0);
    EXPECT_EQ(party.EquippedCount(8), 2);
    EXPECT_TRUE(party.HasItem(8));
    EXPECT_FALSE(party.HasItem(9));
}

TEST_F(PartyInfo, ItemUseInTheMenuAndInBattle)
{
    // The values serve as item ids, hence the start at 1. None of these items is put into the
    // inventory: CanUseItem judges the item, the scene and the members, not whether the item is
    // held.
    enum { kPotion = 1, kBattlePotion, kBook, kSeed, kFieldSwitch, kBattleSwitch, kHeal, kFire, kTeleport, kEscape,
           kCommon, kSkillSword };
    auto item = [](int id, int type) -> TQelItemItem& {
        TQelItemItem& i = testsupport::HeroWorld::Item(id);
        i.ItemType = static_cast<uint8_t>(type);
        return i;
    };
    item(kPotion, TQelItemItem::itMedicine);
    // Despite its name this is the potion that battle refuses: MapOnly leaves it to the menu.
    item(kBattlePotion, TQelItemItem::itMedicine).MapOnly = true;
    item(kBook, TQelItemItem::itBook);
    item(kSeed, TQelItemItem::itSeed);
    item(kFieldSwitch, TQelItemItem::itSwitch).SwitchOnMap = true;
    TQelItemItem& bs = item(kBattleSwitch, TQelItemItem::itSwitch);
    bs.SwitchOnMap = false;
    bs.SwitchInBattle = true;
    item(kHeal, TQelItemItem::itSkill).SkillId = 1;
    item(kFire, TQelItemItem::itSkill).SkillId = 2;
    item(kTeleport, TQelItemItem::itSkill).SkillId = 3;
    item(kEscape, TQelItemItem::itSkill).SkillId = 4;
    item(kCommon, TQelItemItem::itCommon);
    TQelItemItem& sword = item(kSkillSword, TQelItemItem::itWeapon);
    sword.UsableAsSkill = true;
    sword.SkillId = 2;
    TQelSkillItem& heal = *QelSkill->SkillById(1);
    heal.Scope = TQelSkillItem::scOneAlly;
    heal.AffectsHp = true;
    QelSkill->SkillById(2)->Scope = TQelSkillItem::scOneEnemy;
    QelSkill->SkillById(3)->SkillKind = TQelSkillItem::skTeleport;
    QelSkill->SkillById(4)->SkillKind = TQelSkillItem::skEscape;

    // Tries each id from 0 up in the given scene, so the lists below follow the order of the enum.
    // Scene 1 is the menu and 2 the battle.
    auto usable = [&](int scene) {
        QelgSystem->SceneId = static_cast<uint8_t>(scene);
        std::vector<int> ids;
        for (int id = 0; id <= kSkillSword; ++id)
            if (party.CanUseItem(id)) ids.push_back(id);
        return ids;
    };
    QelgSystem->TeleportAllowed = QelgSystem->EscapeAllowed = true;
    // Fire and the sword are missing because their skill 2 aims at an enemy. Teleport and escape
    // are missing although both are allowed, since there is nowhere to go yet.
    EXPECT_EQ(usable(1), (std::vector<int>{kPotion, kBattlePotion, kBook, kSeed, kFieldSwitch, kHeal}));
    EXPECT_EQ(usable(2), (std::vector<int>{kPotion, kBattleSwitch, kHeal, kFire, kSkillSword}));
    EXPECT_EQ(usable(0), (std::vector<int>{}));

    // The teleport skill needs a destination, the escape skill a point.
    QelgTeleport->AddPoint(3, 4, 5, false, 0);
    // A map id other than 0 is what makes the escape point count as set.
    QelgTeleport->GetEscapePoint().MapId = 2;
    QelgSystem->SceneId = 1;
    EXPECT_TRUE(party.CanUseItem(kTeleport));
    EXPECT_TRUE(party.CanUseItem(kEscape));
    QelgSystem->TeleportAllowed = QelgSystem->EscapeAllowed = false;
    EXPECT_FALSE(party.CanUseItem(kTeleport));
    EXPECT_FALSE(party.CanUseItem(kEscape));

    // A normal skill item needs a member who may use it and can act.
    QelStatus->StatusById(2)->Restriction = 1;
    // Hero 1 is the sole member, so once the condition restricts him nobody is left to use the
    // item.
    testsupport::HeroWorld::Hero(1).AddCondition(2);
    EXPECT_FALSE(party.CanUseItem(kHeal));
    party.AddMember(2);
    EXPECT_TRUE(party.CanUseItem(kHeal));
    // Hero 1 may use the item but cannot act, and hero 2 can act but may not use it. One member
    // has to meet both conditions.
    testsupport::HeroWorld::Item(kHeal).SetUsableByHero(2, false);
    EXPECT_FALSE(party.CanUseItem(kHeal));
    // Or a condition to change.
    testsupport::HeroWorld::Item(kHeal).SetUsableByHero(2, true);
    heal.AffectsHp = false;
    EXPECT_FALSE(party.CanUseItem(kHeal));
    heal.SetConditionFlag(3, true);
    EXPECT_TRUE(party.CanUseItem(kHeal));
}

TEST_F(PartyInfo, SaveReadsBackAndRepairsDamagedBlocks)
{
    party.AddMember(3);
    party.AddItems(2, 5);
    party.AddItems(9, 99);
    party.GainGold(1234);
    party.SetTimer(1, 10);
    party.StartTimer(1, true, true);
    party.Steps = 77;
    party.Battles = 3;
    const std::vector<uint8_t> bytes = party.SaveToBytes();
    TQelgPartyInfo copy;
    copy.LoadFromBytes(bytes);
    EXPECT_EQ(copy.Members, (std::vector<int32_t>{1, 3}));
    // Comparing the bytes also covers gold, timers, steps and battles without naming each field.
    EXPECT_EQ(copy.SaveToBytes(), bytes);

    // Members: 5 entries with a duplicate, a missing hero and hero 0; items
    // out of order, repeated, with counts 0 and 200 and an unknown id.
    TQelgPartyInfo damaged;
    damaged.LoadFromBytes({1, 1, 6,                                   //
                           2, 12, 2, 0, 2, 0, 9, 0, 0, 0, 4, 0, 5, 0,  //
                           11, 1, 6,                                   //
                           12, 12, 9, 0, 3, 0, 9, 0, 7, 0, 99, 0, 4, 0,  //
                           13, 6, 5, 200, 7, 0, 1, 1,                  //
                           14, 6, 1, 2, 3, 4, 5, 6,                    //
                           21, 5, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F,        // gold -1
                           23, 3, 0xFF, 0xFF, 0x7F,                    // 2097151 frames
                           0});
    // The second 2, the missing hero 9 and hero 0 are dropped, and the others close up in their
    // stored order.
    EXPECT_EQ(damaged.Members, (std::vector<int32_t>{2, 4, 5}));
    // Items 3, 4 and 9 remain, sorted by id: 7 goes for its count of 0 and 99 because it is
    // unknown. The 200 pieces of item 3 are cut to 99.
    ASSERT_EQ(damaged.InventorySize(), 3);
    EXPECT_EQ(damaged.ItemIdAt(0), 3);
    EXPECT_EQ(damaged.ItemCountAt(0), 99);
    EXPECT_EQ(damaged.ItemIdAt(1), 4);
    EXPECT_EQ(damaged.ItemIdAt(2), 9);
    EXPECT_EQ(damaged.ItemCountAt(2), 5);  // the first of the two
    EXPECT_EQ(damaged.Gold, 0);
    EXPECT_EQ(damaged.Timers[0].Frames, 359999);
}

TEST_F(PartyInfo, SaveWithShortBlocksReadsWhatTheBlocksHold)
{
    // A count of 4 members with only one id stored.
    TQelgPartyInfo p;
    p.LoadFromBytes({1, 1, 4, 2, 2, 3, 0, 11, 1, 3, 12, 2, 5, 0, 13, 1, 7, 0});
    // The stored count of 4 must not make the reader run past the one id present. The items are
    // alike: a count of 3, but one id and one amount.
    EXPECT_EQ(p.Members, (std::vector<int32_t>{3}));
    ASSERT_EQ(p.InventorySize(), 1);
    EXPECT_EQ(p.ItemIdAt(0), 5);
    EXPECT_EQ(p.ItemCountAt(0), 7);
}

// ------------------------------------------------------------ teleports

class Teleport : public ::testing::Test {
protected:
    testsupport::HeroWorld world;
    TQelgTeleport& list = *QelgTeleport;
};

TEST_F(Teleport, EscapePointStaysFirst)
{
    // A new list already holds the escape point, with id 0, so the count is never below 1 here.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetEscapePoint().Id, 0);
    list.AddPoint(5, 1, 2, true, 7);
    list.AddPoint(3, 0, 0, false, 0);
    list.AddPoint(5, 8, 9, false, 1);  // again: the newer values
    list.AddPoint(0, 1, 1, false, 0);  // ignored
    list.AddPoint(-4, 1, 1, false, 0);
    // The escape point, 3 and 5: the second entry for map 5 replaced the first. Point 3 stands
    // before 5 although it was added later.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.DestinationAt(0).Id, 0);
    EXPECT_EQ(list.DestinationAt(0).MapId, 0);
    EXPECT_EQ(list.DestinationAt(1).Id, 3);
    TQelgTeleportItem& five = list.DestinationByMapId(5);
    EXPECT_EQ(five.MapId, 5);
    EXPECT_EQ(five.X, 8);
    EXPECT_EQ(five.Y, 9);
    EXPECT_FALSE(five.SwitchOn);
    // RemovePoint takes an id, not a position; the points behind move up and keep their ids.
    list.RemovePoint(3);
    EXPECT_EQ(list.DestinationAt(1).Id, 5);  // not renumbered
    list.RemovePoint(0);                      // the escape point stays
    EXPECT_EQ(list.Count(), 2);
    // Unlike MemberAt, which gives nullptr, a missing destination throws, whether it is asked for
    // by position or by map.
    EXPECT_THROW(list.DestinationAt(2), Exception);
    EXPECT_THROW(list.DestinationByMapId(3), Exception);
}

TEST_F(Teleport, LoadMakesTheEscapePointWhenMissing)
{
    list.AddPoint(4, 1, 2, false, 0);
    list.GetEscapePoint().MapId = 9;
    const std::vector<uint8_t> bytes = list.SaveToBytes();
    TQelgTeleport copy;
    copy.LoadFromBytes(bytes);
    EXPECT_EQ(copy.SaveToBytes(), bytes);
    EXPECT_EQ(copy.GetEscapePoint().MapId, 9);

    // One point of map 4 only, and one of id -2.
    copy.LoadFromBytes({2, 0x8F, 0xFF, 0xFF, 0xFF, 0x7E, 1, 1, 3, 0, 4, 1, 1, 4, 0});
    // The point with id -2 is dropped and a new escape point is put before that of map 4, which
    // makes two again.
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.DestinationAt(0).Id, 0);
    EXPECT_EQ(copy.DestinationAt(1).MapId, 4);
}

}  // namespace
