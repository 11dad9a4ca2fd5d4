/*
 * Turns tile ids into chip indexes, answers terrain and passability questions about them, and
 * moves the tileset record to and from its chunks. A lookup by tile id goes through ChipIndexOf
 * and then reads the table of the asked kind. Reset, the three IsReset checks and the chunk
 * description depend on each other: a table left out on writing has to be readable as its reset
 * values, so a changed reset value must change in both places.
 */
#include "database/QD_ChipSet.h"

#include <algorithm>

// The index does not tell the layer: lower tile 5000 and upper tile 10018 both give 18, so the
// caller has to pick the table. Ids 5144 to 9999 give 162 or more, which the lookups answer with
// 0.
int TQelChipSetItem::ChipIndexOf(int tileId)
{
    if (tileId < 0) return -1;
    if (tileId < 3000) return tileId / 1000;
    if (tileId < 4000) return (tileId - 3000) / 50 + 3;
    if (tileId < 5000) return (tileId - 4000) / 50 + 6;
    if (tileId < 10000) return tileId - 4982;
    return std::clamp(tileId - 10000, 0, kUpperChips - 1);
}

int TQelChipSetItem::TerrainIdAt(int chipIndex) const
{
    if (chipIndex < 0 || chipIndex >= kLowerChips) return 0;
    size_t k = static_cast<size_t>(chipIndex) * 2;
    return TerrainIds[k] | (TerrainIds[k + 1] << 8);
}

// Only the low 16 bits are kept, low byte first: 300 is stored as 44, 1 and 65537 comes back as 1.
void TQelChipSetItem::SetTerrainIdAt(int chipIndex, int terrainId)
{
    if (chipIndex < 0 || chipIndex >= kLowerChips) return;
    size_t k = static_cast<size_t>(chipIndex) * 2;
    TerrainIds[k] = static_cast<uint8_t>(terrainId & 0xFF);
    TerrainIds[k + 1] = static_cast<uint8_t>((terrainId >> 8) & 0xFF);
}

int TQelChipSetItem::TerrainOf(int tileId) const
{
    return TerrainIdAt(ChipIndexOf(tileId));
}

int TQelChipSetItem::LowerPassabilityOf(int tileId) const
{
    int i = ChipIndexOf(tileId);
    return i >= 0 && i < kLowerChips ? LowerPassability[static_cast<size_t>(i)] : 0;
}

int TQelChipSetItem::UpperPassabilityOf(int tileId) const
{
    int i = ChipIndexOf(tileId);
    return i >= 0 && i < kUpperChips ? UpperPassability[static_cast<size_t>(i)] : 0;
}

bool TQelChipSetItem::TerrainIdsAreReset() const
{
    for (int i = 0; i < kLowerChips; ++i)
        if (TerrainIdAt(i) != 1) return false;
    return true;
}

bool TQelChipSetItem::LowerPassabilityIsReset() const
{
    return std::all_of(LowerPassability.begin(), LowerPassability.end(), [](uint8_t b) { return b == 15; });
}

bool TQelChipSetItem::UpperPassabilityIsReset() const
{
    // Chip 0 is compared too (with its reset 31), so a changed chip 0 is
    // not lost on saving.
    return UpperPassability[0] == 31 &&
           std::all_of(UpperPassability.begin() + 1, UpperPassability.end(), [](uint8_t b) { return b == 15; });
}

void TQelChipSetItem::Reset()
{
    Name.clear();
    SheetName.clear();
    // Set entry by entry because the ids are 16 bits wide; filling the bytes with 1 would make
    // each id 257.
    for (int i = 0; i < kLowerChips; ++i) SetTerrainIdAt(i, 1);
    LowerPassability.fill(15);
    UpperPassability.fill(15);
    UpperPassability[0] = 31;
    WaterAnimationOrder = 0;
    WaterAnimationSpeed = 0;
}

void TQelChipSetItem::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetString(SheetName, true); break;
    // Reading must offer the block even though a fresh item is at its reset; only writing may drop
    // it.
    case 3:
        if (reading || !TerrainIdsAreReset()) d.SetBlock(TerrainIds);
        break;
    case 4:
        if (reading || !LowerPassabilityIsReset()) d.SetBlock(LowerPassability);
        break;
    case 5:
        if (reading || !UpperPassabilityIsReset()) d.SetBlock(UpperPassability);
        break;
    case 11: d.SetInteger(WaterAnimationOrder, 0); break;
    case 12: d.SetInteger(WaterAnimationSpeed, 0); break;
    }
}

TQelChipSetItem* TQelChipSet::ChipSetById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced a tileset that does not exist.");
}
