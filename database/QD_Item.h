#pragma once
// Items (QelItem, database entry 13) and skills (QelSkill, entry 12).
//
// Both carry id sets (count chunk + byte-array chunk, byte id - 1 for id):
// which heroes or job classes may use an item, which conditions and
// attributes an item or skill carries. An id inside a set's count but past
// its stored bytes is absent. Before a save the condition and attribute sets
// are cut to their last non-zero entry and to the sizes of the condition
// and attribute tables, so those tables must be loaded before items and
// skills are written.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/QD_BattleSet.h"
#include "database/QD_System.h"

// The condition set and the attribute set of an item or a skill: a count
// chunk and a byte-array chunk each (non-zero = in the set).
struct TQelFlagSets {
    int32_t ConditionCount = 0;
    std::vector<uint8_t> ConditionSet;
    int32_t AttributeCount = 0;
    std::vector<uint8_t> AttributeSet;

    // The set byte; false for any id outside 1..count and past the stored
    // bytes.
    bool ConditionFlag(int conditionId) const;
    bool AttributeFlag(int attributeId) const;
    void SetConditionFlag(int conditionId, bool on);
    void SetAttributeFlag(int attributeId, bool on);
    void ClearFlagSets();
    // Describes chunks first .. first + 3 (condition count, condition bytes,
    // attribute count, attribute bytes); false for any other id.
    bool DescribeFlagSets(int id, int first, TCatalogVarData& d, bool reading);
    // Before a save: each set cut to its last non-zero entry and to the size
    // of the condition or attribute table.
    void TrimFlagSets();
};

class TQelItemItem : public TCatalogItem, public TQelFlagSets {
public:
    enum : int {
        itCommon = 0,
        itWeapon = 1,
        itShield = 2,
        itArmor = 3,
        itHelmet = 4,
        itAccessory = 5,
        itMedicine = 6,
        itBook = 7,
        itSeed = 8,
        itSkill = 9,
        itSwitch = 10,
    };

    explicit TQelItemItem(int id) : TCatalogItem(id) { Reset(); }
    std::string Description;
    uint8_t ItemType = 0;
    int32_t Price = 0;
    int32_t Uses = 1;  // 0 unlimited
    int32_t AttackBonus = 0, DefenseBonus = 0, SpiritBonus = 0, AgilityBonus = 0;
    uint8_t TwoHanded = 0;  // 1: equipping it empties the other hand
    int32_t AttackSpCost = 0;
    int32_t HitRate = 90;  // percent; -1 also means 90
    int32_t CriticalBonus = 0;
    int32_t AnimationId = 1;
    // Weapon flags.
    bool FullGaugeStart = false, DoubleAttack = false, AttackAll = false, IgnoreEvasion = false;
    // Armour flags.
    bool PreventCritical = false, RaiseEvasion = false, HalfSpCost = false, NoTerrainDamage = false;
    bool Cursed = false;
    // Medicine.
    uint8_t MedicineScope = 0;  // 0 one target, 1 the whole party
    int32_t HpRecoveryPercent = 0, HpRecoveryFixed = 0;
    int32_t SpRecoveryPercent = 0, SpRecoveryFixed = 0;
    bool MapOnly = false;
    bool DeadOnly = false;
    // Seed: max HP, max SP, attack, defence, spirit, agility.
    std::array<int32_t, 6> SeedBonus{};
    // Non-zero: the skill's own use lines are shown instead of the name.
    uint8_t UseSkillMessage = 0;
    int32_t SkillId = 1;
    int32_t SwitchId = 1;
    bool SwitchOnMap = true;
    bool SwitchInBattle = false;
    int32_t HeroCount = 0;
    std::vector<uint8_t> HeroSet;
    // ConditionCount / ConditionSet: conditions it cures (medicine),
    // inflicts (weapon) or resists or imposes (armour); AttributeCount /
    // AttributeSet: attack attributes (weapon) or those the armour protects
    // against (TQelFlagSets).
    // Inflict chance (weapon) or resist chance (armour).
    int32_t ConditionPercent = 0;
    // Non-zero: the armour imposes its conditions instead of resisting them.
    int32_t ArmorConditionMode = 0;
    int32_t Unused69 = -1;
    TQelCBAData HeroMotions;
    // Equipment that can be used like a skill item.
    bool UsableAsSkill = false;
    int32_t JobCount = 0;
    std::vector<uint8_t> JobSet;
    int32_t ProjectileArc = 0;
    // 0 to the target, 1 to the troop's centre, 2 to each monster, 3 to one
    // monster after another.
    int32_t ProjectileMode = 0;

    // The set byte for 1 <= id <= count (absent past the stored bytes);
    // true for any id outside.
    bool UsableByHero(int heroId) const;
    bool UsableByJob(int jobId) const;
    // The rule of the system setting EquipByJob: the job set decides when it
    // is on, the hero set otherwise.
    bool UsableBy(bool equipByJob, int heroId, int jobId) const;
    void SetUsableByHero(int heroId, bool on);
    void SetUsableByJob(int jobId, bool on);

    // Kinds 1..5 give equipment slots 0..4; -1 for the others.
    int EquipSlot() const;
    bool IsWeapon() const { return ItemType == itWeapon; }
    bool IsArmor() const { return ItemType >= itShield && ItemType <= itAccessory; }
    bool IsTwoHanded() const { return IsWeapon() && TwoHanded == 1; }
    bool UnlimitedUses() const { return Uses == 0; }
    // The weapon's hit rate in percent (-1 stands for 90).
    int EffectiveHitRate() const { return HitRate == -1 ? 90 : HitRate; }

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

protected:
    void BeforeSave() override { TrimFlagSets(); }
};

class TQelItem : public TCatalogOf<TQelItemItem> {
public:
    TQelItemItem* ItemById(int id) const;
};

class TQelSkillItem : public TCatalogItem, public TQelFlagSets {
public:
    enum : int { skNormal = 0, skTeleport = 1, skEscape = 2, skSwitch = 3, skSubset = 4 };
    enum : int { scOneEnemy = 0, scAllEnemies = 1, scSelf = 2, scOneAlly = 3, scParty = 4 };

    explicit TQelSkillItem(int id) : TCatalogItem(id) { Reset(); }
    std::string Description;
    std::string UseLine1, UseLine2;
    // 3: the success chance against enemies depends on both agilities.
    int32_t SuccessRule = 0;
    uint8_t SkillKind = 0;
    // Non-zero: the cost is SpCostPercent of maximum SP instead of SpCost.
    int32_t SpCostByPercent = 0;
    int32_t SpCostPercent = 0;
    int32_t SpCost = 0;
    uint8_t Scope = 0;
    int32_t SwitchId = 1;
    int32_t AnimationId = 1;
    TQelSound Sound;  // teleport, escape and switch skills
    bool SwitchOnMap = true;
    bool SwitchInBattle = false;
    // On the user's side: 0 cures the listed conditions, 1 inflicts them.
    int32_t ConditionEffect = 0;
    int32_t AttackInfluence = 0;
    int32_t SpiritInfluence = 3;
    int32_t Variance = 4;
    int32_t BaseEffect = 0;
    int32_t SuccessRate = 100;
    bool AffectsHp = false, AffectsSp = false, AffectsAttack = false, AffectsDefense = false,
         AffectsSpirit = false, AffectsAgility = false;
    bool Absorbs = false;
    bool IgnoresDefense = false;
    bool Unused39 = false;
    // The conditions it inflicts or cures and its attributes: TQelFlagSets.
    bool ChangesResistance = false;
    int32_t Unused49 = -1;
    TQelCBAData HeroMotions;

    // Max SP x SpCostPercent / 100 when SpCostByPercent is set, else SpCost.
    int SpCostFor(int maxSp) const;
    // Every kind but teleport, escape and switch.
    bool IsNormalKind() const { return SkillKind < skTeleport || SkillKind > skSwitch; }
    // Kind 4 + n belongs to the (n+1)-th battle command of the subset kind:
    // n, or -1 for the other kinds.
    int SubsetIndex() const { return SkillKind >= skSubset ? SkillKind - skSubset : -1; }

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

protected:
    void BeforeSave() override { TrimFlagSets(); }
};

class TQelSkill : public TCatalogOf<TQelSkillItem> {
public:
    TQelSkillItem* SkillById(int id) const;
};
