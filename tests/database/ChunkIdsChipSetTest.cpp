// Chunk numbering of tilesets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/QD_ChipSet.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

// Checks that a tileset's chunks 1 to 5, 11 and 12 land in their own fields.
TEST(ChunkIds, ChipSet)
{
    using C = TQelChipSetItem;
    // Terrain ids are words, passabilities single bytes. The lower and upper arrays differ in
    // length, 162 against 144, so swapping chunks 4 and 5 would show.
    const std::vector<uint8_t> terrain = Words(162, 7), lower = Pattern(162, 1), upper = Pattern(144, 100);
    ExpectChunkTable<C>(1, {
        {1, Text("Town"), &C::Name, "Town"},
        {2, Text("TownTiles"), &C::SheetName, "TownTiles"},
        {3, terrain, &C::TerrainIds, terrain},
        {4, lower, &C::LowerPassability, lower},
        {5, upper, &C::UpperPassability, upper},
        {11, Int(1), &C::WaterAnimationOrder, 1},
        {12, Int(1), &C::WaterAnimationSpeed, 1},
    });
}
