// Tileset records: the tables written only when they differ from the reset,
// the chip index of a tile id and the table lookups at their edges.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "database/QD_ChipSet.h"
#include "database/QD_Database.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

namespace {
// Lists which chunks a save produced without looking at their contents, so the tests below can
// check that a table was written without spelling out its bytes.
std::vector<int> ChunkIds(const std::vector<uint8_t>& bytes)
{
    // Every chunk of a record whose payload lengths fit one byte.
    std::vector<int> ids;
    TReadStream r(bytes);
    for (;;) {
        int id = ReadVarInt(r);
        if (id == 0) break;
        ids.push_back(id);
        // The length has to be read before skipping, as it stands between the id and the payload.
        // Without the skip, payload bytes would be taken for chunk ids.
        r.Skip(ReadVarUInt(r));
    }
    return ids;
}
}  // namespace

TEST(ChipSet, FullRoundTripAndDamage)
{
    auto make = [] { return std::make_unique<TQelChipSetItem>(1); };
    // The callback gets the base type, hence the cast. It names the members to be compared, so a
    // new member of the record has to be added here to be covered.
    ExpectFullRoundTrip(make, [](TCatalogBaseItem& r) {
        auto& c = static_cast<TQelChipSetItem&>(r);
        return TFieldList{F(c.Name),          F(c.SheetName),           F(c.TerrainIds), F(c.LowerPassability),
                          F(c.UpperPassability), F(c.WaterAnimationOrder), F(c.WaterAnimationSpeed)};
    });
    ExpectFilledRecordDamageRaises(make);
}

TEST(ChipSet, TablesWrittenOnlyWhenChanged)
{
    TQelChipSetItem chips(1);
    // With every table at its reset value, just the closing 00 remains.
    EXPECT_EQ(chips.SaveToBytes(), Hex("00"));
    EXPECT_EQ(chips.TerrainIdAt(0), 1);
    EXPECT_EQ(chips.TerrainIdAt(161), 1);
    EXPECT_EQ(chips.LowerPassability[100], 15);
    EXPECT_EQ(chips.UpperPassability[0], 31);
    EXPECT_EQ(chips.UpperPassability[1], 15);

    chips.LowerPassability[40] = 0;
    EXPECT_EQ(ChunkIds(chips.SaveToBytes()), (std::vector<int>{4}));
    // Put the entry back first, so that the next save shows the effect of the terrain change
    // alone. The same is done before each later step.
    chips.LowerPassability[40] = 15;
    chips.SetTerrainIdAt(3, 2);
    EXPECT_EQ(ChunkIds(chips.SaveToBytes()), (std::vector<int>{3}));
    chips.SetTerrainIdAt(3, 1);
    chips.UpperPassability[143] = 0;
    EXPECT_EQ(ChunkIds(chips.SaveToBytes()), (std::vector<int>{5}));
    // Upper chip 0 changed alone is written too, so it survives a reload.
    chips.UpperPassability[143] = 15;
    chips.UpperPassability[0] = 15;
    TQelChipSetItem back(1);
    back.LoadFromBytes(chips.SaveToBytes());
    EXPECT_EQ(back.UpperPassability[0], 15);

    // Without chunk 5 upper chip 0 is 31, the others 15; a table chunk of a
    // wrong length is skipped.
    TQelChipSetItem loaded(2);
    // Chunk 4 is one byte short of the 162 entries and is ignored, leaving 15 in place. Chunk 5
    // has the right 144 bytes and replaces the whole table, including the special 31 at entry 0.
    // Chunk 12 shows that reading carries on correctly after the skipped table.
    loaded.LoadFromBytes(Record({{4, std::vector<uint8_t>(161, 3)}, {5, std::vector<uint8_t>(144, 7)}, {12, Int(1)}}));
    EXPECT_EQ(loaded.LowerPassability[0], 15);
    EXPECT_EQ(loaded.UpperPassability[0], 7);
    EXPECT_EQ(loaded.UpperPassability[143], 7);
    EXPECT_EQ(loaded.WaterAnimationSpeed, 1);
    TQelChipSetItem none(3);
    none.LoadFromBytes(Record({{1, {'a'}}}));
    EXPECT_EQ(none.UpperPassability[0], 31);
    EXPECT_EQ(none.UpperPassability[1], 15);
    EXPECT_EQ(none.Name, "a");
}

TEST(ChipSet, ChipIndexAndLookups)
{
    struct Case {
        int tile, index;
    } cases[] = {{0, 0},        {999, 0},      {1000, 1},      {2999, 2},     {3000, 3},    {3050, 4},
                 {3100, 5},     {3149, 5},     {4000, 6},      {4049, 6},     {4550, 17},   {4599, 17},
                 {5000, 18},    {5143, 161},   {5144, 162},    {9999, 5017},  {10000, 0},   {10143, 143},
                 {10144, 143},  {19999, 143},  {-1, -1}};
    // The table covers both edges of each range. Tiles from 3000 and from 4000 advance one index
    // per 50 ids: 4550 gives 6 + 550 / 50 = 17. From 5000 every tile has its own index, so 5143
    // gives 18 + 143 = 161. From 10000 the index restarts at 0 and stops at 143. A negative tile
    // gives -1.
    for (const auto& c : cases) EXPECT_EQ(TQelChipSetItem::ChipIndexOf(c.tile), c.index) << c.tile;

    TQelChipSetItem chips(1);
    chips.SetTerrainIdAt(18, 700);
    chips.SetTerrainIdAt(161, 3);
    chips.LowerPassability[161] = 9;
    chips.UpperPassability[143] = 16;
    chips.UpperPassability[5] = 4;
    EXPECT_EQ(chips.TerrainOf(5000), 700);
    EXPECT_EQ(chips.TerrainOf(5143), 3);
    // Tile 5144 has index 162, one past the last terrain entry. Indexes outside a table, including
    // -1, read as 0 and not as the reset value.
    EXPECT_EQ(chips.TerrainOf(5144), 0);
    EXPECT_EQ(chips.TerrainOf(-5), 0);
    EXPECT_EQ(chips.LowerPassabilityOf(5143), 9);
    EXPECT_EQ(chips.LowerPassabilityOf(9999), 0);
    EXPECT_EQ(chips.UpperPassabilityOf(10005), 4);
    // Tile 15000 is held at index 143, so it reads the last upper entry instead of falling outside
    // the table.
    EXPECT_EQ(chips.UpperPassabilityOf(15000), 16);
    // The upper table is indexed by the same chip index.
    EXPECT_EQ(chips.UpperPassabilityOf(5000), 15);
    // 5125 gives 18 + 125 = 143, the last upper entry; 5126 gives 144 and falls outside. The lower
    // table would still have an entry there, as it is longer.
    EXPECT_EQ(chips.UpperPassabilityOf(5125), 16);
    EXPECT_EQ(chips.UpperPassabilityOf(5126), 0);

    auto root = MakeRoot();
    EXPECT_EQ(QelChipSet->ChipSetById(1)->Id, 1);
    // Unlike FindById, this lookup raises an error for an unknown id, so callers have no null to
    // check for.
    ExpectRaisesMessage([&] { QelChipSet->ChipSetById(2); }, "Event script referenced a tileset that does not exist.");
}

TEST(ChipSet, IntegerChunkNumbers)
{
    using C = TQelChipSetItem;
    // Member pointers tie each number to its field, so swapping 11 and 12 in the record would be
    // caught.
    ExpectIntegerChunks<C>([] { return std::make_unique<C>(1); },
                           {{11, &C::WaterAnimationOrder}, {12, &C::WaterAnimationSpeed}});
}
