// Chunk numbering of items and skills.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/QD_Item.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

// Pins the chunk ids of the item and skill records, whose numbering has gaps and differs between
// the two: chunk 3 is the item's type but a text line of the skill. The tests build rows of chunk
// id, payload, field and expected value and pass them to ExpectChunkTable for item number 1. Flags
// and kinds are given as raw bytes, other numbers mostly through Int, so the rows fix the encoding
// of a field as well as its id.
TEST(ChunkIds, Item)
{
    using I = TQelItemItem;
    // Shared by the hero, condition, attribute and job sets, each of which has a count chunk just
    // before it (61, 63, 65, 72) with the matching count of 3. The 0 in the middle shows that
    // positions are kept.
    const std::vector<uint8_t> set = {1, 0, 1};
    // A named vector instead of an inline list, because the six seed rows are appended below.
    // Chunk 57 uses 0 where the other flags use 1: for a flag that starts out set, only a 0 proves
    // that the chunk was read.
    std::vector<TChunkRow<I>> rows = {
        {1, Text("Sword"), &I::Name, "Sword"},
        {2, Text("Sharp"), &I::Description, "Sharp"},
        {3, {200}, &I::ItemType, 200},
        {5, Int(1234), &I::Price, 1234},
        {6, Int(3), &I::Uses, 3},
        {11, Int(1234), &I::AttackBonus, 1234},
        {12, Int(1234), &I::DefenseBonus, 1234},
        {13, Int(1234), &I::SpiritBonus, 1234},
        {14, Int(1234), &I::AgilityBonus, 1234},
        {15, {200}, &I::TwoHanded, 200},
        {16, Int(1234), &I::AttackSpCost, 1234},
        {17, Int(1234), &I::HitRate, 1234},
        {18, Int(1234), &I::CriticalBonus, 1234},
        {20, Int(1234), &I::AnimationId, 1234},
        {21, {1}, &I::FullGaugeStart, 1},
        {22, {1}, &I::DoubleAttack, 1},
        {23, {1}, &I::AttackAll, 1},
        {24, {1}, &I::IgnoreEvasion, 1},
        {25, {1}, &I::PreventCritical, 1},
        {26, {1}, &I::RaiseEvasion, 1},
        {27, {1}, &I::HalfSpCost, 1},
        {28, {1}, &I::NoTerrainDamage, 1},
        {29, {1}, &I::Cursed, 1},
        {31, {200}, &I::MedicineScope, 200},
        {32, Int(1234), &I::HpRecoveryPercent, 1234},
        {33, Int(1234), &I::HpRecoveryFixed, 1234},
        {34, Int(1234), &I::SpRecoveryPercent, 1234},
        {35, Int(1234), &I::SpRecoveryFixed, 1234},
        {37, {1}, &I::MapOnly, 1},
        {38, {1}, &I::DeadOnly, 1},
        {51, {200}, &I::UseSkillMessage, 200},
        {53, Int(1234), &I::SkillId, 1234},
        {55, Int(1234), &I::SwitchId, 1234},
        {57, {0}, &I::SwitchOnMap, 0},
        {58, {1}, &I::SwitchInBattle, 1},
        {61, Int(3), &I::HeroCount, 3},
        {62, set, &I::HeroSet, set},
        {63, Int(3), &I::ConditionCount, 3},
        {64, set, &I::ConditionSet, set},
        {65, Int(3), &I::AttributeCount, 3},
        {66, set, &I::AttributeSet, set},
        {67, Int(1234), &I::ConditionPercent, 1234},
        {68, Int(1), &I::ArmorConditionMode, 1},
        {69, Int(1234), &I::Unused69, 1234},
        {70, List(3), [](I& r) { return F(r.HeroMotions.Count()); }, 3},
        {71, {1}, &I::UsableAsSkill, 1},
        {72, Int(3), &I::JobCount, 3},
        {73, set, &I::JobSet, set},
        {75, Int(1234), &I::ProjectileArc, 1234},
        {76, Int(2), &I::ProjectileMode, 2},
    };
    // 41..46: the seed's increases of max HP, max SP, attack, defence,
    // spirit, agility.
    for (int k = 0; k < 6; ++k)
        rows.push_back({41 + k, Int(1234), [k](I& r) { return F(r.SeedBonus[size_t(k)]); }, 1234});
    // The seed getters run in this call, after the loop has ended, so they hold k by value; a
    // captured reference would be dangling. For k = 2 the row is chunk 43, read from SeedBonus[2],
    // the attack increase.
    ExpectChunkTable<I>(1, rows);
}

TEST(ChunkIds, Skill)
{
    using S = TQelSkillItem;
    // Stands for both the condition set and the attribute set; its length of 3 agrees with the
    // counts in chunks 41 and 43.
    const std::vector<uint8_t> set = {1, 0, 1};
    // Chunk 16 is a nested sound record whose own chunk 1 is the file name. In the skill, chunk 1
    // is the name, so "Whoosh" must turn up in Sound and not in Name. The two use lines get
    // different texts, so exchanging chunks 3 and 4 would show.
    ExpectChunkTable<S>(1, {
        {1, Text("Fire"), &S::Name, "Fire"},
        {2, Text("Burns"), &S::Description, "Burns"},
        {3, Text("casts"), &S::UseLine1, "casts"},
        {4, Text("Fire!"), &S::UseLine2, "Fire!"},
        {7, Int(3), &S::SuccessRule, 3},
        {8, {200}, &S::SkillKind, 200},
        {9, Int(1), &S::SpCostByPercent, 1},
        {10, Int(1234), &S::SpCostPercent, 1234},
        {11, Int(1234), &S::SpCost, 1234},
        {12, {200}, &S::Scope, 200},
        {13, Int(1234), &S::SwitchId, 1234},
        {14, Int(1234), &S::AnimationId, 1234},
        {16, Record({{1, Text("Whoosh")}}), [](S& r) { return F(r.Sound.FileName); }, "Whoosh"},
        {18, {0}, &S::SwitchOnMap, 0},
        {19, {1}, &S::SwitchInBattle, 1},
        {20, Int(1), &S::ConditionEffect, 1},
        {21, Int(1234), &S::AttackInfluence, 1234},
        {22, Int(1234), &S::SpiritInfluence, 1234},
        {23, Int(1234), &S::Variance, 1234},
        {24, Int(1234), &S::BaseEffect, 1234},
        {25, Int(1234), &S::SuccessRate, 1234},
        {31, {1}, &S::AffectsHp, 1},
        {32, {1}, &S::AffectsSp, 1},
        {33, {1}, &S::AffectsAttack, 1},
        {34, {1}, &S::AffectsDefense, 1},
        {35, {1}, &S::AffectsSpirit, 1},
        {36, {1}, &S::AffectsAgility, 1},
        {37, {1}, &S::Absorbs, 1},
        {38, {1}, &S::IgnoresDefense, 1},
        {39, {1}, &S::Unused39, 1},
        {41, Int(3), &S::ConditionCount, 3},
        {42, set, &S::ConditionSet, set},
        {43, Int(3), &S::AttributeCount, 3},
        {44, set, &S::AttributeSet, set},
        {45, {1}, &S::ChangesResistance, 1},
        {49, Int(1234), &S::Unused49, 1234},
        {50, List(3), [](S& r) { return F(r.HeroMotions.Count()); }, 3},
    });
}
