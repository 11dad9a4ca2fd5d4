#pragma once
// Monster groups (QelMonGroup, database entry 15), terrain (QelGround, 16),
// attributes (QelAttrib, 17) and conditions (QelStatus, 18).
//
// Also the table sizes that the id sets of many records (Catalog.h) are cut
// to before a save.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/QD_Event.h"
#include "database/QD_System.h"

// --- Id set sizes ----------------------------------------------------------

// The sizes the set trimming before a save cuts to: the numbers of records
// of the condition table (QelStatus) and the attribute table (QelAttrib);
// no limit while no database root exists.
int ConditionTableSize();
int AttributeTableSize();

// A turn test (A, B): with A = 0 the count equals B; with A > 0 the count is
// at least B and count mod A = B mod A.
bool TurnMatches(int count, int a, int b);

// --- Monster groups --------------------------------------------------------

// One member of a group.
class TQelMonGroupMonsterItem : public TCatalogItem {
public:
    explicit TQelMonGroupMonsterItem(int id) : TCatalogItem(id) { Reset(); }
    int32_t MonsterId = 1;
    int32_t X = 0;  // battle screen position
    int32_t Y = 0;
    bool Hidden = false;  // absent at the start (an event makes it appear)

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelMonGroupMonster : public TCatalogOf<TQelMonGroupMonsterItem> {
public:
    // nullptr past the end.
    TQelMonGroupMonsterItem* MemberAt(int index) const { return ItemAt(index); }
};

// The condition of a battle event page.
class TQelBattleEventTrigger : public TCatalogBaseItem {
public:
    enum : int {
        tfSwitchA = 1 << 0,
        tfSwitchB = 1 << 1,
        tfVariable = 1 << 2,
        tfTurn = 1 << 3,
        tfFatigue = 1 << 4,
        tfMonsterHp = 1 << 5,
        tfHeroHp = 1 << 6,
        tfMonsterTurn = 1 << 7,
        tfHeroTurn = 1 << 8,
        tfCommand = 1 << 9,
    };

    TQelBattleEventTrigger() { Reset(); }
    // A 16-bit little-endian bit set (the tf... bits).
    std::array<uint8_t, 2> TriggerFlags{};
    int32_t SwitchAId = 1;
    int32_t SwitchBId = 1;
    int32_t VariableId = 1;
    int32_t VariableValue = 0;
    int32_t TurnA = 0, TurnB = 0;
    int32_t FatigueMin = 0, FatigueMax = 100;
    int32_t MonsterIndex = 0;
    int32_t MonsterHpMin = 0, MonsterHpMax = 100;
    int32_t HeroId = 1;
    int32_t HeroHpMin = 0, HeroHpMax = 100;
    int32_t MonsterTurnIndex = 0;
    int32_t MonsterTurnA = 0, MonsterTurnB = 0;
    int32_t HeroTurnId = 1;
    int32_t HeroTurnA = 0, HeroTurnB = 0;
    int32_t CommandHeroId = 1;
    int32_t CommandId = 1;

    int Flags() const { return TriggerFlags[0] | (TriggerFlags[1] << 8); }
    void SetFlags(int flags);
    bool Has(int flag) const { return (Flags() & flag) != 0; }

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

// One battle event page of a group.
class TQelBattleEventPageItem : public TQelBaseEventPageItem {
public:
    explicit TQelBattleEventPageItem(int id) : TQelBaseEventPageItem(id) { Reset(); }
    TQelBattleEventTrigger Trigger;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelBattleEventPage : public TCatalogOf<TQelBattleEventPageItem> {
public:
    // nullptr when there is no such page.
    TQelBattleEventPageItem* PageById(int id) const { return FindById(id); }
};

class TQelMonGroupItem : public TCatalogItem {
public:
    explicit TQelMonGroupItem(int id) : TCatalogItem(id) { Reset(); }
    TQelMonGroupMonster Members;
    // Non-zero: the members stand where the battle settings' layout puts
    // them instead of at their own X and Y.
    int32_t AutoPlace = 0;
    // One byte per terrain id (id 1 first): non-zero = met there.
    int32_t TerrainCount = 0;
    std::vector<uint8_t> TerrainSet;
    // The members after the first present one appear with chance 9 in 15.
    bool RandomAppearance = false;
    TQelBattleEventPage BattlePages;

    // Whether the group can be met on a terrain: the set's byte for ids
    // 1..TerrainCount (an id past the stored bytes counts as allowed), true
    // for any other id.
    bool AllowedOnTerrain(int terrainId) const;
    void SetAllowedOnTerrain(int terrainId, bool allowed);

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

protected:
    // Pads the terrain set to its count (terrain past the stored bytes is
    // allowed, and written so).
    void UpdateChunks() override;
};

class TQelMonGroup : public TCatalogOf<TQelMonGroupItem> {
public:
    TQelMonGroupItem* MonGroupById(int id) const;
};

// --- Terrain ---------------------------------------------------------------

class TQelGroundItem : public TCatalogItem {
public:
    explicit TQelGroundItem(int id) : TCatalogItem(id) { Reset(); }
    // Per step on foot, by boat or ship: positive damages each member by
    // that much, negative heals.
    int32_t StepDamage = 0;
    int32_t EncounterRate = 100;  // percent weight of random encounters
    std::string Backdrop;         // folder "Backdrop"
    bool BoatPassable = false;
    bool ShipPassable = false;
    bool AirshipPassable = true;
    bool AirshipLanding = true;
    uint8_t BushDepth = 0;
    TQelSound StepSound;
    bool SoundOnDamageOnly = false;
    // 1: the battle background is the two frame layers below.
    int32_t BackdropKind = 0;
    std::string Frame1Name;
    bool Frame1ScrollH = false, Frame1ScrollV = false;
    int32_t Frame1SpeedH = 0, Frame1SpeedV = 0;
    bool Frame2On = false;
    std::string Frame2Name;
    bool Frame2ScrollH = false, Frame2ScrollV = false;
    int32_t Frame2SpeedH = 0, Frame2SpeedV = 0;
    // Bits 0..3: battle conditions 1..4 may occur here, with the chances
    // (percent) of ConditionChances[0..3].
    int32_t SpecialConditions = 0;
    std::array<int32_t, 4> ConditionChances{15, 10, 10, 5};
    int32_t Unused45 = 0;
    // The automatic battle placement on this terrain.
    int32_t GridBaseY = 120;
    int32_t GridAngle = 392;   // thousandths of a radian
    int32_t GridWidth = 16000; // thousandths of a pixel

    // The battle condition of a battle started from the map on this terrain:
    // conditions 1, 2, 3, 4 in this order, each when its bit is set and a
    // roll Random(100) is below its chance (rolled only for set bits); 0 when
    // none succeeds.
    int RollBattleCondition() const;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelGround : public TCatalogOf<TQelGroundItem> {
public:
    TQelGroundItem* GroundById(int id) const;
};

// --- Attributes ------------------------------------------------------------

class TQelAttribItem : public TCatalogItem {
public:
    explicit TQelAttribItem(int id) : TCatalogItem(id) { Reset(); }
    // 0 physical (a weapon attribute), 1 magical.
    uint8_t AttribKind = 0;
    // Damage percent against a target of effectiveness rank 0..4.
    std::array<int32_t, 5> Rates{300, 200, 100, 50, 0};

    // The rate of rank 0..4; 0 for any other rank.
    int Rate(int rank) const;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelAttrib : public TCatalogOf<TQelAttribItem> {
public:
    TQelAttribItem* AttribById(int id) const;
};

// --- Conditions ------------------------------------------------------------

// One condition; condition 1 is death.
class TQelStatusItem : public TCatalogItem {
public:
    explicit TQelStatusItem(int id) : TCatalogItem(id) { Reset(); }
    // 0: removed at the end of a battle; 1: lasting.
    uint8_t Persistence = 0;
    int32_t Color = 6;      // font colour of the name
    int32_t Priority = 50;  // the highest active one is shown and decides
    // 0 none, 1 cannot act, 2 attacks random enemies, 3 random allies.
    uint8_t Restriction = 0;
    // Percent scale of the inflict chance by the target's rank 0..4.
    std::array<int32_t, 5> InflictRates{100, 80, 60, 30, 0};
    int32_t MinTurns = 0;
    int32_t RecoveryChance = 0;       // percent per turn
    int32_t DamageReleaseChance = 0;  // percent when damaged
    int32_t ParameterEffect = 0;      // 0 halves, 1 doubles
    bool AffectsAttack = false, AffectsDefense = false, AffectsSpirit = false, AffectsAgility = false;
    int32_t HitRate = 100;
    bool Evasion = false;
    bool Reflection = false;
    bool EquipmentLock = false;
    int32_t BattlePose = 6;
    bool AttackSeal = false;
    int32_t AttackSealLimit = 0;
    bool SpiritSeal = false;
    int32_t SpiritSealLimit = 0;
    int32_t HpEffectKind = 0;  // 0 drains, 1 restores
    int32_t SpEffectKind = 0;
    std::array<std::string, 5> Messages;  // chunks 51..55
    int32_t HpTurnPercent = 0, HpTurnFixed = 0;
    int32_t HpMapSteps = 0, HpMapAmount = 0;
    int32_t SpTurnPercent = 0, SpTurnFixed = 0;
    int32_t SpMapSteps = 0, SpMapAmount = 0;

    // The inflict rate of rank 0..4; 0 for any other rank.
    int InflictRate(int rank) const;

    // Condition 1 resets to lasting, colour 5, priority 100, cannot act.
    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

protected:
    // Condition 1 never keeps messages 3 and 4.
    void AfterLoad() override;
};

class TQelStatus : public TCatalogOf<TQelStatusItem> {
public:
    TQelStatusItem* StatusById(int id) const;
};
