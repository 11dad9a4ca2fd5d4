// Chunk numbering of the map record (the events it holds are map events,
// ChunkIdsEventTest).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/QD_Map.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

// Pins the chunk ids of the map record: size and looping, panorama, generator and editor values,
// the two tile layers and the event list. Single fields are read through member pointers, while
// tiles and array elements go through lambdas. The map is not a list item, so ExpectChunkTable
// gets no item number.
TEST(ChunkIds, Map)
{
    using M = TQelMap;
    // The two tables have the same length, so they need different contents for an exchange of
    // chunks 60 and 61 to show.
    const std::vector<uint8_t> table60 = Pattern(36, 1), table61 = Pattern(36, 50);
    // Tile (19, 14) is the last of the 300 in a layer: 14 * 20 + 19 = 299. The layer rows count on
    // a map still 20 x 15, not the 30 x 25 of chunks 2 and 3. Likewise GeneratorTile(17) is the
    // last of 18 words.
    std::vector<TChunkRow<M>> rows = {
        {1, Int(1234), &M::ChipSetId, 1234},
        {2, Int(30), &M::Width, 30},
        {3, Int(25), &M::Height, 25},
        {11, {200}, &M::LoopMode, 200},
        {31, {1}, &M::PanoramaEnabled, 1},
        {32, Text("Sky"), &M::PanoramaName, "Sky"},
        {33, {1}, &M::PanoramaHScroll, 1},
        {34, {1}, &M::PanoramaVScroll, 1},
        {35, {1}, &M::PanoramaHAutoScroll, 1},
        {36, Int(1234), &M::PanoramaHSpeed, 1234},
        {37, {1}, &M::PanoramaVAutoScroll, 1},
        {38, Int(1234), &M::PanoramaVSpeed, 1234},
        {40, {1}, &M::GeneratorEnabled, 1},
        {41, Int(2), &M::GeneratorMode, 2},
        {42, {1}, &M::EditorFlag42, 1},
        {48, Int(1), &M::GeneratorPassageWidth, 1},
        {49, Int(6), &M::GeneratorRoomWidth, 6},
        {50, Int(3), &M::GeneratorRoomHeight, 3},
        {51, {0}, &M::GeneratorSolidBorder, 0},
        {52, {0}, &M::GeneratorTallWalls, 0},
        {53, {0}, &M::GeneratorFloorVariant1, 0},
        {54, {0}, &M::GeneratorFloorVariant2, 0},
        {55, {0}, &M::GeneratorObject2, 0},
        {56, {0}, &M::GeneratorObject3, 0},
        {60, table60, &M::EditorTable60, table60},
        {61, table61, &M::EditorTable61, table61},
        {62, Words(18, 4321), [](M& r) { return F(r.GeneratorTile(17)); }, 4321},
        // A layer chunk of the reset size, 20 x 15 tiles.
        {71, Words(20 * 15, 5002), [](M& r) { return F(r.LowerLayer.GetTile(19, 14)); }, 5002},
        {72, Words(20 * 15, 10005), [](M& r) { return F(r.UpperLayer.GetTile(19, 14)); }, 10005},
        {81, List(3), [](M& r) { return F(r.MapEvents.Count()); }, 3},
        {91, Int(1234), &M::MapSaveCount, 1234},
    };
    // 43..47: editor values.
    for (int k = 0; k < 5; ++k)
        rows.push_back({43 + k, Int(1234), [k](M& r) { return F(r.EditorValues43[size_t(k)]); }, 1234});
    // Chunk 43 + k belongs to EditorValues43[k], so k = 4 gives chunk 47 and the last of the five
    // elements.
    ExpectChunkTable<M>(rows);
}
