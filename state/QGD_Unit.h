#pragma once
// The run-time battler: what heroes and the monsters of a battle share, and
// the rules that work on it (effective parameters under conditions, HP and
// SP changes with their pop-up numbers, adding and curing conditions, the
// normal-attack and skill formulas, whether a skill may be used now and
// whether it would affect a battler). The battle scene decides hits,
// criticals, evasion, defending and the order of actions and calls these.
//
// Integers follow the game's rules: 32-bit, div truncating, Clamp lowering
// to the high bound first and then raising to the low one. Intermediate
// products are taken in 64 bits and brought back into the 32-bit range, so
// that extreme game data gives extreme results rather than wrapped ones.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "media/NimbraSheet.h"

class TQelSkillItem;

// The battler's chosen action.
class TQelgUnitActItem {
public:
    enum : uint8_t { akBasic = 0, akSkill = 1, akTransform = 2, akItem = 3, akNone = 4, akAuto = 5 };
    enum : uint8_t { tkNone = 0, tkOneHero = 1, tkAllHeroes = 2, tkOneMonster = 3, tkAllMonsters = 4 };

    TQelgUnitActItem() { Reset(); }

    uint8_t Kind = akNone;
    uint8_t BasicKind = 0;  // numbered as in the monster action pattern
    int32_t SkillId = 0;
    int32_t TransformId = 0;
    int32_t ItemId = 0;
    int32_t Reserved = 0;
    int32_t SwitchOnId = 0;
    int32_t SwitchOffId = 0;
    uint8_t TargetKind = tkNone;
    int32_t TargetIndex = 0;

    // Kind none, everything else 0.
    void Reset();
};

// The time gauge of a battler is full at this value.
inline constexpr int32_t UnitGaugeFull = 300000;

class TQelgUnitItem : public TCatalogItem {
public:
    explicit TQelgUnitItem(int id);
    ~TQelgUnitItem() override;

    // ----------------------------------------------------------- fields
    bool Present = true;
    std::unique_ptr<TQelgUnitActItem> Action;
    int32_t Hp = 0, Sp = 0;
    int32_t AttackBuff = 0, DefenseBuff = 0, SpiritBuff = 0, AgilityBuff = 0;
    // Per attribute id (1-based, index id - 1): shift + 1.
    std::vector<uint16_t> AttributeShifts;
    // Per condition id (1-based, index id - 1): 0 inactive, else a turn counter.
    std::vector<uint16_t> Conditions;
    bool Charged = false;
    int32_t Gauge = 0;
    int32_t Facing = 0;
    int32_t MotionTimer = 0;
    uint8_t Pose = 0;  // 7 dead, 9 under a condition
    int32_t ScreenX = 0, ScreenY = 0;
    int32_t HomeX = 0, HomeY = 0;
    int32_t ActionX = 0, ActionY = 0;
    int32_t PendingRow = 0;
    int32_t Row = 0;  // 0 front, 1 back
    int32_t PopupTimer = 0;
    std::unique_ptr<TNimbraSheet> PopupSheet;  // 64x16, transparent index 0
    int32_t FlashRed = 0, FlashGreen = 0, FlashBlue = 0;
    double FlashStrength = 0;
    int32_t FlashFrames = 0;
    int32_t ShakeStrength = 0, ShakeSpeed = 0, ShakeOffset = 0;
    int32_t ShakeFrames = 0;
    int32_t Turns = 0;
    uint8_t ActingKind = 0;  // 0 basic, 1 skill, 2 item
    int32_t ActionStep = 0;
    int32_t ClassId = -1;
    uint8_t PendingPose = 0;
    int32_t ShownConditions[5] = {};

    // -------------------------------------------------- record overrides
    // The base is never saved by itself: it describes no fields.
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
    void Reset() override;

    // ------------------------------------------- what heroes and monsters say
    virtual std::string GetName() = 0;
    virtual int GetMaxHp() = 0;
    virtual int GetMaxSp() = 0;
    virtual int GetBaseAttack() = 0;
    virtual int GetBaseDefense() = 0;
    virtual int GetBaseSpirit() = 0;
    virtual int GetBaseAgility() = 0;
    virtual int GetHandAgility(int hand) = 0;
    virtual int GetAttributeRank(int attributeId) = 0;
    virtual int GetConditionRank(int conditionId) = 0;
    virtual bool HasWeaponAttribute(int /*attributeId*/) { return false; }
    virtual int GetWeaponConditionChance(int /*conditionId*/) { return 0; }
    virtual int GetArmorConditionResist(int /*conditionId*/) { return 0; }
    virtual double GetCriticalRate() = 0;
    virtual int GetHitRate() = 0;
    virtual bool HasStrongDefense() { return false; }
    virtual bool StartsWithFullGauge() { return false; }
    virtual bool AttacksTwice() { return false; }
    virtual bool AttacksAll() { return false; }
    virtual bool IgnoresEvasion() { return false; }
    virtual bool PreventsCriticals() { return false; }
    virtual bool RaisesEvasion() { return false; }
    virtual bool HalvesSpCost() { return false; }
    virtual bool ProtectsFromTerrain() { return false; }
    virtual int AttackSpCost() { return 0; }
    virtual bool IsSameSide(TQelgUnitItem& other) = 0;
    virtual bool IsHero() = 0;
    virtual bool IsMonster() = 0;
    virtual bool CanUseItem(int /*itemId*/) { return false; }
    virtual bool CanUseSkill(int skillId);
    virtual void ChooseAutoAction() = 0;

    // Hooks of the hero (nothing in the base): whether equipped armour in
    // impose mode lists the condition; the pose refresh after a forced
    // attack ends; what follows RecoverAll (armour conditions back, pose).
    virtual bool ArmorImposesCondition(int /*conditionId*/) { return false; }
    virtual void RefreshPose() {}
    virtual void AfterRecoverAll() {}

    // ------------------------------------------------------------ rules
    int GetClassId();
    bool IsAlive() const { return Present && Hp > 0; }

    int GetAttack();
    int GetDefense();
    int GetSpirit();
    int GetAgility();
    int GetEffectiveAttributeRank(int attributeId);

    // Each returns the change actually made (the gain or the loss).
    int HealHp(int n);
    int DamageHp(int n, bool mayDie);
    int ReduceHp(int n, bool mayDie);
    int DamageHpNonLethal(int n);
    int GainSp(int n);
    int LoseSp(int n);

    // kind 2 attack, 3 defence, 4 spirit, 5 agility.
    int ChangeBuff(int kind, int delta);
    int LowerBuff(int kind, int n);

    int GetAttributeShift(int attributeId) const;
    void SetAttributeShift(int attributeId, int shift);
    bool WeakenAttributeDefense(int attributeId);
    bool StrengthenAttributeDefense(int attributeId);

    int GetCondition(int conditionId) const;
    void SetCondition(int conditionId, int counter);
    void AddCondition(int conditionId);
    // False when equipped armour refuses the cure.
    bool RemoveCondition(int conditionId);
    int WorstCondition();
    std::string GetConditionName();
    int GetConditionColor();
    void CollectShownConditions();
    void RecoverAll();
    void ResetForBattle();

    int ConditionHitRate();
    bool EvadesAttacks();
    bool ReflectsSkills();
    bool IsEquipmentLocked();
    bool CanAct();
    bool HasRandomEnemyAttack();
    bool HasRandomAllyAttack();
    bool ActsNormally();
    bool IsIncapacitated();

    int AttackDamage(TQelgUnitItem& target);
    // The normal-attack damage for an attack value, with the attributes for
    // which `carries` holds (a hero's weapons).
    int NormalAttackDamage(int attack, TQelgUnitItem& target, const std::function<bool(int)>& carries);
    int SkillAmount(int skillId, TQelgUnitItem& target);
    bool SkillAffects(int skillId);
    // The SP a skill costs this battler now.
    int SkillSpCost(const TQelSkillItem& skill);

    void CountTurn() { Turns += 1; }
    bool TurnMatches(int a, int b) const;

    int HpTextColor();
    int SpTextColor();
    void DrawPopupNumber(int n, int color);
    void ShowPopupText(const std::string& text);
    void DrawPopup(TNimbraBoard& board, int x, int y);
    void StartFlash(int red, int green, int blue, double strength, int frames);
    void StartShake(int strength, int speed, int frames);
    void UpdateEffects();
    int AnimationMirror(bool flag);

    // The combination of an attack's attribute rates with a value: the
    // physical and magical rates are the best ones of the attributes for
    // which `carries` holds, against `target`'s effective ranks.
    static int ApplyAttributeRates(int value, TQelgUnitItem& target, const std::function<bool(int)>& carries);

private:
    int32_t& BuffOf(int kind);
    int BaseOf(int kind);
    // Clamp(base + buff, 1, 9999), then halved or doubled by conditions.
    int EffectiveAllMarks(int base, int buff, int which);
    int EffectiveFirstMark(int base, int buff, int which);
    // Hp lowered by n within 0..max; reaching 0 is death with mayDie, else
    // it stays at 1. True when it reached 0.
    bool DropHp(int n, bool mayDie);
    // The pop-up sheet's palette := the system graphic's, with a colour
    // table of its own.
    void TakeSystemPalette();
    void ClearPopupSheet();
    // Ids of the active conditions, ascending.
    std::vector<int> ActiveConditions() const;
    template <class P>
    bool AnyActive(P pred);
};
