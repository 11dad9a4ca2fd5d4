// Items and skills: every chunk kept through a save and a load, the set
// accessors (short sets, ids outside the count), set trimming against the
// condition and attribute tables, and the rules the records answer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "database/QD_Database.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

namespace {

// Lists the item members that the round-trip and damage checks fill, save and compare. The
// downcast is unchecked, so this list may be paired only with a maker that builds a TQelItemItem.
TFieldList ItemFields(TCatalogBaseItem& r)
{
    auto& i = static_cast<TQelItemItem&>(r);
    TFieldList f{F(i.Name),          F(i.Description),     F(i.ItemType),        F(i.Price),
                 F(i.Uses),          F(i.AttackBonus),     F(i.DefenseBonus),    F(i.SpiritBonus),
                 F(i.AgilityBonus),  F(i.TwoHanded),       F(i.AttackSpCost),    F(i.HitRate),
                 F(i.CriticalBonus), F(i.AnimationId),     F(i.FullGaugeStart),  F(i.DoubleAttack),
                 F(i.AttackAll),     F(i.IgnoreEvasion),   F(i.PreventCritical), F(i.RaiseEvasion),
                 F(i.HalfSpCost),    F(i.NoTerrainDamage), F(i.Cursed),          F(i.MedicineScope),
                 F(i.HpRecoveryPercent), F(i.HpRecoveryFixed), F(i.SpRecoveryPercent), F(i.SpRecoveryFixed),
                 F(i.MapOnly),       F(i.DeadOnly),        F(i.UseSkillMessage), F(i.SkillId),
                 F(i.SwitchId),      F(i.SwitchOnMap),     F(i.SwitchInBattle),  F(i.HeroCount),
                 F(i.HeroSet),       F(i.ConditionCount),  F(i.ConditionSet),    F(i.AttributeCount),
                 F(i.AttributeSet),  F(i.ConditionPercent), F(i.ArmorConditionMode), F(i.Unused69),
                 F(i.HeroMotions),   F(i.UsableAsSkill),   F(i.JobCount),        F(i.JobSet),
                 F(i.ProjectileArc), F(i.ProjectileMode)};
    // SeedBonus is an array, so its six entries are added one by one and each is compared on its
    // own. IntegerChunkNumbers ties entry k to chunk 41 + k.
    for (int k = 0; k < 6; ++k) f.push_back(F(i.SeedBonus[static_cast<size_t>(k)]));
    return f;
}

// The skill counterpart of ItemFields, with the same rule: the record passed in must really be a
// TQelSkillItem, because static_cast does not check. A member left out of the list is not compared
// by the round trip.
TFieldList SkillFields(TCatalogBaseItem& r)
{
    auto& s = static_cast<TQelSkillItem&>(r);
    return {F(s.Name),          F(s.Description),    F(s.UseLine1),       F(s.UseLine2),
            F(s.SuccessRule),   F(s.SkillKind),      F(s.SpCostByPercent), F(s.SpCostPercent),
            F(s.SpCost),        F(s.Scope),          F(s.SwitchId),       F(s.AnimationId),
            F(s.Sound),         F(s.SwitchOnMap),    F(s.SwitchInBattle), F(s.ConditionEffect),
            F(s.AttackInfluence), F(s.SpiritInfluence), F(s.Variance),    F(s.BaseEffect),
            F(s.SuccessRate),   F(s.AffectsHp),      F(s.AffectsSp),      F(s.AffectsAttack),
            F(s.AffectsDefense), F(s.AffectsSpirit), F(s.AffectsAgility), F(s.Absorbs),
            F(s.IgnoresDefense), F(s.Unused39),      F(s.ConditionCount), F(s.ConditionSet),
            F(s.AttributeCount), F(s.AttributeSet),  F(s.ChangesResistance), F(s.Unused49),
            F(s.HeroMotions)};
}

}  // namespace

TEST(Item, FullRoundTrip)
{
    // A fresh record comes from the maker whenever the check needs one, and the second argument
    // must list fields of that same record type.
    ExpectFullRoundTrip([] { return std::make_unique<TQelItemItem>(1); }, ItemFields);
    ExpectFullRoundTrip([] { return std::make_unique<TQelSkillItem>(1); }, SkillFields);
}

TEST(Item, DamagedRecordsRaise)
{
    // Two lambdas have different types and cannot share a braced list, so each is wrapped in TMake
    // first.
    for (TMake make : {TMake([] { return std::make_unique<TQelItemItem>(1); }),
                       TMake([] { return std::make_unique<TQelSkillItem>(1); })}) {
        ExpectFilledRecordDamageRaises(make);
    }
}

TEST(Item, NewItemAndSkill)
{
    // Defaults matter beyond new records: a chunk absent from a file leaves the reader with these
    // values. The id 3 given to the record does not affect the hero motions, whose single entry
    // has id 1.
    TQelItemItem item(3);
    ASSERT_EQ(item.HeroMotions.Count(), 1);
    EXPECT_EQ(item.HeroMotions.ItemAt(0)->Id, 1);
    EXPECT_EQ(item.HitRate, 90);
    EXPECT_EQ(item.Uses, 1);
    EXPECT_EQ(item.AnimationId, 1);
    EXPECT_EQ(item.Unused69, -1);
    EXPECT_TRUE(item.SwitchOnMap);
    TQelSkillItem skill(3);
    EXPECT_EQ(skill.Sound.FileName, "(OFF)");
    EXPECT_EQ(skill.SpiritInfluence, 3);
    EXPECT_EQ(skill.Variance, 4);
    EXPECT_EQ(skill.SuccessRate, 100);
    EXPECT_EQ(skill.HeroMotions.Count(), 1);
    // Both still look so after loading a record without those chunks.
    item.LoadFromBytes(Record({{1, {'x'}}}));
    // The record just loaded holds nothing but chunk 1, so 90 and the single hero motion must come
    // from the defaults.
    EXPECT_EQ(item.HitRate, 90);
    EXPECT_EQ(item.HeroMotions.Count(), 1);
}

TEST(Item, HitRateUsesAndKinds)
{
    TQelItemItem item(1);
    // A stored -1 means no hit rate was set, and the effective rate falls back to 90. Other
    // values, such as 75 here, are returned as stored.
    item.HitRate = -1;
    EXPECT_EQ(item.EffectiveHitRate(), 90);
    item.HitRate = 75;
    EXPECT_EQ(item.EffectiveHitRate(), 75);
    // Zero uses means the item is not used up; it does not mean that none are left.
    item.Uses = 0;
    EXPECT_TRUE(item.UnlimitedUses());
    item.Uses = 1;
    EXPECT_FALSE(item.UnlimitedUses());

    // Kinds 1 to 5 take slot kind - 1, so a shield of kind 2 goes to slot 1. Kinds 0, 6 and 10
    // have no slot and answer -1. Kind 1 is the weapon and kinds 2 to 5 are armor.
    struct Case {
        int kind, slot;
        bool weapon, armor;
    } cases[] = {{0, -1, false, false}, {1, 0, true, false},  {2, 1, false, true},  {3, 2, false, true},
                 {4, 3, false, true},   {5, 4, false, true},  {6, -1, false, false}, {10, -1, false, false}};
    for (const auto& c : cases) {
        item.ItemType = static_cast<uint8_t>(c.kind);
        EXPECT_EQ(item.EquipSlot(), c.slot) << c.kind;
        EXPECT_EQ(item.IsWeapon(), c.weapon) << c.kind;
        EXPECT_EQ(item.IsArmor(), c.armor) << c.kind;
    }
    item.ItemType = TQelItemItem::itWeapon;
    // The flag stays at 1 when the type changes to a shield below, so the second answer shows that
    // IsTwoHanded also looks at the item type.
    item.TwoHanded = 1;
    EXPECT_TRUE(item.IsTwoHanded());
    item.ItemType = TQelItemItem::itShield;
    EXPECT_FALSE(item.IsTwoHanded());
}

// A usable set answers in three ways. An id inside the count with a stored byte follows that byte,
// an id inside the count without one is refused, and an id outside the count, 0 included, is
// allowed. That last rule lets records with an empty set be used by everyone.
TEST(Item, UsableSetsAndEquipByJob)
{
    TQelItemItem item(1);
    // Hero set of 3 entries {1, 0, 1}, job set of count 4 with 2 stored bytes.
    item.LoadFromBytes(Record({{61, Int(3)}, {62, {1, 0, 1}}, {72, Int(4)}, {73, {0, 1}}}));
    EXPECT_TRUE(item.UsableByHero(1));
    EXPECT_FALSE(item.UsableByHero(2));
    EXPECT_TRUE(item.UsableByHero(3));
    EXPECT_TRUE(item.UsableByHero(5)) << "outside the count";
    EXPECT_TRUE(item.UsableByHero(0));
    EXPECT_FALSE(item.UsableByJob(1));
    EXPECT_TRUE(item.UsableByJob(2));
    EXPECT_FALSE(item.UsableByJob(3)) << "inside the count, past the stored bytes: absent";
    EXPECT_FALSE(item.UsableByJob(4));
    EXPECT_TRUE(item.UsableByJob(5));
    // The system setting chooses the set.
    EXPECT_FALSE(item.UsableBy(false, 2, 2));
    // The first argument picks the set: false reads the heroes, true the jobs. Both ids are equal
    // in these calls, so the flag alone changes the answer: entry 2 is 0 in the hero set and 1 in
    // the job set.
    EXPECT_TRUE(item.UsableBy(true, 2, 2));
    EXPECT_TRUE(item.UsableBy(false, 1, 1));
    EXPECT_FALSE(item.UsableBy(true, 1, 1));
}

TEST(Item, ConditionAndAttributeFlags)
{
    TQelItemItem item(1);
    // Five conditions are counted but two bytes stored, while two attributes are counted with
    // three bytes stored. A flag needs to be inside both the count and the bytes to be set. Unlike
    // the usable sets, an id outside the count answers false.
    item.LoadFromBytes(Record({{63, Int(5)}, {64, {0, 1}}, {65, Int(2)}, {66, {1, 1, 1}}}));
    EXPECT_FALSE(item.ConditionFlag(0));
    EXPECT_FALSE(item.ConditionFlag(1));
    EXPECT_TRUE(item.ConditionFlag(2));
    EXPECT_FALSE(item.ConditionFlag(3));  // past the stored bytes
    EXPECT_FALSE(item.ConditionFlag(6));
    EXPECT_TRUE(item.AttributeFlag(2));
    EXPECT_FALSE(item.AttributeFlag(3));  // a stored byte beyond the count

    TQelSkillItem skill(1);
    // Skills follow the same rule from their own chunks, 41 to 44. Of nine counted conditions,
    // three have bytes, so id 3 is set while 4 and 9 are absent. Ids start at 1, so 0 is never
    // set.
    skill.LoadFromBytes(Record({{41, Int(9)}, {42, {0, 0, 1}}, {43, Int(1)}, {44, {1}}}));
    EXPECT_TRUE(skill.ConditionFlag(3));
    EXPECT_FALSE(skill.ConditionFlag(4));
    EXPECT_FALSE(skill.ConditionFlag(9));
    EXPECT_FALSE(skill.ConditionFlag(0));
    EXPECT_TRUE(skill.AttributeFlag(1));
    EXPECT_FALSE(skill.AttributeFlag(2));
}

TEST(Item, SaveTrimsSetsToLastEntryAndTableSizes)
{
    auto root = MakeRoot();
    // Saving compares the sets with the sizes of these tables, so the counts must be in place
    // before SaveToBytes. Four conditions and two attributes are fewer than the item below refers
    // to.
    QelStatus->SetCount(4);
    QelAttrib->SetCount(2);

    TQelItemItem item(1);
    // Two limits apply and the smaller wins. The conditions reach entry 6 but the table ends at 4,
    // leaving {0, 1, 0, 0}; the zeros at the end stay because the cut comes from the table. The
    // attributes reach entry 3 and are cut to 2.
    item.LoadFromBytes(Record({{63, Int(8)}, {64, {0, 1, 0, 0, 0, 1, 0, 0}},
                               {65, Int(6)}, {66, {0, 1, 1}},
                               {61, Int(5)}, {62, {0, 0, 0, 0, 0}}}));
    TQelItemItem back(1);
    back.LoadFromBytes(item.SaveToBytes());
    // Conditions: the last non-zero entry is 6, the table has 4.
    EXPECT_EQ(back.ConditionCount, 4);
    EXPECT_EQ(back.ConditionSet, (std::vector<uint8_t>{0, 1, 0, 0}));
    // Attributes: cut to the table's 2.
    EXPECT_EQ(back.AttributeCount, 2);
    EXPECT_EQ(back.AttributeSet, (std::vector<uint8_t>{0, 1}));
    // The hero set is not trimmed.
    EXPECT_EQ(back.HeroCount, 5);
    // Dropping trailing zeros here would change the meaning: a hero outside the count may use the
    // item, so five refusals would become five permissions.
    EXPECT_EQ(back.HeroSet.size(), 5u);

    TQelSkillItem skill(1);
    // Setting a flag makes room for it in an empty set. Entry 3 is false, so the save ends the
    // conditions at entry 2. The attribute set holds nothing but a false entry and is saved with
    // count 0.
    skill.SetConditionFlag(2, true);
    skill.SetConditionFlag(3, false);
    skill.SetAttributeFlag(1, false);
    TQelSkillItem sback(1);
    sback.LoadFromBytes(skill.SaveToBytes());
    EXPECT_EQ(sback.ConditionCount, 2);
    EXPECT_EQ(sback.ConditionSet, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(sback.AttributeCount, 0);
}

TEST(Skill, SpCostKindsAndSubsets)
{
    TQelSkillItem s(1);
    s.SpCost = 12;
    s.SpCostPercent = 25;
    // A new skill has a flat cost, so the percentage of 25 is ignored and the 90 passed in has no
    // effect.
    EXPECT_EQ(s.SpCostFor(90), 12);
    s.SpCostByPercent = 1;
    EXPECT_EQ(s.SpCostFor(90), 22);  // 90 x 25 / 100, truncated
    EXPECT_EQ(s.SpCostFor(0), 0);

    // Kinds 0 and 4 upward count as normal, 1 to 3 do not. A subset exists from kind 4 on, with
    // index kind - 4, so kind 9 gives 5; kinds 0 to 3 answer -1.
    struct Case {
        int kind;
        bool normal;
        int subset;
    } cases[] = {{0, true, -1}, {1, false, -1}, {2, false, -1}, {3, false, -1}, {4, true, 0}, {5, true, 1}, {9, true, 5}};
    for (const auto& c : cases) {
        s.SkillKind = static_cast<uint8_t>(c.kind);
        EXPECT_EQ(s.IsNormalKind(), c.normal) << c.kind;
        EXPECT_EQ(s.SubsetIndex(), c.subset) << c.kind;
    }
}

TEST(Item, Lookups)
{
    auto root = MakeRoot();
    EXPECT_EQ(QelItem->ItemById(1)->Id, 1);
    EXPECT_EQ(QelSkill->SkillById(1)->Id, 1);
    // The tables hold one record here, so 2 is just past the end, and 0 is below the first id.
    // Both raise instead of returning null, and callers may use the result unchecked.
    ExpectRaisesMessage([&] { QelItem->ItemById(2); }, "Event script referenced an item that does not exist.");
    ExpectRaisesMessage([&] { QelSkill->SkillById(0); }, "Event script referenced a skill that does not exist.");
    // The hero motions of a default item hold one entry, so id 2 is missing from that list even
    // though the item itself exists.
    ExpectRaisesMessage([&] { QelItem->ItemById(1)->HeroMotions.CBADataById(2); }, "Event script referenced a battle animation that does not exist.");
}

TEST(Item, IntegerChunkNumbers)
{
    using I = TQelItemItem;
    // Binds each chunk number to its member directly. A round trip alone would still pass if two
    // numbers were swapped in both the reader and the writer.
    ExpectIntegerChunks<I>([] { return std::make_unique<I>(1); },
                           {{5, &I::Price},
                            {6, &I::Uses},
                            {11, &I::AttackBonus},
                            {12, &I::DefenseBonus},
                            {13, &I::SpiritBonus},
                            {14, &I::AgilityBonus},
                            {16, &I::AttackSpCost},
                            {17, &I::HitRate},
                            {18, &I::CriticalBonus},
                            {20, &I::AnimationId},
                            {32, &I::HpRecoveryPercent},
                            {33, &I::HpRecoveryFixed},
                            {34, &I::SpRecoveryPercent},
                            {35, &I::SpRecoveryFixed},
                            {53, &I::SkillId},
                            {55, &I::SwitchId},
                            {61, &I::HeroCount},
                            {63, &I::ConditionCount},
                            {65, &I::AttributeCount},
                            {67, &I::ConditionPercent},
                            {68, &I::ArmorConditionMode},
                            {69, &I::Unused69},
                            {72, &I::JobCount},
                            {75, &I::ProjectileArc},
                            {76, &I::ProjectileMode}});
    // The array entries have no member pointer of their own, so each is loaded from a record
    // holding just its chunk. Chunk 43, for example, must land in SeedBonus[2].
    for (int k = 0; k < 6; ++k) {
        I item(1);
        item.LoadFromBytes(Record({{41 + k, Int(1234)}}));
        EXPECT_EQ(item.SeedBonus[static_cast<size_t>(k)], 1234) << k;
    }
    using S = TQelSkillItem;
    // Skills number their chunks independently of items: 41 is the condition count here but the
    // first seed bonus there, and 11 is the SP cost instead of the attack bonus.
    ExpectIntegerChunks<S>([] { return std::make_unique<S>(1); },
                           {{7, &S::SuccessRule},
                            {9, &S::SpCostByPercent},
                            {10, &S::SpCostPercent},
                            {11, &S::SpCost},
                            {13, &S::SwitchId},
                            {14, &S::AnimationId},
                            {20, &S::ConditionEffect},
                            {21, &S::AttackInfluence},
                            {22, &S::SpiritInfluence},
                            {23, &S::Variance},
                            {24, &S::BaseEffect},
                            {25, &S::SuccessRate},
                            {41, &S::ConditionCount},
                            {43, &S::AttributeCount},
                            {49, &S::Unused49}});
}
