/*
 * Fills, describes and looks up hero records and packs their starting equipment. Item ids lie in
 * InitialEquipment as pairs of bytes, which the two slot accessors join and split;
 * DropOffHandForTwoHanded works through them and asks QelItem about the items. Reset supplies the
 * values a hero has before DescribeField binds its fields, and the defaults in both must agree.
 */
#include "database/QD_Player.h"

#include <algorithm>

#include "database/QD_Database.h"
#include "database/QD_Item.h"

int TQelPlayerItem::InitialEquipmentAt(int slot) const
{
    if (slot < 0 || slot > 4) return 0;
    size_t k = static_cast<size_t>(slot) * 2;
    // Slot 2 reads bytes 4 and 5: 0x2C and 0x01 give 0x012C, item 300. The bytes are unsigned, so
    // the result lies between 0 and 65535.
    return InitialEquipment[k] | (InitialEquipment[k + 1] << 8);
}

void TQelPlayerItem::SetInitialEquipmentAt(int slot, int itemId)
{
    if (slot < 0 || slot > 4) return;
    size_t k = static_cast<size_t>(slot) * 2;
    // Only the low 16 bits are kept: 300 is stored as 0x2C, 0x01, while 70000 would read back as
    // 4464.
    InitialEquipment[k] = static_cast<uint8_t>(itemId & 0xFF);
    InitialEquipment[k + 1] = static_cast<uint8_t>((itemId >> 8) & 0xFF);
}

void TQelPlayerItem::DropOffHandForTwoHanded()
{
    auto twoHanded = [](int itemId) {
        // QelItem is tested before use, so while it is null no item counts as two-handed and both
        // slots stay as they are.
        const TQelItemItem* item = QelItem && itemId > 0 ? QelItem->FindById(itemId) : nullptr;
        return item && item->IsTwoHanded();
    };
    const int weapon = InitialEquipmentAt(0), second = InitialEquipmentAt(1);
    // Slot 1 is emptied even when the two-handed item is the one lying in it: with item 5 in slot
    // 0 and two-handed item 9 in slot 1, item 5 remains.
    if (weapon != 0 && second != 0 && (twoHanded(weapon) || twoHanded(second))) SetInitialEquipmentAt(1, 0);
}

void TQelPlayerItem::Reset()
{
    Name.clear();
    Title.clear();
    CharSetName.clear();
    CharSetIndex = 0;
    CharSetTransparent = false;
    InitialLevel = 1;
    MaxLevel = 99;
    CriticalHits = true;
    CriticalChance = 30;
    FaceName.clear();
    FaceIndex = 0;
    TwoWeapons = EquipmentLocked = AutoBattle = StrongDefense = false;
    Curves.ResetValues();
    ExpBase = 300;
    ExpIncrease = 300;
    ExpCorrection = 0;
    InitialEquipment.fill(0);
    UnarmedAnimation = 1;
    InitialClass = 0;
    Unused58 = 0;
    BattleX = 220;
    BattleY = 120;
    BattlerAnimation = 1;
    Learning.Clear();
    Unused64 = 0;
    Unused66 = false;
    Unused67.clear();
    ClearRanks();
    CommandSlots.ResetSlots(TQelCommandSlots::kSlots);
}

void TQelPlayerItem::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    // Ids that DescribeRanks takes end here and never reach the switch.
    if (DescribeRanks(id, 71, d, reading)) return;
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetString(Title, true); break;
    case 3: d.SetString(CharSetName, true); break;
    case 4: d.SetInteger(CharSetIndex, 0); break;
    case 5: d.SetBoolean(CharSetTransparent, false); break;
    case 7: d.SetInteger(InitialLevel, 1); break;
    case 8: d.SetInteger(MaxLevel, 99); break;
    case 9: d.SetBoolean(CriticalHits, true); break;
    case 10: d.SetInteger(CriticalChance, 30); break;
    case 15: d.SetString(FaceName, true); break;
    case 16: d.SetInteger(FaceIndex, 0); break;
    case 21: d.SetBoolean(TwoWeapons, false); break;
    case 22: d.SetBoolean(EquipmentLocked, false); break;
    case 23: d.SetBoolean(AutoBattle, false); break;
    case 24: d.SetBoolean(StrongDefense, false); break;
    case 31: d.SetBlock(Curves); break;
    case 41: d.SetInteger(ExpBase, 300); break;
    case 42: d.SetInteger(ExpIncrease, 300); break;
    case 43: d.SetInteger(ExpCorrection, 0); break;
    // The ten bytes pass as they lie, already in little-endian order, so nothing is converted.
    case 51: d.SetBlock(InitialEquipment); break;
    case 56: d.SetInteger(UnarmedAnimation, 1); break;
    case 57: d.SetInteger(InitialClass, 0); break;
    case 58: d.SetInteger(Unused58, 0); break;
    case 59: d.SetInteger(BattleX, 220); break;
    case 60: d.SetInteger(BattleY, 120); break;
    case 62: d.SetInteger(BattlerAnimation, 1); break;
    case 63: d.SetList(Learning); break;
    case 64: d.SetInteger(Unused64, 0); break;
    case 66: d.SetBoolean(Unused66, false); break;
    case 67: d.SetString(Unused67, true); break;
    case 80: d.SetBlock(CommandSlots); break;
    }
}

TQelPlayerItem* TQelPlayer::HeroById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced a hero that does not exist.");
}
