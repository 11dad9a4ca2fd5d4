/*
 * Exercises maps through their file form and in memory: reading and writing chunks, tile access,
 * resizing, graphics binding and dungeon generation. Small helpers build map files chunk by chunk,
 * so a test can omit, shorten or repeat a chunk, while a filled sample map goes through the real
 * writer. Fake drawing objects record what loading asks of them and in what order. Damaged input
 * must end in an exception or a map whose layers match its size. The last tests measure peak
 * memory and time while reading crafted files. Tests that redirect the global game folder or
 * tileset table put it back afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>

#include "database/QD_ChipSet.h"
#include "database/QD_Database.h"
#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "database/QD_Resource.h"
#include "tests/database/LoadCost.h"
#include "tests/support/TempFolder.h"

namespace {

std::vector<uint8_t> mapFile(TQelMap& map)
{
    TWriteStream w;
    map.WriteMapFile(w);
    return w.Data();
}

// Reads into an existing map, not a new one, so a test can call it twice on one map and see which
// values a second load replaces and which it keeps.
void readMap(TQelMap& map, const std::vector<uint8_t>& bytes)
{
    TReadStream s(bytes);
    map.ReadMapFile(s);
}

// The header, the given chunks, the closing 00.
std::vector<uint8_t> mapBytes(const std::function<void(TWriteStream&)>& chunks)
{
    TWriteStream w;
    WriteString(w, MapTreeHeader);
    chunks(w);
    w.WriteByte(0);
    return w.Data();
}

void intChunk(TWriteStream& w, int id, int32_t v)
{
    WriteVarInt(w, id);
    WriteVarInt(w, v, true);
}

// Writes the id, the payload size in bytes and then the payload. The size always matches the
// payload here; tests that need a false length write the chunk by hand.
void blockChunk(TWriteStream& w, int id, const std::vector<uint8_t>& payload)
{
    WriteVarInt(w, id);
    WriteVarInt(w, static_cast<int32_t>(payload.size()));
    w.WriteBytes(payload.data(), payload.size());
}

// Packs tiles as the layer and generator chunks store them, low byte first: 5001 becomes 137, 19,
// since 19 x 256 + 137 = 5001.
std::vector<uint8_t> tilesLE(std::initializer_list<uint16_t> t)
{
    std::vector<uint8_t> out;
    for (uint16_t v : t) out.push_back(v & 0xFF), out.push_back(v >> 8);
    return out;
}

// Fills a map with values that mostly stand apart from the reset ones, such as width 6 instead of
// 20 and tileset 3 instead of 1, so a chunk lost on the way shows up in the comparison.
void fillSample(TQelMap& map)
{
    map.ChipSetId = 3;
    map.Width = 6;
    map.Height = 4;
    map.LoopMode = 3;
    map.PanoramaEnabled = true;
    map.PanoramaName = "Sky";
    map.PanoramaHAutoScroll = true;
    map.PanoramaHSpeed = -2;
    map.GeneratorEnabled = true;
    map.GeneratorMode = 2;
    map.GeneratorPassageWidth = 1;
    map.GeneratorRoomHeight = 3;
    map.GeneratorTallWalls = false;
    // The steps of 50 make each slot distinct; the last, slot 17, holds 4000 + 850 = 4850, which
    // the round trip checks.
    for (int i = 0; i < 18; ++i) map.GeneratorTiles[i] = static_cast<uint16_t>(4000 + 50 * i);
    map.EditorTable60.fill(7);
    map.LowerLayer.Resize(6, 4);
    // The layers do not follow Width and Height by themselves. They must be resized before the
    // loop, which then writes exactly their 6 x 4 = 24 cells.
    map.UpperLayer.Resize(6, 4);
    for (int i = 0; i < 24; ++i) {
        map.LowerLayer.Tiles[i] = static_cast<uint16_t>(5000 + i);
        map.UpperLayer.Tiles[i] = static_cast<uint16_t>(i % 2 ? 10000 : 10001 + i);
    }
    TQelEventItem* e = map.MapEvents.GetOrCreate(1);
    e->Name = "Chest";
    e->X = 2;
    e->Y = 3;
    e->Pages.GetOrCreate(1)->GraphicName = "Object1";
    e->Pages.GetOrCreate(2)->GraphicName = "Hero";
    // Ids 1 and 4 leave a gap, so the file has to carry the ids themselves and not just the order
    // of the events.
    map.MapEvents.GetOrCreate(4)->X = 5;
    map.MapSaveCount = 17;
}

TEST(Map, FileRoundTripsThroughTheWriter)
{
    testsupport::TempFolder t;
    TQelMap map;
    fillSample(map);
    // LoadMap finds a map by number inside GameFolder, so the global points to the temporary
    // folder until the load is done. It is cleared right after, before the folder disappears.
    GameFolder = t.path();
    map.SaveToFile(t / TQelMap::MapFileName(7));
    // Numbers are padded to four digits, and longer ones are kept whole.
    EXPECT_EQ(TQelMap::MapFileName(7), "Map0007.qmu");
    EXPECT_EQ(TQelMap::MapFileName(12345), "Map12345.qmu");

    TQelMap back;
    back.LoadMap(7);
    GameFolder.clear();
    EXPECT_EQ(back.Id, 7);
    EXPECT_EQ(back.ChipSetId, 3);
    EXPECT_EQ(back.Width, 6);
    EXPECT_EQ(back.PanoramaName, "Sky");
    EXPECT_EQ(back.PanoramaHSpeed, -2);
    EXPECT_TRUE(back.PanoramaHAutoScroll);
    EXPECT_EQ(back.GeneratorMode, 2);
    EXPECT_FALSE(back.GeneratorTallWalls);
    EXPECT_EQ(back.GeneratorTile(17), 4850);
    // There are 18 slots, so index 18 is the first one outside and answers 0 instead of reading
    // past the table.
    EXPECT_EQ(back.GeneratorTile(18), 0);
    EXPECT_EQ(back.EditorTable60[35], 7);
    EXPECT_EQ(back.LowerLayer.Tiles, map.LowerLayer.Tiles);
    EXPECT_EQ(back.UpperLayer.Tiles, map.UpperLayer.Tiles);
    ASSERT_EQ(back.MapEvents.Count(), 2);
    EXPECT_EQ(back.MapEvents.EventById(1)->Pages.PageById(2)->GraphicName, "Hero");
    EXPECT_EQ(back.MapEvents.EventById(4)->X, 5);
    EXPECT_EQ(back.MapSaveCount, 17);
    // The loop mode reaches the layers.
    EXPECT_TRUE(back.LowerLayer.WrapX && back.LowerLayer.WrapY && back.UpperLayer.WrapX);
    // LoadMap gave this map the id 7, which the sample never received. With the id cleared, both
    // maps are written again and must give the same bytes, which also covers fields not compared
    // above.
    back.Id = 0;
    EXPECT_EQ(mapFile(back), mapFile(map));
}

TEST(Map, MissingChunksTakeTheResetValues)
{
    TQelMap map;
    readMap(map, mapBytes([](TWriteStream&) {}));
    EXPECT_EQ(map.Width, 20);
    EXPECT_EQ(map.Height, 15);
    EXPECT_EQ(map.ChipSetId, 1);
    EXPECT_EQ(map.GeneratorRoomWidth, 4);
    EXPECT_EQ(map.GeneratorRoomHeight, 2);  // not the saved default 1
    EXPECT_TRUE(map.GeneratorSolidBorder && map.GeneratorObject3);
    EXPECT_EQ(map.LowerLayer.Width, 20);
    // The default size of 20 x 15 gives 300 cells. The two layers have different empty tiles: 0
    // below and 10000 above.
    EXPECT_EQ(map.LowerLayer.Tiles, std::vector<uint16_t>(300, 0));
    EXPECT_EQ(map.UpperLayer.Tiles, std::vector<uint16_t>(300, 10000));
    EXPECT_EQ(map.MapEvents.Count(), 0);
    // Room height 1 is the value left out of the file.
    map.GeneratorRoomHeight = 1;
    TQelMap back;
    // A height of 1 therefore does not survive a save and load: the writer omits it and the reader
    // fills in its own reset value, 2.
    readMap(back, mapFile(map));
    EXPECT_EQ(back.GeneratorRoomHeight, 2);
}

TEST(Map, LayerChunksTakeTheMapSizeAndNeedTheExactLength)
{
    TQelMap map;
    readMap(map, mapBytes([](TWriteStream& w) {
        // The size chunks come before the layers, because a layer's expected length is width x
        // height x 2 bytes, here 12. The lower layer brings 10 and is ignored as a whole, leaving
        // its zeros.
        intChunk(w, 2, 3);
        intChunk(w, 3, 2);
        blockChunk(w, 71, tilesLE({5001, 5002, 5003, 5004, 5005}));  // one tile short
        blockChunk(w, 72, tilesLE({10001, 10002, 10003, 10004, 10005, 10006}));
    }));
    EXPECT_EQ(map.LowerLayer.Width, 3);
    EXPECT_EQ(map.LowerLayer.Height, 2);
    EXPECT_EQ(map.LowerLayer.Tiles, std::vector<uint16_t>(6, 0));
    // Tiles run row by row: (2, 1) is index 1 x 3 + 2 = 5, the last tile of the chunk.
    EXPECT_EQ(map.UpperLayer.GetTile(2, 1), 10006);
    EXPECT_EQ(map.UpperLayer.GetTile(0, 0), 10001);

    // A map without layer chunks still has layers of its size.
    readMap(map, mapBytes([](TWriteStream& w) {
        intChunk(w, 2, 40);
        intChunk(w, 3, 30);
    }));
    EXPECT_EQ(map.LowerLayer.Tiles.size(), 1200u);
    // The same map object held a 3 x 2 layer before, so the far corner shows that the new size was
    // applied and filled.
    EXPECT_EQ(map.UpperLayer.GetTile(39, 29), 10000);
}

TEST(Map, SizesOutsideTheLimitsAreTheReadError)
{
    // Each side must lie between 1 and 9999, and the area is limited too: 2048 x 2048 passes while
    // 9999 x 9999 fails. The sides need their own check before the product is used: -65536 x
    // -65536 is 2^32, which becomes 0 when cut to 32 bits.
    struct Case {
        int32_t w, h;
        bool ok;
    } cases[] = {{1, 1, true},      {9999, 1, true},   {2048, 2048, true}, {0, 15, false},   {20, 0, false},
                 {-1, 15, false},   {10000, 1, false}, {1, 10000, false},  {9999, 9999, false}, {-65536, -65536, false}};
    for (const Case& c : cases) {
        // The size has to be judged whether or not a layer chunk follows it. The two tiles never
        // fit an accepted size, so the layer still ends up filled to width x height.
        for (bool withLayer : {false, true}) {
            TQelMap map;
            std::vector<uint8_t> bytes = mapBytes([&](TWriteStream& w) {
                intChunk(w, 2, c.w);
                intChunk(w, 3, c.h);
                if (withLayer) blockChunk(w, 71, tilesLE({1, 2}));
            });
            if (c.ok) {
                EXPECT_NO_THROW(readMap(map, bytes)) << c.w << "x" << c.h;
                EXPECT_EQ(map.LowerLayer.Tiles.size(), static_cast<size_t>(c.w) * c.h);
            } else {
                EXPECT_THROW(readMap(map, bytes), EReadError) << c.w << "x" << c.h;
            }
        }
    }
}

// The generator tiles are an exception among the map's values: neither loading a map without the
// chunk nor Reset clears them. A map object that is reused keeps the last valid table, and a chunk
// of the wrong length leaves it untouched.
TEST(Map, TablesOfTheGeneratorSurviveAMapWithoutThem)
{
    TQelMap map;
    std::vector<uint8_t> tiles = tilesLE({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    readMap(map, mapBytes([&](TWriteStream& w) { blockChunk(w, 62, tiles); }));
    EXPECT_EQ(map.GeneratorTile(17), 18);
    readMap(map, mapBytes([](TWriteStream& w) { blockChunk(w, 62, {1, 2, 3}); }));  // wrong length: kept
    EXPECT_EQ(map.GeneratorTile(0), 1);
    readMap(map, mapBytes([](TWriteStream&) {}));
    EXPECT_EQ(map.GeneratorTile(5), 6);
    map.Reset();
    EXPECT_EQ(map.GeneratorTile(5), 6);
}

TEST(Map, GetTileWrapsOnLoopingAxes)
{
    TQelMap map;
    map.LowerLayer.Resize(5, 4);
    for (int i = 0; i < 20; ++i) map.LowerLayer.Tiles[i] = static_cast<uint16_t>(100 + i);
    const TQelMapLayer& l = map.LowerLayer;
    for (int mode = 0; mode <= 3; ++mode) {
        map.SetLoopMode(mode);
        // Mode 1 loops vertically, 2 horizontally, 3 both ways and 0 not at all. Off a looping
        // axis, a tile outside the layer reads as -1.
        bool h = mode == 2 || mode == 3, v = mode == 1 || mode == 3;
        EXPECT_EQ(map.WrapsHorizontally(), h);
        EXPECT_EQ(map.WrapsVertically(), v);
        // Tiles are 100 + y x 5 + x. Column -1 wraps to column 4, giving 104; on the next line,
        // column 5 wraps to column 0 of row 1, giving 105.
        EXPECT_EQ(l.GetTile(-1, 0), h ? 104 : -1) << mode;
        EXPECT_EQ(l.GetTile(5, 1), h ? 105 : -1) << mode;
        EXPECT_EQ(l.GetTile(0, 4), v ? 100 : -1) << mode;
        // -5000001 modulo 5 is 4 and -4000003 modulo 4 is 1 once made non-negative, so the tile is
        // 100 + 1 x 5 + 4 = 109. Stepping one map width at a time would take a million rounds.
        EXPECT_EQ(l.GetTile(-5000001, -4000003), h && v ? 109 : -1) << mode;  // by modulo, at once
        EXPECT_EQ(l.GetTile(2, 3), 117);
    }
    map.SetLoopMode(0);
    map.LowerLayer.SetTile(5, 0, 1);  // outside: ignored
    map.LowerLayer.SetTile(-1, 0, 1);
    map.LowerLayer.SetTile(4, 3, 1);
    EXPECT_EQ(l.GetTile(4, 3), 1);
    EXPECT_EQ(l.GetTile(0, 0), 100);
}

TEST(Map, ResizeKeepsTheTopLeftOverlap)
{
    TQelMap map;
    TQelMapLayer& l = map.UpperLayer;
    // Every tile encodes its old position as 10000 + y x 20 + x, so a misplaced cell can be
    // recognized by its value.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) l.SetTile(x, y, 10000 + y * 20 + x);
    l.Resize(30, 10);
    EXPECT_EQ(l.Width, 30);
    EXPECT_EQ(l.GetTile(19, 9), 10000 + 9 * 20 + 19);
    // Rows must be copied one by one, since the row length changes from 20 to 30. A flat copy
    // would leave old cell 150 here, with the value 10150.
    EXPECT_EQ(l.GetTile(0, 5), 10100);
    EXPECT_EQ(l.GetTile(20, 0), 10000);  // new cells take the fill tile
    EXPECT_EQ(l.GetTile(29, 9), 10000);
    l.Fill();
    EXPECT_EQ(l.GetTile(19, 9), 10000);
    // Reset restores the default 20 x 15 size, whereas Fill just replaces the tiles.
    l.Reset();
    EXPECT_EQ(l.Width * l.Height, 300);
}

// Records what the map asks of its drawing objects.
struct FakeChipSet : TQelChipSetGraphicBase {
    std::vector<int>* bound;
    explicit FakeChipSet(std::vector<int>* b) : bound(b) {}
    // Logs the id of the bound tileset, or -1 for a null pointer, so a binding to nothing would
    // show in the list.
    void BindChipSet(TQelChipSetItem* chipSet) override { bound->push_back(chipSet ? chipSet->Id : -1); }
    // Declares chip 7 the same as chip 6 and gives -1, no match, for the rest. The shaping check
    // at the end of the loading test depends on this pair.
    int SameAsIndex(int chip) const override { return chip == 7 ? 6 : -1; }
};

// Logs the calls in order, which matters: marks are cleared first, sheets are loaded next, and
// unused ones are evicted last. The name "Broken" is logged before it throws, so the failed
// attempt is visible too.
struct FakeCharSets : TQelCharSetGraphicBase {
    std::vector<std::string>* log;
    explicit FakeCharSets(std::vector<std::string>* l) : log(l) {}
    void ClearInUseMarks() override { log->push_back("clear"); }
    int LoadSheet(const std::string& name) override
    {
        log->push_back("load " + name);
        if (name == "Broken") throw Exception("Invalid PNG Image");
        return 0;
    }
    void EvictUnused() override { log->push_back("evict"); }
};

TEST(Map, LoadingBindsTheTilesetAndPreloadsTheSheets)
{
    testsupport::TempFolder t;
    TQelMap sample;
    fillSample(sample);
    // An empty graphic name must not lead to a load, so the log for this file lists the two sheets
    // of event 1 alone.
    sample.MapEvents.EventById(4)->Pages.PageById(1)->GraphicName = "";
    sample.SaveToFile(t / "a.qmu");
    sample.MapEvents.EventById(4)->Pages.PageById(1)->GraphicName = "Broken";
    // Event 5 comes after the one with the broken sheet. Its name must not appear in the log,
    // which proves that loading stops at the failure.
    sample.MapEvents.GetOrCreate(5)->Pages.PageById(1)->GraphicName = "After";
    sample.SaveToFile(t / "b.qmu");
    sample.ChipSetId = 99;
    sample.SaveToFile(t / "c.qmu");

    // A tileset table of its own for the lookup.
    TQelChipSet chipSets;
    chipSets.SetCount(3);
    TQelChipSet* const saved = QelChipSet;
    QelChipSet = &chipSets;
    // Puts the global table back on every way out of the test, including an exception. It is
    // declared after chipSets and so destroyed before it, which means the global never points to a
    // dead table.
    struct Restore {
        TQelChipSet* saved;
        ~Restore() { QelChipSet = saved; }
    } restore{saved};

    // The fakes keep pointers to these two lists, so the lists are declared before the map and
    // outlive it.
    std::vector<int> bound;
    std::vector<std::string> log;
    TQelMap map;
    map.ChipSetGraphic = std::make_unique<FakeChipSet>(&bound);
    map.CharSetGraphic = std::make_unique<FakeCharSets>(&log);
    map.LoadFromFile(t / "a.qmu");
    EXPECT_EQ(bound, std::vector<int>{3});
    EXPECT_EQ(log, (std::vector<std::string>{"clear", "load Object1", "load Hero", "evict"}));

    // A sheet that fails to load: the rest is not loaded, eviction still runs
    // and the error is passed on.
    log.clear();
    EXPECT_THROW(map.LoadFromFile(t / "b.qmu"), Exception);
    EXPECT_EQ(log, (std::vector<std::string>{"clear", "load Object1", "load Hero", "load Broken", "evict"}));

    log.clear();
    try {
        map.LoadFromFile(t / "c.qmu");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Event script referenced a tileset that does not exist.");
    }
    EXPECT_TRUE(log.empty());  // raised before the sheets
    // The second 3 comes from b.qmu, whose tileset was bound before its sheets failed. Tileset 99
    // is beyond the table's three entries, so c.qmu raised without binding anything.
    EXPECT_EQ(bound, (std::vector<int>{3, 3}));
    EXPECT_THROW(map.LoadFromFile(t / "missing.qmu"), EFOpenError);

    // Shaping asks the tileset which blocks are the same.
    map.LowerLayer.Resize(3, 3);
    std::fill(map.LowerLayer.Tiles.begin(), map.LowerLayer.Tiles.end(), 4050);  // block 1, same as block 0
    map.LowerLayer.PenTile = 4000;
    map.LowerLayer.ShapeAround(1, 1);
    // The neighbors are 4050 and the pen is 4000, from another block. As the tileset calls the two
    // the same, the center becomes 4000, without an edge against its neighbors.
    EXPECT_EQ(map.LowerLayer.GetTile(1, 1), 4000);
}

TEST(Map, DamagedFilesRaiseTheReadError)
{
    TQelMap sample;
    fillSample(sample);
    const std::vector<uint8_t> good = mapFile(sample);
    TQelMap map;
    // Cuts the file at every length from empty to one byte short. The last cut removes just the
    // closing 00, and even that must be an error, not an accepted end. The same map is reused, so
    // a failed read must also leave it fit for the next.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(readMap(map, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n))), EReadError)
            << n;
    std::vector<uint8_t> header = good;
    header[3] ^= 0x20;
    EXPECT_THROW(readMap(map, header), EReadError);
    // Lengths far beyond the data.
    EXPECT_THROW(readMap(map, mapBytes([](TWriteStream& w) {
                     WriteVarInt(w, 71);
                     WriteVarInt(w, -2);
                 })),
                 EReadError);
    // The block claims 3 bytes while its list announces 134,217,727 events. The count has to be
    // refused against the data present, not used to reserve memory.
    EXPECT_THROW(readMap(map, mapBytes([](TWriteStream& w) {
                     WriteVarInt(w, 81);
                     WriteVarInt(w, 3);
                     WriteVarInt(w, 0x7FFFFFF);  // an event count
                 })),
                 EReadError);
    // Flipped bits: a read error or a map, never a crash or a hang.
    std::mt19937 rng(11);
    int errors = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bad = good;
        // Flips one to three bits depending on the round. The generator has a fixed seed, so a
        // failing round comes back on the next run.
        for (int k = 0; k < 1 + round % 3; ++k) bad[rng() % bad.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        try {
            readMap(map, bad);
            // A damaged file may still load, with a changed size for instance, but the layer must
            // then hold exactly width x height tiles. Code that indexes the tiles depends on this.
            EXPECT_EQ(map.LowerLayer.Tiles.size(), static_cast<size_t>(map.Width) * map.Height);
        } catch (const Exception&) {
            ++errors;
        }
    }
    // If nothing failed in 3000 rounds, the flips would not be reaching the checks.
    EXPECT_GT(errors, 0);
}

TEST(Map, GeneratesFromItsOwnSettingsAndTheTreeStartPositions)
{
    TQelMap map;
    map.Id = 5;
    map.Width = map.Height = 30;
    map.LowerLayer.Resize(30, 30);
    map.UpperLayer.Resize(30, 30);
    // Slots 3, 4 and 5 get 5010 and the others get tiles between 4000 and 4550, so a cell reading
    // 5010 can only have come from those three slots.
    for (int i = 0; i < 18; ++i) map.GeneratorTiles[i] = static_cast<uint16_t>(i == 3 ? 5010 : 4000 + 50 * (i % 12));
    map.GeneratorTiles[4] = map.GeneratorTiles[5] = 5010;
    map.MapEvents.GetOrCreate(1)->X = 4;
    map.MapEvents.EventById(1)->Y = 4;
    TQelMapTreeList tree;
    // The arguments after the first are map id, x and y. Id 5 is this map, so (25, 20) must be
    // kept open; the next entry belongs to map 6 and is not checked.
    tree.StartPositions.SetPosition(2, 5, 25, 20);
    tree.StartPositions.SetPosition(1, 6, 13, 27);  // another map
    for (int style = 0; style <= 3; ++style) {
        map.UpperLayer.GenerateDungeon(true, style, -1, -1, map.MapEvents, tree, map.GeneratorTiles);
        map.LowerLayer.GenerateDungeon(false, style, 10, 15, map.MapEvents, tree, map.GeneratorTiles);
        // In each style three kinds of places must be open floor: the event at (4, 4), the start
        // position from the tree, and the point (10, 15) passed in the call.
        for (auto [x, y] : std::vector<std::pair<int, int>>{{4, 4}, {25, 20}, {10, 15}})
            EXPECT_EQ(map.LowerLayer.GetTile(x, y), 5010) << style << ": " << x << "," << y;
    }
}

}  // namespace

// --- Memory and time on crafted map files ----------------------------------------

namespace {

using dbtest::AllocationMeter;
using dbtest::EmptyItems;
using dbtest::MemoryBound;
using dbtest::SecondsSince;

struct TMapLoadCost {
    int64_t Peak = 0;
    double Seconds = 0;
};

// The file's bytes are allocated before the meter starts and do not count towards the peak. The
// peak is read while the meter is still alive. A read error passes through to the caller, so this
// suits files that are expected to load.
TMapLoadCost LoadMapFile(TQelMap& map, const std::vector<uint8_t>& bytes)
{
    auto start = std::chrono::steady_clock::now();
    TMapLoadCost cost;
    AllocationMeter meter;
    TReadStream r(bytes);
    map.ReadMapFile(r);
    cost.Peak = meter.Peak();
    cost.Seconds = SecondsSince(start);
    return cost;
}

}  // namespace

TEST(MapFileCost, RepeatedLayerChunksCostOnlyTheirOwnBytes)
{
    // A 2048 x 2048 map: both layers take 8 MB. Thousands of layer chunks
    // of the wrong length are skipped by their length, and a layer chunk
    // repeated at the right length costs its own bytes, not a new layer.
    const int side = 2048;
    // Cells x 2 bytes x 2 layers: 2048 x 2048 x 4 = 16,777,216 bytes, or 8 MB for each layer.
    const int64_t layers = int64_t(side) * side * 2 * 2;
    auto header = [&](TWriteStream& w) {
        intChunk(w, 2, side);
        intChunk(w, 3, side);
    };
    const std::vector<uint8_t> plain = mapBytes(header);
    const std::vector<uint8_t> emptyChunks = mapBytes([&](TWriteStream& w) {
        header(w);
        for (int i = 0; i < 2000; ++i)
            for (int id : {71, 72}) {
                WriteVarInt(w, id);
                // Length 0 never matches a layer of this size. Refilling 8 MB for each of the 4000
                // chunks would write about 32 GB, which the time limit below would reveal.
                WriteVarInt(w, 0);
            }
    });
    ASSERT_GT(emptyChunks.size(), 8000u);
    TQelMap map;
    // The plain file sets the time scale for the machine. The limits are four times that, plus
    // half a second so that a very short base time does not make the test fail by chance.
    const TMapLoadCost base = LoadMapFile(map, plain);
    const TMapLoadCost cost = LoadMapFile(map, emptyChunks);
    EXPECT_EQ(map.LowerLayer.Width, side);
    EXPECT_EQ(map.UpperLayer.GetTile(side - 1, side - 1), 10000);
    EXPECT_LT(cost.Peak, layers * 2 + MemoryBound(emptyChunks.size()));
    EXPECT_LT(cost.Seconds, 4 * base.Seconds + 0.5) << "without chunks " << base.Seconds << " s";
    // Nor when the width changes between them.
    const std::vector<uint8_t> changing = mapBytes([&](TWriteStream& w) {
        header(w);
        for (int i = 0; i < 1000; ++i) {
            // The width alternates between 2048 and 2047 and ends on 2047, as the last i is 999.
            // Resizing the layer at each chunk would make this slow.
            intChunk(w, 2, side - i % 2);
            WriteVarInt(w, 71);
            WriteVarInt(w, 0);
        }
    });
    const TMapLoadCost changed = LoadMapFile(map, changing);
    EXPECT_EQ(map.LowerLayer.Width, side - 1);
    EXPECT_LT(changed.Seconds, 4 * base.Seconds + 0.5) << "without chunks " << base.Seconds << " s";

    // A small map's full layer chunk, repeated 200 times: the last one wins
    // and the load takes about what reading its bytes takes.
    const int w = 64, h = 48;
    // Writes a full-length chunk, 64 x 48 x 2 = 6144 bytes, holding one repeated tile, so a single
    // cell tells which chunk was kept.
    auto layerChunk = [&](TWriteStream& out, int id, uint16_t tile) {
        WriteVarInt(out, id);
        WriteVarInt(out, w * h * 2);
        for (int i = 0; i < w * h; ++i) {
            out.WriteByte(static_cast<uint8_t>(tile & 0xFF));
            out.WriteByte(static_cast<uint8_t>(tile >> 8));
        }
    };
    const std::vector<uint8_t> repeated = mapBytes([&](TWriteStream& out) {
        intChunk(out, 2, w);
        intChunk(out, 3, h);
        // The last chunk holds 5000 + 199 = 5199, the value expected below.
        for (int i = 0; i < 200; ++i) layerChunk(out, 71, static_cast<uint16_t>(5000 + i));
        WriteVarInt(out, 72);  // the wrong length keeps the upper layer filled
        WriteVarInt(out, 2);
        out.WriteByte(1);
        out.WriteByte(2);
    });
    const TMapLoadCost small = LoadMapFile(map, repeated);
    EXPECT_EQ(map.LowerLayer.GetTile(w - 1, h - 1), 5199);
    EXPECT_EQ(map.UpperLayer.GetTile(0, 0), 10000);
    EXPECT_LT(small.Peak, MemoryBound(repeated.size()));
}

TEST(MapFileCost, CraftedEventListsStayWithinAMultipleOfTheirSize)
{
    // 100,000 empty events: each is a record with one page in memory.
    const std::vector<uint8_t> file = mapBytes([&](TWriteStream& w) {
        const std::vector<uint8_t> events = EmptyItems(100000);
        WriteVarInt(w, 81);
        WriteVarInt(w, static_cast<int32_t>(events.size()));
        w.WriteBytes(events.data(), events.size());
    });
    TQelMap map;
    auto start = std::chrono::steady_clock::now();
    int64_t peak = 0;
    {
        // The meter's scope covers the read alone. Its peak is taken after the try block, so the
        // memory used before a refusal counts as well.
        AllocationMeter meter;
        try {
            TReadStream r(file);
            map.ReadMapFile(r);
        } catch (const EReadError&) {
            // refused as damaged
        }
        peak = meter.Peak();
    }
    EXPECT_LT(peak, MemoryBound(file.size()));
    EXPECT_LT(SecondsSince(start), 10.0);
}
