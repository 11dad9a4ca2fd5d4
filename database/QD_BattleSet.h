#pragma once
// Battle data: the battle settings record (QelBattle, database entry 29)
// with its battle commands and the automatic placement of heroes and
// monsters, the per-hero motion settings that skills and weapons carry
// (TQelCBAData), and the job classes (QelJob, entry 30).
//
// Also the two blocks that hero records and job classes share: the six
// 99-level parameter curves and the seven battle command slots.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/QD_MonGroup.h"

// --- Shared blocks ---------------------------------------------------------

// Six curves of 99 unsigned 16-bit little-endian values (max HP, max SP,
// attack, defence, spirit, agility for levels 1..99): a 1188-byte block.
struct TQelCurves {
    static constexpr int kKinds = 6;
    static constexpr int kLevels = 99;
    std::array<uint8_t, kKinds * kLevels * 2> Bytes{};

    // The entry of kind 0..5 at level 1..99; 0 for any other kind or level.
    int ValueAt(int kind, int level) const;
    // Ignored for any other kind or level.
    void SetValueAt(int kind, int level, int value);
    // Max SP 0 and every other parameter 1 at every level.
    void ResetValues();
};
static_assert(sizeof(TQelCurves) == 1188);

// Seven 32-bit little-endian slots; slots 0..5 hold battle command ids
// (-1 none), the seventh is not used: a 28-byte block.
struct TQelCommandSlots {
    static constexpr int kSlots = 7;
    std::array<uint8_t, kSlots * 4> Bytes{};

    // The value of slot 0..5; -1 for any other slot.
    int BattleCommandAt(int slot) const;
    // The stored value of slot 0..6; ignored for any other slot.
    int RawAt(int slot) const;
    void SetAt(int slot, int value);
    // Slots 0 .. count - 1 to -1, the others to 0.
    void ResetSlots(int count);
};
static_assert(sizeof(TQelCommandSlots) == 28);

// The two rank sets of heroes, job classes and monsters: a rank 0..4 per
// condition id and per attribute id (0 most susceptible), each a count chunk
// and a byte-array chunk. A missing entry is rank 2, except a monster's
// missing condition rank, which is 1 (MissingConditionRank).
struct TQelRankSets {
    explicit TQelRankSets(uint8_t missingConditionRank = 2) : MissingConditionRank(missingConditionRank) {}
    int32_t ConditionRankCount = 0;
    std::vector<uint8_t> ConditionRanks;
    int32_t AttributeRankCount = 0;
    std::vector<uint8_t> AttributeRanks;
    uint8_t MissingConditionRank;

    int ConditionRank(int conditionId) const;
    int AttributeRank(int attributeId) const;
    void SetConditionRank(int conditionId, int rank);
    void SetAttributeRank(int attributeId, int rank);
    void ClearRanks();
    // Describes chunks first .. first + 3 (condition count, condition bytes,
    // attribute count, attribute bytes); false for any other id.
    bool DescribeRanks(int id, int first, TCatalogVarData& d, bool reading);
    // Before a save: each set cut to its last entry that is not the missing
    // rank and to the size of the condition or attribute table.
    void TrimRanks();
};

// One skill learned on reaching a level (heroes and job classes alike).
class TQelLearningItem : public TCatalogItem {
public:
    explicit TQelLearningItem(int id) : TCatalogItem(id) { TQelLearningItem::Reset(); }
    int32_t Level = 1;
    int32_t SkillId = 1;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

// --- Motion settings -------------------------------------------------------

// How one hero moves when it uses the skill or weapon owning the list; the
// item's id is the hero id.
class TQelCBADataItem : public TCatalogItem {
public:
    explicit TQelCBADataItem(int id) : TCatalogItem(id) { Reset(); }
    int32_t Unused2 = 0;
    // Non-zero: the weapon's attack is shown as battle animation AnimationId.
    int32_t ShowAsAnimation = 0;
    int32_t WeaponIndex = 0;  // weapon sprite on the set's weapon list
    // Movement before acting: 3 moves up to the target.
    int32_t MoveKind = 0;
    int32_t Afterimage = 0;
    int32_t RepeatCount = 0;
    bool Ranged = false;  // a projectile flies to the target
    int32_t ProjectileIndex = 0;
    // 0, 1, 2: swings of 40, 80, 120 timer units.
    int32_t ProjectileSpeed = 0;
    int32_t AnimationId = 1;
    int32_t Pose = 3;  // battle pose while using the skill

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelCBAData : public TCatalogOf<TQelCBADataItem> {
public:
    TQelCBADataItem* CBADataById(int heroId) const;
};

// --- Battle settings -------------------------------------------------------

// One battle command. Like the records of the editor it has no reset of its
// own beyond the empty state: a new command is an empty-named attack.
class TQelBattleCMDItem : public TCatalogItem {
public:
    enum : int { ckAttack = 0, ckSkill = 1, ckSkillSubset = 2, ckDefend = 3, ckItem = 4, ckEscape = 5 };

    explicit TQelBattleCMDItem(int id) : TCatalogItem(id) {}
    int32_t CommandKind = 0;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelBattleCMD : public TCatalogOf<TQelBattleCMDItem> {
public:
    TQelBattleCMDItem* CommandAt(int index) const;
    TQelBattleCMDItem* CommandById(int id) const;
};

// Rows by member count 1..8, entries by member index.
extern const double PlaceRatios[8][8];
extern const double PlaceRatiosMonsters[8][8];
extern const double PlaceRatiosAlt[8][8];
extern const int PlaceShiftX[8][8];

class TQelBattle : public TCatalogBaseItem {
public:
    TQelBattle() { Reset(); }

    // Non-zero: heroes take the positions of HeroPlaceX / HeroPlaceY.
    int32_t AutoPlacement = 0;
    // Non-zero: losing a random encounter does not end the game (chunks 4
    // and 15 both hold it).
    int32_t DefeatContinues = 0;
    int32_t Unused6 = 0;
    int32_t BattleLayout = 0;  // 0, 1 or 2
    bool Unused9 = true;
    TQelBattleCMD BattleCommands;
    int32_t DefeatCommonEvent = 1;
    int32_t SmallWindows = 0;
    bool TranslucentWindows = false;
    bool DefeatTeleport = false;
    int32_t DefeatMap = 1;
    int32_t DefeatX = 0, DefeatY = 0;
    int32_t DefeatFacing = 0;

    // Battle placement of member i of n (rows beyond 8 members use the
    // last row). c: battle condition 0..4; f: formation (2 the alternative
    // constants); o: the caller's offset; t: terrain id (0 none; a missing
    // terrain counts as none).
    int HeroPlaceX(int c, int f, int o, int i, int n, int t) const;
    int HeroPlaceY(int c, int f, int i, int n, int t) const;
    int MonsterPlaceX(int c, int f, int o, int i, int n, int t) const;
    int MonsterPlaceY(int c, int f, int i, int n, int t) const;
    int MonsterFacing(int c, int i) const;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

// --- Job classes -----------------------------------------------------------

class TQelJobLearningItem : public TQelLearningItem {
public:
    using TQelLearningItem::TQelLearningItem;
};

class TQelJobLearning : public TCatalogOf<TQelJobLearningItem> {
public:
    // nullptr past the end.
    TQelJobLearningItem* LearningAt(int index) const { return ItemAt(index); }
};

class TQelJobItem : public TCatalogItem, public TQelRankSets {
public:
    explicit TQelJobItem(int id) : TCatalogItem(id) { Reset(); }
    std::string Unused2;
    bool TwoWeapons = false;
    bool EquipmentLocked = false;
    bool AutoBattle = false;
    bool StrongDefense = false;  // defending quarters damage
    TQelCurves Curves;
    int32_t ExpBase = 300;
    int32_t ExpIncrease = 300;
    int32_t ExpCorrection = 0;
    int32_t BattlerAnimation = 1;
    TQelJobLearning Learning;
    TQelCommandSlots CommandSlots;

    int CurveValue(int kind, int level) const { return Curves.ValueAt(kind, level); }
    int BattleCommandAt(int slot) const { return CommandSlots.BattleCommandAt(slot); }

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

protected:
    // The rank sets are cut (TrimRanks); the condition and attribute tables
    // must be loaded.
    void BeforeSave() override { TrimRanks(); }
};

class TQelJob : public TCatalogOf<TQelJobItem> {
public:
    TQelJobItem* JobById(int id) const;
};
