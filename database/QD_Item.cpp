/*
 * Holds the defaults, chunk numbers and set tests of items and skills. Each id set is a count with
 * a byte block, read through Member and changed through PutMember. Ids beyond the count are absent
 * from condition and attribute sets but allowed in the hero and job sets of an item. Both record
 * types offer a chunk id to the shared flag sets first and look in their own switch only if it is
 * refused. Before a save, the condition and attribute sets are trimmed, while the hero and job
 * sets stay as they are.
 */
#include "database/QD_Item.h"

#include <algorithm>

namespace {
// Turns a signed count into a block length. Without the clamp, a count of -1 would become
// 4294967295.
uint32_t SetSize(int32_t count)
{
    return static_cast<uint32_t>(std::max(count, 0));
}
// Two cases of a missing byte are kept apart: an id within the count but past the stored bytes is
// absent, while an id outside the count gets `outside`. With count 5 and three stored bytes, id 2
// reads the second byte, id 4 gives false and id 6 gives `outside`.
bool Member(int32_t count, const std::vector<uint8_t>& set, int id, bool outside)
{
    return IdSetEntry(count, set, id, 0, outside ? 1 : 0) != 0;
}
// Count and bytes are both passed by reference because together they form one set. Switching an id
// off stores 0 for it, and Member reads that as absent.
void PutMember(int32_t& count, std::vector<uint8_t>& set, int id, bool on)
{
    IdSetPut(count, set, id, on ? 1 : 0, 0);
}
}  // namespace

// --- Condition and attribute sets -----------------------------------------

bool TQelFlagSets::ConditionFlag(int conditionId) const
{
    return Member(ConditionCount, ConditionSet, conditionId, false);
}

bool TQelFlagSets::AttributeFlag(int attributeId) const
{
    return Member(AttributeCount, AttributeSet, attributeId, false);
}

void TQelFlagSets::SetConditionFlag(int conditionId, bool on)
{
    PutMember(ConditionCount, ConditionSet, conditionId, on);
}

void TQelFlagSets::SetAttributeFlag(int attributeId, bool on)
{
    PutMember(AttributeCount, AttributeSet, attributeId, on);
}

// Called from the Reset of items and skills, as this base has no Reset of its own.
void TQelFlagSets::ClearFlagSets()
{
    ConditionCount = 0;
    ConditionSet.clear();
    AttributeCount = 0;
    AttributeSet.clear();
}

// Items pass 63 as `first` and so use chunks 63 to 66; skills pass 41 and use 41 to 44. The order
// of count before bytes, conditions before attributes, is fixed by these offsets.
bool TQelFlagSets::DescribeFlagSets(int id, int first, TCatalogVarData& d, bool reading)
{
    if (id == first) d.SetInteger(ConditionCount, 0);
    else if (id == first + 1) d.SetSizedBlock(ConditionSet, reading ? 0 : SetSize(ConditionCount));
    else if (id == first + 2) d.SetInteger(AttributeCount, 0);
    else if (id == first + 3) d.SetSizedBlock(AttributeSet, reading ? 0 : SetSize(AttributeCount));
    else return false;
    return true;
}

// Cutting trailing zeros keeps the meaning only because an id past the count reads as false here:
// 1, 0, 1, 0, 0 can shrink to three entries. The hero and job sets must not be trimmed this way,
// since an id past their count is allowed and a dropped 0 would turn a ban into a permission.
void TQelFlagSets::TrimFlagSets()
{
    IdSetTrim(ConditionCount, ConditionSet, 0, ConditionTableSize());
    IdSetTrim(AttributeCount, AttributeSet, 0, AttributeTableSize());
}

// --- Items -----------------------------------------------------------------

bool TQelItemItem::UsableByHero(int heroId) const
{
    // An item with an empty set can be used by every hero. With count 3 and bytes 1, 0, 1, hero 2
    // is refused and hero 7, outside the count, is accepted.
    return Member(HeroCount, HeroSet, heroId, true);
}

bool TQelItemItem::UsableByJob(int jobId) const
{
    return Member(JobCount, JobSet, jobId, true);
}

// Only one of the sets is consulted, so a ban in the other has no effect under the current
// setting.
bool TQelItemItem::UsableBy(bool equipByJob, int heroId, int jobId) const
{
    return equipByJob ? UsableByJob(jobId) : UsableByHero(heroId);
}

void TQelItemItem::SetUsableByHero(int heroId, bool on)
{
    PutMember(HeroCount, HeroSet, heroId, on);
}

void TQelItemItem::SetUsableByJob(int jobId, bool on)
{
    PutMember(JobCount, JobSet, jobId, on);
}


int TQelItemItem::EquipSlot() const
{
    // A weapon (1) gives slot 0 and an accessory (5) slot 4, while a common item (0) and a
    // medicine (6) give -1. Callers have to test for -1 before using the result as an index.
    return ItemType >= itWeapon && ItemType <= itAccessory ? ItemType - 1 : -1;
}

// These defaults pair with the ones in DescribeField, such as 90 for HitRate and 1 for Uses.
// Change both together, or a value left out of the data as a default would come back as a
// different one.
void TQelItemItem::Reset()
{
    Name.clear();
    Description.clear();
    ItemType = 0;
    Price = 0;
    Uses = 1;
    AttackBonus = DefenseBonus = SpiritBonus = AgilityBonus = 0;
    TwoHanded = 0;
    AttackSpCost = 0;
    HitRate = 90;
    CriticalBonus = 0;
    AnimationId = 1;
    FullGaugeStart = DoubleAttack = AttackAll = IgnoreEvasion = false;
    PreventCritical = RaiseEvasion = HalfSpCost = NoTerrainDamage = false;
    Cursed = false;
    MedicineScope = 0;
    HpRecoveryPercent = HpRecoveryFixed = 0;
    SpRecoveryPercent = SpRecoveryFixed = 0;
    MapOnly = false;
    DeadOnly = false;
    SeedBonus.fill(0);
    UseSkillMessage = 0;
    SkillId = 1;
    SwitchId = 1;
    SwitchOnMap = true;
    SwitchInBattle = false;
    HeroCount = 0;
    HeroSet.clear();
    ClearFlagSets();
    ConditionPercent = 0;
    ArmorConditionMode = 0;
    Unused69 = -1;
    HeroMotions.SetCount(1);
    UsableAsSkill = false;
    JobCount = 0;
    JobSet.clear();
    ProjectileArc = 0;
    ProjectileMode = 0;
}

void TQelItemItem::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    // Has to come first, because ids 63 to 66 have no case in the switch below.
    if (DescribeFlagSets(id, 63, d, reading)) return;
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetString(Description, true); break;
    case 3: d.SetBlock(ItemType); break;
    case 5: d.SetInteger(Price, 0); break;
    case 6: d.SetInteger(Uses, 1); break;
    case 11: d.SetInteger(AttackBonus, 0); break;
    case 12: d.SetInteger(DefenseBonus, 0); break;
    case 13: d.SetInteger(SpiritBonus, 0); break;
    case 14: d.SetInteger(AgilityBonus, 0); break;
    case 15: d.SetBlock(TwoHanded); break;
    case 16: d.SetInteger(AttackSpCost, 0); break;
    case 17: d.SetInteger(HitRate, 90); break;
    case 18: d.SetInteger(CriticalBonus, 0); break;
    case 20: d.SetInteger(AnimationId, 1); break;
    case 21: d.SetBoolean(FullGaugeStart, false); break;
    case 22: d.SetBoolean(DoubleAttack, false); break;
    case 23: d.SetBoolean(AttackAll, false); break;
    case 24: d.SetBoolean(IgnoreEvasion, false); break;
    case 25: d.SetBoolean(PreventCritical, false); break;
    case 26: d.SetBoolean(RaiseEvasion, false); break;
    case 27: d.SetBoolean(HalfSpCost, false); break;
    case 28: d.SetBoolean(NoTerrainDamage, false); break;
    case 29: d.SetBoolean(Cursed, false); break;
    case 31: d.SetBlock(MedicineScope); break;
    case 32: d.SetInteger(HpRecoveryPercent, 0); break;
    case 33: d.SetInteger(HpRecoveryFixed, 0); break;
    case 34: d.SetInteger(SpRecoveryPercent, 0); break;
    case 35: d.SetInteger(SpRecoveryFixed, 0); break;
    case 37: d.SetBoolean(MapOnly, false); break;
    case 38: d.SetBoolean(DeadOnly, false); break;
    case 41: case 42: case 43: case 44: case 45: case 46:
        // Chunks 41 to 46 map to entries 0 to 5, so chunk 44 holds entry 3, the defence bonus.
        d.SetInteger(SeedBonus[static_cast<size_t>(id - 41)], 0);
        break;
    case 51: d.SetBlock(UseSkillMessage); break;
    case 53: d.SetInteger(SkillId, 1); break;
    case 55: d.SetInteger(SwitchId, 1); break;
    case 57: d.SetBoolean(SwitchOnMap, true); break;
    case 58: d.SetBoolean(SwitchInBattle, false); break;
    case 61: d.SetInteger(HeroCount, 0); break;
    case 62: d.SetSizedBlock(HeroSet, reading ? 0 : SetSize(HeroCount)); break;
    case 67: d.SetInteger(ConditionPercent, 0); break;
    case 68: d.SetInteger(ArmorConditionMode, 0); break;
    case 69: d.SetInteger(Unused69, -1); break;
    case 70: d.SetList(HeroMotions); break;
    case 71: d.SetBoolean(UsableAsSkill, false); break;
    case 72: d.SetInteger(JobCount, 0); break;
    // As with the hero set, the count chunk gives the length only when writing; on reading 0 is
    // passed instead.
    case 73: d.SetSizedBlock(JobSet, reading ? 0 : SetSize(JobCount)); break;
    case 75: d.SetInteger(ProjectileArc, 0); break;
    case 76: d.SetInteger(ProjectileMode, 0); break;
    }
}

TQelItemItem* TQelItem::ItemById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced an item that does not exist.");
}

// --- Skills ----------------------------------------------------------------

int TQelSkillItem::SpCostFor(int maxSp) const
{
    // Any non-zero value selects the percentage, not just 1.
    if (SpCostByPercent == 0) return SpCost;
    // The product is formed in 64 bits so that a large maximum cannot overflow an int. The
    // division drops the fraction: 25 percent of 55 SP is 13, and 10 percent of 9 SP costs
    // nothing.
    return static_cast<int>(int64_t{maxSp} * SpCostPercent / 100);
}


// As for items, the non-zero defaults (SpiritInfluence 3, Variance 4, SuccessRate 100) are
// repeated in DescribeField and have to stay equal there.
void TQelSkillItem::Reset()
{
    Name.clear();
    Description.clear();
    UseLine1.clear();
    UseLine2.clear();
    SuccessRule = 0;
    SkillKind = 0;
    SpCostByPercent = 0;
    SpCostPercent = 0;
    SpCost = 0;
    Scope = 0;
    SwitchId = 1;
    AnimationId = 1;
    Sound.Reset();
    SwitchOnMap = true;
    SwitchInBattle = false;
    ConditionEffect = 0;
    AttackInfluence = 0;
    SpiritInfluence = 3;
    Variance = 4;
    BaseEffect = 0;
    SuccessRate = 100;
    AffectsHp = AffectsSp = AffectsAttack = AffectsDefense = AffectsSpirit = AffectsAgility = false;
    Absorbs = false;
    IgnoresDefense = false;
    Unused39 = false;
    ClearFlagSets();
    ChangesResistance = false;
    Unused49 = -1;
    HeroMotions.SetCount(1);
}

void TQelSkillItem::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    // Ids 41 to 44 are the flag sets in a skill, whereas in an item the same numbers are seed
    // bonuses, so the two numberings cannot be shared.
    if (DescribeFlagSets(id, 41, d, reading)) return;
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetString(Description, true); break;
    case 3: d.SetString(UseLine1, true); break;
    case 4: d.SetString(UseLine2, true); break;
    case 7: d.SetInteger(SuccessRule, 0); break;
    case 8: d.SetBlock(SkillKind); break;
    case 9: d.SetInteger(SpCostByPercent, 0); break;
    case 10: d.SetInteger(SpCostPercent, 0); break;
    case 11: d.SetInteger(SpCost, 0); break;
    case 12: d.SetBlock(Scope); break;
    case 13: d.SetInteger(SwitchId, 1); break;
    case 14: d.SetInteger(AnimationId, 1); break;
    case 16: d.SetRecord(Sound); break;
    case 18: d.SetBoolean(SwitchOnMap, true); break;
    case 19: d.SetBoolean(SwitchInBattle, false); break;
    case 20: d.SetInteger(ConditionEffect, 0); break;
    case 21: d.SetInteger(AttackInfluence, 0); break;
    case 22: d.SetInteger(SpiritInfluence, 3); break;
    case 23: d.SetInteger(Variance, 4); break;
    case 24: d.SetInteger(BaseEffect, 0); break;
    case 25: d.SetInteger(SuccessRate, 100); break;
    case 31: d.SetBoolean(AffectsHp, false); break;
    case 32: d.SetBoolean(AffectsSp, false); break;
    case 33: d.SetBoolean(AffectsAttack, false); break;
    case 34: d.SetBoolean(AffectsDefense, false); break;
    case 35: d.SetBoolean(AffectsSpirit, false); break;
    case 36: d.SetBoolean(AffectsAgility, false); break;
    case 37: d.SetBoolean(Absorbs, false); break;
    case 38: d.SetBoolean(IgnoresDefense, false); break;
    case 39: d.SetBoolean(Unused39, false); break;
    case 45: d.SetBoolean(ChangesResistance, false); break;
    case 49: d.SetInteger(Unused49, -1); break;
    case 50: d.SetList(HeroMotions); break;
    }
}

TQelSkillItem* TQelSkill::SkillById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced a skill that does not exist.");
}
