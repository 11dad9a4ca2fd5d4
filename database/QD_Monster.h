#pragma once
// Battler animation sets (QelAnimation2, database entry 32): how a hero's
// battle sprite shows each pose and weapon; and monsters (QelMonster, entry
// 14): graphic, parameters, rewards, resistances and action patterns.
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/QD_BattleSet.h"

// --- Battler animation sets ------------------------------------------------

// One pose of a set.
class TQelBattleMyCharacterItem : public TCatalogItem {
public:
    explicit TQelBattleMyCharacterItem(int id) : TCatalogItem(id) { Reset(); }
    std::string SheetName;  // folder "BattleCharSet"
    int32_t Row = 0;        // rows 48 pixels high
    // Non-zero: the pose is shown as battle animation AnimationId instead of
    // sheet frames.
    int32_t ShowAsAnimation = 0;
    int32_t AnimationId = 1;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelBattleMyCharacter : public TCatalogOf<TQelBattleMyCharacterItem> {
public:
    TQelBattleMyCharacterItem* PoseAt(int index) const;
};

// One weapon animation of a set.
class TQelCBAWeaponItem : public TCatalogItem {
public:
    explicit TQelCBAWeaponItem(int id) : TCatalogItem(id) { Reset(); }
    std::string SheetName;  // folder "BattleWeapon"
    int32_t Row = 0;        // rows 64 pixels high

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelCBAWeapon : public TCatalogOf<TQelCBAWeaponItem> {
public:
    TQelCBAWeaponItem* WeaponAt(int index) const;
};

class TQelAnimation2Item : public TCatalogItem {
public:
    static constexpr int kPoseCount = 32;
    static constexpr int kWeaponCount = 32;

    explicit TQelAnimation2Item(int id) : TCatalogItem(id) { Reset(); }
    int32_t FrameTime = 20;  // frames per step of a pose's three-frame cycle
    TQelBattleMyCharacter Poses;
    TQelCBAWeapon Weapons;

    // The step of a pose's cycle after `counter` frames: counter div
    // FrameTime, so 0, 1, then 2 for every later count (a FrameTime below 1
    // counts as 1).
    int PoseFrameStep(int counter) const;

    // 32 poses (the first twelve named "Idle Stance" .. "Item") and 32
    // unnamed weapon entries.
    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelAnimation2 : public TCatalogOf<TQelAnimation2Item> {
public:
    TQelAnimation2Item* Animation2At(int index) const;
    TQelAnimation2Item* Animation2ById(int id) const;
};

// The names of the first twelve poses of a new set.
extern const char* const BattlePoseNames[12];

// --- Monsters --------------------------------------------------------------

// One entry of a monster's action pattern.
class TQelMonsterActItem : public TCatalogItem {
public:
    enum : int { akBasic = 0, akSkill = 1, akTransform = 2 };
    enum : int {
        baAttack = 0,
        baDoubleAttack = 1,
        baDefend = 2,
        baObserve = 3,
        baChargeUp = 4,
        baSelfDestruct = 5,
        baEscape = 6,
        baNothing = 7,
    };
    enum : int {
        ckAlways = 0,
        ckSwitch = 1,
        ckTurn = 2,
        ckMonsterCount = 3,
        ckHpPercent = 4,
        ckSpPercent = 5,
        ckPartyLevel = 6,
        ckFatigue = 7,
    };

    explicit TQelMonsterActItem(int id) : TCatalogItem(id) { Reset(); }
    uint8_t ActionKind = 0;
    uint8_t BasicAction = 0;
    int32_t SkillId = 1;
    int32_t TransformTo = 1;  // monster id
    uint8_t ConditionKind = 0;
    // Kind 2: the turn test (A, B); kinds 3..7: the range [A, B].
    int32_t ConditionA = 0, ConditionB = 0;
    int32_t ConditionSwitchId = 1;
    bool SwitchOnAfter = false;
    int32_t SwitchOnId = 1;
    bool SwitchOffAfter = false;
    int32_t SwitchOffId = 1;
    int32_t Rating = 50;  // choice weight

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelMonsterAct : public TCatalogOf<TQelMonsterActItem> {
public:
    // nullptr past the end.
    TQelMonsterActItem* ActionAt(int index) const { return ItemAt(index); }
};

class TQelMonsterItem : public TCatalogItem, public TQelRankSets {
public:
    // A missing condition rank is 1, a missing attribute rank 2.
    explicit TQelMonsterItem(int id) : TCatalogItem(id), TQelRankSets(1) { Reset(); }
    std::string GraphicName;  // folder "Monster"
    int32_t Hue = 0;
    int32_t MaxHp = 10, MaxSp = 10, Attack = 10, Defense = 10, Spirit = 10, Agility = 10;
    bool Transparent = false;  // drawn at 160/255 of its opacity
    int32_t Experience = 0;
    int32_t Gold = 0;
    int32_t DropItemId = 0;  // 0 none
    int32_t DropChance = 100;
    bool CriticalHits = false;
    int32_t CriticalChance = 30;  // one in this many
    bool MissesOften = false;     // hit rate 70 % instead of 90 %
    bool Floats = false;
    TQelMonsterAct Actions;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

protected:
    void BeforeSave() override { TrimRanks(); }
};

class TQelMonster : public TCatalogOf<TQelMonsterItem> {
public:
    TQelMonsterItem* MonsterById(int id) const;
};
