#pragma once
// Tileset records (QelChipSet, database entry 20): the image of the
// "ChipSet" folder, a terrain id and a passability byte for each of the 162
// lower-layer chips, a passability byte for each of the 144 upper-layer
// chips, and the water animation settings. The drawing of tiles lives in
// the graphics layer (GR_ChipSet).
//
// Passability byte: bits 0..3 (1, 2, 4, 8) the four directions of passage,
// bit 4 (16) a chip drawn above the characters, bit 5 (32) a further
// passage flag of lower chips.
#include <array>
#include <cstdint>
#include <string>

#include "database/Catalog.h"

class TQelChipSetItem : public TCatalogItem {
public:
    static constexpr int kLowerChips = 162;
    static constexpr int kUpperChips = 144;

    explicit TQelChipSetItem(int id) : TCatalogItem(id) { Reset(); }
    std::string SheetName;
    // 162 unsigned 16-bit little-endian terrain ids, one per lower chip.
    std::array<uint8_t, kLowerChips * 2> TerrainIds{};
    std::array<uint8_t, kLowerChips> LowerPassability{};
    std::array<uint8_t, kUpperChips> UpperPassability{};
    // 0: water frames 0, 1, 2, 1 in a loop; other values 0, 1, 2.
    int32_t WaterAnimationOrder = 0;
    // 0: one water step every 24 frames; other values every 12.
    int32_t WaterAnimationSpeed = 0;

    // The chip index of a tile id for the tables: water 0..2, animated
    // tiles 3..5, autotiles 6..17, lower chips 18..161 (id - 4982), and for
    // ids of 10000 and above an upper chip 0..143 (clamped). -1 for a
    // negative id.
    static int ChipIndexOf(int tileId);
    // The table entries of a tile id; 0 when its chip index is outside
    // 0..161 (0..143 for the upper table).
    int TerrainOf(int tileId) const;
    int LowerPassabilityOf(int tileId) const;
    int UpperPassabilityOf(int tileId) const;

    int TerrainIdAt(int chipIndex) const;
    void SetTerrainIdAt(int chipIndex, int terrainId);

    // Terrain 1 and passability 15 everywhere, 31 for upper chip 0.
    void Reset() override;
    // Chunks 3, 4 and 5 are written only when they differ from the reset.
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

    bool TerrainIdsAreReset() const;
    bool LowerPassabilityIsReset() const;
    bool UpperPassabilityIsReset() const;
};

class TQelChipSet : public TCatalogOf<TQelChipSetItem> {
public:
    TQelChipSetItem* ChipSetById(int id) const;
};
