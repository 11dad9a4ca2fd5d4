// Hero records: chunk round trip, the resets that differ from the chunk
// defaults, initial equipment, command slots and rank sets.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "database/QD_Database.h"
#include "database/QD_Event.h"
#include "database/QD_Item.h"
#include "database/QD_Player.h"
#include "database/QD_System.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

namespace {

// Every listed member is turned into text by F, and ExpectFullRoundTrip compares the lists
// position by position. The "field N" in a failure message is the zero-based position here, so 0
// is Name and 3 is CharSetIndex. A member left out of this list is not compared by name.
TFieldList HeroFields(TCatalogBaseItem& r)
{
    // The cast is unchecked, so this function may only be paired with a factory that makes
    // TQelPlayerItem.
    auto& h = static_cast<TQelPlayerItem&>(r);
    return {F(h.Name),           F(h.Title),          F(h.CharSetName),      F(h.CharSetIndex),
            F(h.CharSetTransparent), F(h.InitialLevel), F(h.MaxLevel),      F(h.CriticalHits),
            F(h.CriticalChance), F(h.FaceName),       F(h.FaceIndex),        F(h.TwoWeapons),
            F(h.EquipmentLocked), F(h.AutoBattle),    F(h.StrongDefense),    F(h.Curves.Bytes),
            F(h.ExpBase),        F(h.ExpIncrease),    F(h.ExpCorrection),    F(h.InitialEquipment),
            F(h.UnarmedAnimation), F(h.InitialClass), F(h.Unused58),         F(h.BattleX),
            F(h.BattleY),        F(h.BattlerAnimation), F(h.Learning),       F(h.Unused64),
            F(h.Unused66),       F(h.Unused67),       F(h.ConditionRankCount), F(h.ConditionRanks),
            F(h.AttributeRankCount), F(h.AttributeRanks), F(h.CommandSlots.Bytes)};
}

}  // namespace

TEST(Player, FullRoundTripAndDamage)
{
    // Each field must differ between a fresh and a filled hero, which proves that some chunk holds
    // it, before the saved bytes and the Assign copy are compared.
    ExpectFullRoundTrip([] { return std::make_unique<TQelPlayerItem>(1); }, HeroFields);
    ExpectFullRoundTrip([] { return std::make_unique<TQelPlayerLearningItem>(1); },
                        [](TCatalogBaseItem& r) {
                            auto& l = static_cast<TQelPlayerLearningItem&>(r);
                            return TFieldList{F(l.Level), F(l.SkillId)};
                        });
    // The filled hero's encoding is cut at every length, and each cut must raise EReadError. Then
    // 300 rounds overwrite three bytes from a fixed seed, so a failing round can be repeated.
    ExpectFilledRecordDamageRaises([] { return std::make_unique<TQelPlayerItem>(1); });
}

TEST(Player, ResetValuesOfAnEmptyRecord)
{
    TQelPlayerItem hero(1);
    // A lone 00 is the end mark of a record without chunks, so what the hero shows afterwards
    // comes from its resets.
    hero.LoadFromBytes(Hex("00"));
    // No chunk 31: max SP 0, every other parameter 1 at every level.
    for (int level = 1; level <= 99; ++level) {
        EXPECT_EQ(hero.CurveValue(1, level), 0);
        // ASSERT stops at the first wrong value instead of reporting up to 495 of them (5 kinds at
        // 99 levels).
        for (int kind : {0, 2, 3, 4, 5}) ASSERT_EQ(hero.CurveValue(kind, level), 1) << kind << " " << level;
    }
    EXPECT_EQ(hero.CurveValue(1, 1), 0);
    EXPECT_EQ(hero.CurveValue(0, 1), 1);
    // Level 100 and kind 6 lie just past the valid ranges and give 0, not the 1 that kind 0 has at
    // every valid level.
    EXPECT_EQ(hero.CurveValue(0, 100), 0);
    EXPECT_EQ(hero.CurveValue(6, 1), 0);
    // No chunk 80: every slot -1, so no battle commands at all.
    for (int slot = 0; slot < 7; ++slot) EXPECT_EQ(hero.CommandSlots.RawAt(slot), -1) << slot;
    // The raw slots and the command lookup are checked separately because they can differ, as slot
    // 6 of the next record shows.
    for (int slot = 0; slot <= 6; ++slot) EXPECT_EQ(hero.BattleCommandAt(slot), -1) << slot;
    // No chunks 9 and 10: critical hits at one in 30.
    EXPECT_TRUE(hero.CriticalHits);
    EXPECT_EQ(hero.CriticalChance, 30);
    EXPECT_EQ(hero.MaxLevel, 99);
    EXPECT_EQ(hero.BattleX, 220);
    EXPECT_EQ(hero.BattleY, 120);
    // With no ranks stored, a lookup gives the default rank 2.
    EXPECT_EQ(hero.ConditionRank(1), 2);
    EXPECT_EQ(hero.AttributeRank(1), 2);

    // Slots stored in the file are read as 32-bit little-endian values.
    TQelPlayerItem withSlots(1);
    // Seven slots of four bytes: 1, 2, -1, 5, -1, -1, 0. The -1 in slot 2 does not end the list,
    // since slot 3 still gives 5, and the 0 in slot 6 is expected back as -1.
    withSlots.LoadFromBytes(Record({{80, Hex("01000000 02000000 FFFFFFFF 05000000 FFFFFFFF FFFFFFFF 00000000")}}));
    EXPECT_EQ(withSlots.BattleCommandAt(0), 1);
    EXPECT_EQ(withSlots.BattleCommandAt(1), 2);
    EXPECT_EQ(withSlots.BattleCommandAt(2), -1);
    EXPECT_EQ(withSlots.BattleCommandAt(3), 5);
    EXPECT_EQ(withSlots.BattleCommandAt(6), -1);
}

TEST(Player, InitialEquipment)
{
    TQelPlayerItem hero(1);
    // Five 16-bit little-endian ids. The second, 07 01, is 0x0107 = 263, a value that needs its
    // high byte.
    hero.LoadFromBytes(Record({{51, Hex("0300 0701 0000 0900 0100")}}));
    EXPECT_EQ(hero.InitialEquipmentAt(0), 3);
    EXPECT_EQ(hero.InitialEquipmentAt(1), 263);
    EXPECT_EQ(hero.InitialEquipmentAt(2), 0);
    EXPECT_EQ(hero.InitialEquipmentAt(3), 9);
    EXPECT_EQ(hero.InitialEquipmentAt(4), 1);
    // Slots run from 0 to 4; reading outside them gives 0.
    EXPECT_EQ(hero.InitialEquipmentAt(5), 0);
    EXPECT_EQ(hero.InitialEquipmentAt(-1), 0);
    // The whole block is kept for comparison, so an out-of-range write that landed in a
    // neighbouring slot would show.
    auto before = hero.InitialEquipment;
    hero.SetInitialEquipmentAt(-1, 7);
    hero.SetInitialEquipmentAt(5, 7);
    EXPECT_EQ(hero.InitialEquipment, before);
    hero.SetInitialEquipmentAt(2, 12);
    EXPECT_EQ(hero.InitialEquipmentAt(2), 12);
    // A block of the wrong size is skipped: the slots keep their reset.
    TQelPlayerItem wrong(1);
    // Chunk 51 carries four bytes instead of ten. Chunk 7 behind it proves that the reader steps
    // over exactly the skipped payload and goes on.
    wrong.LoadFromBytes(Record({{51, Hex("0300 0700")}, {7, Int(5)}}));
    EXPECT_EQ(wrong.InitialEquipmentAt(0), 0);
    EXPECT_EQ(wrong.InitialLevel, 5);
}

TEST(Player, TwoHandedWeaponEmptiesTheOtherHand)
{
    auto root = MakeRoot();
    // Ids 1 to 3 exist after this, which makes 40 in the cases below an id without an item.
    QelItem->SetCount(3);
    QelItem->ItemById(2)->ItemType = TQelItemItem::itWeapon;
    QelItem->ItemById(2)->TwoHanded = 1;
    QelItem->ItemById(1)->ItemType = TQelItemItem::itWeapon;
    QelItem->ItemById(3)->ItemType = TQelItemItem::itShield;

    // Item 2 is a two-handed weapon, 1 a weapon, 3 a shield, 40 no item.
    // The second hand is emptied only when both hands hold an item and
    // either is a two-handed weapon.
    struct Case {
        // expectedSecond is the id left in slot 1 after the drop.
        int weapon, second, expectedSecond;
    } cases[] = {
        {2, 3, 0}, {3, 2, 0}, {1, 2, 0}, {2, 2, 0},
        {1, 3, 3}, {40, 3, 3}, {3, 40, 40},
        {0, 2, 2},  // an empty weapon hand keeps the second
        {2, 0, 0}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        TQelPlayerItem hero(1);
        hero.SetInitialEquipmentAt(0, c.weapon);
        hero.SetInitialEquipmentAt(1, c.second);
        // For {2, 3} both items exist and 2 is two-handed, so slot 1 becomes 0. For {3, 40} the
        // second id has no item, so 40 stays.
        hero.DropOffHandForTwoHanded();
        // The first slot is kept even when the two-handed weapon is in the second, as in {3, 2}.
        EXPECT_EQ(hero.InitialEquipmentAt(0), c.weapon) << c.weapon << ", " << c.second;
        EXPECT_EQ(hero.InitialEquipmentAt(1), c.expectedSecond) << c.weapon << ", " << c.second;
    }
}

TEST(Player, RankSetsTrimmedAndLookup)
{
    auto root = MakeRoot();
    QelStatus->SetCount(10);
    QelAttrib->SetCount(2);
    TQelPlayerItem hero(1);
    hero.SetConditionRank(4, 0);
    // Rank 2 equals the default, so this entry must not lengthen the saved set.
    hero.SetConditionRank(6, 2);
    hero.SetAttributeRank(3, 4);
    EXPECT_EQ(hero.ConditionRank(4), 0);
    EXPECT_EQ(hero.ConditionRank(5), 2);
    TQelPlayerItem back(1);
    back.LoadFromBytes(hero.SaveToBytes());
    // Condition 4 is the last one with a rank other than 2, so the saved set ends there.
    EXPECT_EQ(back.ConditionRankCount, 4);
    EXPECT_EQ(back.ConditionRanks, (std::vector<uint8_t>{2, 2, 2, 0}));
    // The rank 4 set for attribute 3 falls outside the table of two. The two default ranks before
    // it remain, so the count is 2 and not 0.
    EXPECT_EQ(back.AttributeRankCount, 2);
    EXPECT_EQ(back.AttributeRank(3), 2) << "cut to the attribute table's size";

    EXPECT_EQ(QelPlayer->HeroById(1)->Id, 1);
    // The root starts with one hero, so 0 and 2 are the ids just outside either end.
    for (int id : {0, 2}) {
        ExpectRaisesMessage([&] { QelPlayer->HeroById(id); }, "Event script referenced a hero that does not exist.");
    }
}

TEST(Player, IntegerChunkNumbers)
{
    using H = TQelPlayerItem;
    // A round trip cannot notice two swapped chunk ids, because saving and loading would share the
    // mistake. Loading each hand-written id alone pins the numbering.
    ExpectIntegerChunks<H>([] { return std::make_unique<H>(1); },
                           {{4, &H::CharSetIndex},
                            {7, &H::InitialLevel},
                            {8, &H::MaxLevel},
                            {10, &H::CriticalChance},
                            {16, &H::FaceIndex},
                            {41, &H::ExpBase},
                            {42, &H::ExpIncrease},
                            {43, &H::ExpCorrection},
                            {56, &H::UnarmedAnimation},
                            {57, &H::InitialClass},
                            {58, &H::Unused58},
                            {59, &H::BattleX},
                            {60, &H::BattleY},
                            {62, &H::BattlerAnimation},
                            {64, &H::Unused64},
                            {71, &H::ConditionRankCount},
                            {73, &H::AttributeRankCount}});
    using L = TQelPlayerLearningItem;
    ExpectIntegerChunks<L>([] { return std::make_unique<L>(1); }, {{1, &L::Level}, {2, &L::SkillId}});
}

TEST(Player, AssignLeavesItsSourceAsItIs)
{
    auto root = MakeRoot();
    // With two conditions in the table, a save would cut the rank set for condition 5 made below.
    QelStatus->SetCount(2);

    // A save of a hero cuts its rank sets to the condition table; a copy
    // neither cuts the source's nor its own.
    TQelPlayerItem hero(1);
    hero.Name = "Ilse";
    hero.SetConditionRank(5, 0);
    hero.SetInitialEquipmentAt(0, 7);
    TQelPlayerItem copy(2);
    copy.Assign(hero);
    // A copy made by way of a save would have left fewer than 5 here.
    EXPECT_EQ(hero.ConditionRankCount, 5);
    EXPECT_EQ(hero.ConditionRank(5), 0);
    EXPECT_EQ(copy.Name, "Ilse");
    EXPECT_EQ(copy.ConditionRank(5), 0);
    EXPECT_EQ(copy.InitialEquipmentAt(0), 7);
    // Assigning a record to itself keeps it.
    hero.Assign(hero);
    EXPECT_EQ(hero.Name, "Ilse");
    EXPECT_EQ(hero.ConditionRank(5), 0);
    EXPECT_EQ(hero.InitialEquipmentAt(0), 7);

    // A save of the system record counts itself; a copy does not.
    TQelSystem system;
    // Had Assign gone through a save, the count would no longer be 4 in the source or the copy.
    system.SaveCount = 4;
    system.PartyCount = 3;
    TQelSystem systemCopy;
    systemCopy.Assign(system);
    EXPECT_EQ(system.SaveCount, 4);
    EXPECT_EQ(systemCopy.SaveCount, 4);
    EXPECT_EQ(systemCopy.PartyCount, 3);
    // Self-assignment must neither count a save nor lose values.
    system.Assign(system);
    EXPECT_EQ(system.SaveCount, 4);
    EXPECT_EQ(system.PartyCount, 3);

    // A script changed in memory is copied as it stands.
    TQelCommonEventItem event(1);
    event.Script.Clear();
    event.Script.Add(10110, 0, "Hello", {});
    event.Script.Add(0, 0);
    TQelCommonEventItem eventCopy(2);
    eventCopy.Assign(event);
    // ASSERT guards the next line, which dereferences the first script line.
    ASSERT_EQ(eventCopy.Script.Count(), 2);
    EXPECT_EQ(eventCopy.Script.LineAt(0)->Text, "Hello");
    event.Assign(event);
    EXPECT_EQ(event.Script.Count(), 2);
}
