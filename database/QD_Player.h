#pragma once
// Hero records (QelPlayer, database entry 11): names and graphics, levels,
// critical hits, parameter and experience curves, initial equipment and
// class, skills learned by level, resistances, battle position and
// commands, battler animation set. A hero with a job class takes the
// class's curves, learning, ranks, flags and commands instead (QD_BattleSet).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/QD_BattleSet.h"

class TQelPlayerLearningItem : public TQelLearningItem {
public:
    using TQelLearningItem::TQelLearningItem;
};

class TQelPlayerLearning : public TCatalogOf<TQelPlayerLearningItem> {
public:
    // nullptr past the end.
    TQelPlayerLearningItem* LearningAt(int index) const { return ItemAt(index); }
};

class TQelPlayerItem : public TCatalogItem, public TQelRankSets {
public:
    explicit TQelPlayerItem(int id) : TCatalogItem(id) { Reset(); }
    std::string Title;
    std::string CharSetName;  // folder "CharSet"
    int32_t CharSetIndex = 0;
    bool CharSetTransparent = false;
    int32_t InitialLevel = 1;
    int32_t MaxLevel = 99;
    bool CriticalHits = true;
    int32_t CriticalChance = 30;  // one in this many
    std::string FaceName;          // folder "FaceSet"
    int32_t FaceIndex = 0;
    // Used while the hero has no class.
    bool TwoWeapons = false, EquipmentLocked = false, AutoBattle = false, StrongDefense = false;
    TQelCurves Curves;
    int32_t ExpBase = 300, ExpIncrease = 300, ExpCorrection = 0;
    // Five 16-bit little-endian item ids: weapon, shield, armour, helmet,
    // accessory.
    std::array<uint8_t, 10> InitialEquipment{};
    int32_t UnarmedAnimation = 1;
    int32_t InitialClass = 0;  // 0 none
    int32_t Unused58 = 0;
    int32_t BattleX = 220, BattleY = 120;  // when AutoPlacement is off
    int32_t BattlerAnimation = 1;
    TQelPlayerLearning Learning;
    int32_t Unused64 = 0;
    bool Unused66 = false;
    std::string Unused67;
    TQelCommandSlots CommandSlots;

    int CurveValue(int kind, int level) const { return Curves.ValueAt(kind, level); }
    // The item id of slot 0..4; 0 for any other slot.
    int InitialEquipmentAt(int slot) const;
    // Stores it for slots 0..4, ignores other slots.
    void SetInitialEquipmentAt(int slot, int itemId);
    // When both initial hand slots hold an item and either is a two-handed
    // weapon (looked up in QelItem; missing items are not), slot 1 is
    // emptied in memory. The run-time hero does this when it is reset.
    void DropOffHandForTwoHanded();
    int BattleCommandAt(int slot) const { return CommandSlots.BattleCommandAt(slot); }

    // Every command slot -1 (no battle commands).
    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

protected:
    // The rank sets are cut (TrimRanks).
    void BeforeSave() override { TrimRanks(); }
};

class TQelPlayer : public TCatalogOf<TQelPlayerItem> {
public:
    TQelPlayerItem* HeroById(int id) const;
};
