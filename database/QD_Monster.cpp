/*
 * Gives battler animation sets and monsters their default values, numbered fields and lookups. The
 * constructors call Reset, so a record is complete before any field is bound. DescribeField then
 * ties one field id to one member, and the defaults it passes repeat those of Reset, so the two
 * have to change together. Lookups hand their result to RequireItem with a message for event
 * scripts.
 */
#include "database/QD_Monster.h"

#include <algorithm>

// --- Battler animation sets ------------------------------------------------

const char* const BattlePoseNames[12] = {
    "Idle Stance", "Right Hand", "Left Hand", "Skill",         "Dead",    "Damage",
    "Bad Status",  "Defend",     "Walking Left", "Walking Right", "Victory", "Item",
};

void TQelBattleMyCharacterItem::Reset()
{
    Name.clear();
    SheetName.clear();
    Row = 0;
    ShowAsAnimation = 0;
    AnimationId = 1;
}

void TQelBattleMyCharacterItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetString(SheetName, true); break;
    case 3: d.SetInteger(Row, 0); break;
    case 4: d.SetInteger(ShowAsAnimation, 0); break;
    case 5: d.SetInteger(AnimationId, 1); break;
    }
}

// Counts positions from 0, as TQelAnimation2Item::Reset does when it names the poses; the argument
// is not an item id.
TQelBattleMyCharacterItem* TQelBattleMyCharacter::PoseAt(int index) const
{
    return RequireItem(ItemAt(index), "Event script referenced a battle pose that does not exist.");
}

void TQelCBAWeaponItem::Reset()
{
    Name.clear();
    SheetName.clear();
    Row = 0;
}

void TQelCBAWeaponItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetString(SheetName, true); break;
    case 3: d.SetInteger(Row, 0); break;
    }
}

TQelCBAWeaponItem* TQelCBAWeapon::WeaponAt(int index) const
{
    return RequireItem(ItemAt(index), "Event script referenced a weapon animation that does not exist.");
}

int TQelAnimation2Item::PoseFrameStep(int counter) const
{
    // std::min caps only the top, so a negative count has to stop here: -40 at FrameTime 20 would
    // otherwise give step -2.
    if (counter <= 0) return 0;
    // At FrameTime 20, counts 1 to 19 give step 0, 20 to 39 give 1, and 40 onwards stay at 2, so
    // repeating the cycle is up to the caller's counter. The inner limit also prevents a division
    // by zero.
    return std::min(2, counter / std::max(FrameTime, 1));
}

void TQelAnimation2Item::Reset()
{
    Name.clear();
    FrameTime = 20;
    // The poses have to exist before the loop names them, since ItemAt(i) is dereferenced without
    // a test; kPoseCount must therefore stay at 12 or more.
    Poses.ResetToCount(kPoseCount);
    for (int i = 0; i < 12; ++i) Poses.ItemAt(i)->Name = BattlePoseNames[i];
    Weapons.ResetToCount(kWeaponCount);
}

void TQelAnimation2Item::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetInteger(FrameTime, 20); break;
    case 10: d.SetList(Poses); break;
    case 11: d.SetList(Weapons); break;
    }
}

TQelAnimation2Item* TQelAnimation2::Animation2At(int index) const
{
    return RequireItem(ItemAt(index), "Event script referenced a battle animation that does not exist.");
}

TQelAnimation2Item* TQelAnimation2::Animation2ById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced a battle animation that does not exist.");
}

// --- Monsters --------------------------------------------------------------

void TQelMonsterActItem::Reset()
{
    Name.clear();
    // akBasic, baAttack and ckAlways are all 0, so a new entry is a plain attack with no condition
    // to meet.
    ActionKind = 0;
    BasicAction = 0;
    SkillId = 1;
    TransformTo = 1;
    ConditionKind = 0;
    ConditionA = ConditionB = 0;
    ConditionSwitchId = 1;
    SwitchOnAfter = false;
    SwitchOnId = 1;
    SwitchOffAfter = false;
    SwitchOffId = 1;
    Rating = 50;
}

void TQelMonsterActItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    // The one-byte members go through SetBlock, which is given no default, unlike the integers and
    // flags.
    case 1: d.SetBlock(ActionKind); break;
    case 2: d.SetBlock(BasicAction); break;
    case 3: d.SetInteger(SkillId, 1); break;
    case 4: d.SetInteger(TransformTo, 1); break;
    case 5: d.SetBlock(ConditionKind); break;
    case 6: d.SetInteger(ConditionA, 0); break;
    case 7: d.SetInteger(ConditionB, 0); break;
    case 8: d.SetInteger(ConditionSwitchId, 1); break;
    case 9: d.SetBoolean(SwitchOnAfter, false); break;
    case 10: d.SetInteger(SwitchOnId, 1); break;
    case 11: d.SetBoolean(SwitchOffAfter, false); break;
    case 12: d.SetInteger(SwitchOffId, 1); break;
    case 13: d.SetInteger(Rating, 50); break;
    }
}

void TQelMonsterItem::Reset()
{
    Name.clear();
    GraphicName.clear();
    Hue = 0;
    MaxHp = MaxSp = Attack = Defense = Spirit = Agility = 10;
    Transparent = false;
    Experience = 0;
    Gold = 0;
    DropItemId = 0;
    DropChance = 100;
    CriticalHits = false;
    CriticalChance = 30;
    MissesOften = false;
    Floats = false;
    ClearRanks();
    // Gives a new monster one action to choose, the plain attack that TQelMonsterActItem::Reset
    // sets up.
    Actions.SetCount(1);
}

void TQelMonsterItem::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    // DescribeRanks is offered the id first, with 31 here where the hero record passes 71. A true
    // result ends the call, so the switch sees just the ids it did not take.
    if (DescribeRanks(id, 31, d, reading)) return;
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetString(GraphicName, true); break;
    case 3: d.SetInteger(Hue, 0); break;
    case 4: d.SetInteger(MaxHp, 10); break;
    case 5: d.SetInteger(MaxSp, 10); break;
    case 6: d.SetInteger(Attack, 10); break;
    case 7: d.SetInteger(Defense, 10); break;
    case 8: d.SetInteger(Spirit, 10); break;
    case 9: d.SetInteger(Agility, 10); break;
    case 10: d.SetBoolean(Transparent, false); break;
    case 11: d.SetInteger(Experience, 0); break;
    case 12: d.SetInteger(Gold, 0); break;
    case 13: d.SetInteger(DropItemId, 0); break;
    case 14: d.SetInteger(DropChance, 100); break;
    case 21: d.SetBoolean(CriticalHits, false); break;
    case 22: d.SetInteger(CriticalChance, 30); break;
    case 26: d.SetBoolean(MissesOften, false); break;
    case 28: d.SetBoolean(Floats, false); break;
    case 42: d.SetList(Actions); break;
    }
}

// Goes by item id, the kind of number TransformTo holds, not by position in the list.
TQelMonsterItem* TQelMonster::MonsterById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced a monster that does not exist.");
}
