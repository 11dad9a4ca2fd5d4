/*
 * Checks the map tree: its file format, its lookups, the inheritance of settings and the
 * encounters of areas. Most tests start from the four-entry tree of buildTree; it goes out through
 * SaveToFile or treeFile and comes back through Load or ReadTreeFile. Where a test needs bytes the
 * writer would not produce, such as missing, oversized or cut chunks, the Bytes builder composes
 * them by hand. The order in a file is fixed: header, entry count, entries, tree order, active
 * map, start positions, so hand-made files must follow it.
 */
#include <gtest/gtest.h>

#include <random>

#include "database/QD_MapTree.h"
#include "database/QD_Resource.h"
#include "tests/support/TempFolder.h"

namespace {

// Hand-made chunked bytes.
struct Bytes {
    // Left accessible so that one builder's output can be spliced into another with WriteStream,
    // as the entries of the wrong-length test are.
    TWriteStream s;
    Bytes& varint(int32_t v)
    {
        WriteVarInt(s, v);
        return *this;
    }
    Bytes& str(const std::string& t)
    {
        WriteString(s, t);
        return *this;
    }
    // Bytes go in with no length or encoding, which lets a test write a count or length that has
    // no matching data behind it.
    Bytes& raw(std::initializer_list<uint8_t> b)
    {
        for (uint8_t x : b) s.WriteByte(x);
        return *this;
    }
    // Writes id, payload length, payload. The length comes from the payload itself, so chunk(4,
    // {2, 2}) says 2 where the reader of that field wants 1.
    Bytes& chunk(int id, const std::vector<uint8_t>& payload)
    {
        varint(id).varint(static_cast<int32_t>(payload.size()));
        s.WriteBytes(payload.data(), payload.size());
        return *this;
    }
    // No length is written here, unlike in chunk(): the call with true has to supply what follows
    // the id.
    Bytes& intChunk(int id, int32_t v)
    {
        varint(id);
        WriteVarInt(s, v, true);
        return *this;
    }
    // A zero where the next chunk id would stand closes the list of chunks.
    Bytes& end() { return raw({0}); }
    // Returns a copy, so a chain on a temporary builder can end in bytes() and the result outlives
    // the builder.
    std::vector<uint8_t> bytes() const { return s.Data(); }
};

// Lowest byte first: 3 becomes 3, 0, 0, 0. The cast to unsigned comes before the shift so that
// negative values split into well-defined bytes too.
std::vector<uint8_t> le32(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> out;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return out;
}

// A tree: 1 World (music 2 "Field"), 2 Town under 1 (everything inherited),
// 3 Forest area of 1 at (2,3)-(6,8), 4 Cave under 2 (teleport forbidden).
void buildTree(TQelMapTreeList& tree)
{
    TQelMapTreeEntry* world = tree.GetOrCreate(1);
    world->Name = "World";
    world->MusicKind = MusicKindPlay;
    world->Music.FileName = "Field";
    world->Music.Tempo = 90;
    world->TeleportKind = PermissionAllowed;
    world->EscapeKind = PermissionAllowed;
    world->SaveKind = PermissionAllowed;
    world->BackdropKind = BackdropKindName;
    world->BackdropName = "Plains";
    world->EncounterSteps = 30;
    world->Encounters.GetOrCreate(1)->MonsterGroupId = 4;
    world->Encounters.GetOrCreate(2)->MonsterGroupId = 5;
    TQelMapTreeEntry* town = tree.GetOrCreate(2);
    town->Name = "Town";
    town->ParentId = 1;
    // Zero is not the reset value, which is 25, so the round trip also proves that an explicit 0
    // is written and not left out.
    town->EncounterSteps = 0;
    TQelMapTreeEntry* forest = tree.GetOrCreate(3);
    forest->Name = "Forest";
    forest->ParentId = 1;
    forest->EntryKind = EntryKindArea;
    forest->AreaRect = {2, 3, 6, 8};
    forest->Encounters.GetOrCreate(1)->MonsterGroupId = 9;
    TQelMapTreeEntry* cave = tree.GetOrCreate(4);
    cave->Name = "Cave";
    cave->ParentId = 2;
    cave->TeleportKind = PermissionForbidden;
    cave->MusicKind = MusicKindKeep;
    // Runs after all four entries exist, giving the order 1, 2, 3, 4.
    tree.SetTreeOrderById();
    tree.ActiveMapId = 2;
    // Arguments are kind, map, x, y: kind 0 starts on map 2 at (7,9).
    tree.StartPositions.SetPosition(0, 2, 7, 9);
    tree.StartPositions.SetPosition(3, 1, 30, 31);
    tree.StartPositions.SetPosition(4, 1, 1, 1);  // no such kind: ignored
}

std::vector<uint8_t> treeFile(TQelMapTreeList& tree)
{
    TWriteStream w;
    tree.WriteTreeFile(w);
    return w.Data();
}

TEST(MapTree, FileRoundTripsThroughTheWriter)
{
    testsupport::TempFolder t;
    TQelMapTreeList tree;
    buildTree(tree);
    tree.SaveToFile(t / "Velmor.qmt");

    TQelMapTreeList back;
    // Load takes no path and finds the file through this global. It is cleared right after, so
    // that later tests do not look in a folder that is gone.
    GameFolder = t.path();
    back.Load();
    GameFolder.clear();
    ASSERT_EQ(back.Count(), 4);
    EXPECT_EQ(back.EntryById(1)->Name, "World");
    EXPECT_EQ(back.EntryById(1)->Music.FileName, "Field");
    EXPECT_EQ(back.EntryById(1)->Music.Tempo, 90);
    EXPECT_EQ(back.EntryById(1)->EncounterSteps, 30);
    // EncounterAt counts from 0, so index 1 is encounter 2. An index past the end gives null here,
    // whereas EntryAt raises.
    EXPECT_EQ(back.EntryById(1)->Encounters.EncounterAt(1)->MonsterGroupId, 5);
    EXPECT_EQ(back.EntryById(1)->Encounters.EncounterAt(2), nullptr);
    EXPECT_EQ(back.EntryById(2)->EncounterSteps, 0);
    EXPECT_EQ(back.EntryById(2)->Music.FileName, "(OFF)");
    EXPECT_TRUE(back.EntryById(3)->IsArea());
    EXPECT_EQ(back.EntryById(3)->AreaRect.Right, 6);
    EXPECT_EQ(back.EntryAt(3)->Name, "Cave");
    ASSERT_EQ(back.TreeOrder.size(), 4u);
    // The order holds pointers to the loaded tree's own entries, not copies of them.
    EXPECT_EQ(back.TreeOrder[2], back.EntryById(3));
    EXPECT_EQ(back.ActiveMapId, 2);
    EXPECT_EQ(back.StartPositions.MapIdOf(0), 2);
    EXPECT_EQ(back.StartPositions.XOf(0), 7);
    EXPECT_EQ(back.StartPositions.YOf(3), 31);
    // Kinds outside the known range read as 0 on both sides, 4 and -1 alike.
    EXPECT_EQ(back.StartPositions.MapIdOf(4), 0);
    EXPECT_EQ(back.StartPositions.XOf(-1), 0);
    // Comparing whole files also covers the fields that no line above looks at.
    EXPECT_EQ(treeFile(back), treeFile(tree));
}

TEST(MapTree, LookupsOfMissingMapsRaiseTheMapMessage)
{
    TQelMapTreeList tree;
    buildTree(tree);
    // 0 and -1 lie below the first id, 5 just past the last. The message is compared, so the
    // exception is caught by hand instead of with EXPECT_THROW.
    for (int id : {0, 5, -1}) {
        try {
            tree.EntryById(id);
            ADD_FAILURE() << id;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Event script referenced a map that does not exist.");
        }
    }
    // Index 3 is the last of the four entries.
    EXPECT_THROW(tree.EntryAt(4), Exception);
    EXPECT_THROW(tree.EntryAt(-1), Exception);
}

TEST(MapTree, MissingChunksTakeTheirResetValues)
{
    // Entry 1 with no chunks at all; its encounter list holds an encounter
    // without chunk 1, and one whose chunk 1 says 0.
    std::vector<uint8_t> encounters = Bytes().varint(2).varint(1).end().varint(2).intChunk(1, 0).end().bytes();
    Bytes f;
    f.str(MapTreeHeader).varint(2);
    f.varint(1).end();
    // Chunk 41 of an entry wraps its encounter list, which has its own count and end marks.
    f.varint(2).chunk(41, encounters).end();
    f.varint(0).varint(0).end();  // no tree order, active map 0, empty start positions
    TQelMapTreeList tree;
    std::vector<uint8_t> bytes = f.bytes();
    TReadStream s(bytes);
    tree.ReadTreeFile(s);
    EXPECT_EQ(tree.EntryById(1)->EncounterSteps, 25);
    EXPECT_EQ(tree.EntryById(1)->Music.FileName, "(OFF)");
    EXPECT_EQ(tree.EntryById(1)->Music.Volume, 100);
    // A missing chunk gives monster group 1, while a stored 0 stays 0; the two must not be
    // confused.
    EXPECT_EQ(tree.EntryById(2)->Encounters.EncounterAt(0)->MonsterGroupId, 1);
    EXPECT_EQ(tree.EntryById(2)->Encounters.EncounterAt(1)->MonsterGroupId, 0);
    EXPECT_EQ(tree.StartPositions.MapIdOf(0), 0);
    EXPECT_TRUE(tree.TreeOrder.empty());
}

TEST(MapTree, BlockChunksOfTheWrongLengthAreSkipped)
{
    Bytes e;
    e.chunk(4, {2, 2});                      // EntryKind, two bytes: skipped
    e.chunk(11, {2, 0}).chunk(21, {2, 0});   // MusicKind, BackdropKind
    e.chunk(31, {1, 1}).chunk(32, {1, 1}).chunk(33, {1, 1});
    e.chunk(51, le32({1, 2, 3}));            // 12 bytes of a 16-byte rectangle
    // Skipping must honour the full length of 300: stopping short would leave 0xEE bytes to be
    // read as chunk ids.
    e.chunk(77, std::vector<uint8_t>(300, 0xEE));  // unknown, long
    e.intChunk(44, 12).end();
    Bytes ok;
    // The same ids with the right lengths are taken, which shows that the length and not the id
    // caused the skipping above.
    ok.chunk(4, {2}).chunk(11, {1}).chunk(31, {2}).chunk(51, le32({1, 2, 3, 4})).end();

    Bytes f;
    f.str(MapTreeHeader).varint(2).varint(1);
    f.s.WriteStream(e.s);
    f.varint(2);
    f.s.WriteStream(ok.s);
    // Tree order of one entry, map 2, then active map 0 and empty start positions. The order may
    // name fewer maps than there are entries.
    f.varint(1).varint(2).varint(0).end();
    TQelMapTreeList tree;
    std::vector<uint8_t> bytes = f.bytes();
    TReadStream s(bytes);
    tree.ReadTreeFile(s);
    const TQelMapTreeEntry* bad = tree.EntryById(1);
    EXPECT_EQ(bad->EntryKind, 0);
    EXPECT_EQ(bad->MusicKind, 0);
    EXPECT_EQ(bad->BackdropKind, 0);
    EXPECT_EQ(bad->TeleportKind + bad->EscapeKind + bad->SaveKind, 0);
    // Had the three values present been used, Left would be 1: a short rectangle is dropped whole.
    EXPECT_EQ(bad->AreaRect.Left, 0);
    EXPECT_EQ(bad->EncounterSteps, 12);  // the chunks after them are read
    const TQelMapTreeEntry* good = tree.EntryById(2);
    EXPECT_TRUE(good->IsArea());
    EXPECT_EQ(good->MusicKind, 1);
    EXPECT_EQ(good->TeleportKind, 2);
    EXPECT_EQ(good->AreaRect.Bottom, 4);
    EXPECT_EQ(tree.TreeOrder, std::vector<TQelMapTreeEntry*>{tree.EntryById(2)});
}

TEST(MapTree, SettingsAreInheritedFromTheFirstEntryThatSays)
{
    TQelMapTreeList tree;
    buildTree(tree);
    // Town (all 0) takes World's music; Cave keeps the playing music.
    EXPECT_EQ(tree.InheritedEntry(2, TQelInherited::Music), tree.EntryById(1));
    // Keeping the music counts as a setting, so the walk stops at Cave and does not reach World.
    EXPECT_EQ(tree.InheritedEntry(4, TQelInherited::Music), tree.EntryById(4));
    EXPECT_EQ(tree.InheritedEntry(4, TQelInherited::Backdrop)->BackdropName, "Plains");
    // The last argument is the answer used when no entry says anything. It is the opposite of the
    // expected result here, so the result must come from the tree.
    EXPECT_FALSE(tree.InheritedPermission(4, TQelInherited::Teleport, true));
    EXPECT_TRUE(tree.InheritedPermission(4, TQelInherited::Escape, false));
    EXPECT_TRUE(tree.InheritedPermission(2, TQelInherited::Save, false));
    // A chain of 0s up to the top changes nothing.
    tree.EntryById(1)->SaveKind = 0;
    EXPECT_EQ(tree.InheritedEntry(4, TQelInherited::Save), nullptr);
    EXPECT_TRUE(tree.InheritedPermission(4, TQelInherited::Save, true));
    EXPECT_FALSE(tree.InheritedPermission(4, TQelInherited::Save, false));
    // An unknown starting id gives null, unlike the unknown parent id further down, which raises.
    EXPECT_EQ(tree.InheritedEntry(99, TQelInherited::Music), nullptr);
    // A loop of parents ends the walk.
    tree.EntryById(1)->ParentId = 4;
    // The parents now run 2, 1, 4, 2, and none of the three has a save setting, so nothing but
    // loop detection can end the walk.
    EXPECT_EQ(tree.InheritedEntry(2, TQelInherited::Save), nullptr);
    tree.EntryById(2)->ParentId = 2;
    EXPECT_EQ(tree.InheritedEntry(2, TQelInherited::Save), nullptr);
    // A parent id that names no entry is a broken tree, said with the map
    // lookup's message, not the end of the walk; the entry's own setting is
    // still taken before its parent is asked for.
    tree.EntryById(2)->ParentId = 77;
    for (TQelInherited what : {TQelInherited::Save, TQelInherited::Music}) {
        try {
            tree.InheritedEntry(2, what);
            ADD_FAILURE() << "no raise";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Event script referenced a map that does not exist.");
        }
    }
    tree.EntryById(2)->MusicKind = 2;
    EXPECT_EQ(tree.InheritedEntry(2, TQelInherited::Music), tree.EntryById(2));
}

TEST(MapTree, AreasAddTheirEncountersInsideTheirRectangle)
{
    TQelMapTreeList tree;
    buildTree(tree);
    auto ids = [&](int map, int x, int y) {
        std::vector<int> out;
        for (auto* e : tree.EncounterEntries(map, x, y)) out.push_back(e->Id);
        return out;
    };
    // The rectangle 2, 3, 6, 8 covers x 2 to 5 and y 3 to 7. The map's own entry comes first, then
    // the area.
    EXPECT_EQ(ids(1, 2, 3), (std::vector<int>{1, 3}));  // left and top inside
    EXPECT_EQ(ids(1, 5, 7), (std::vector<int>{1, 3}));
    EXPECT_EQ(ids(1, 6, 7), (std::vector<int>{1}));  // right outside
    EXPECT_EQ(ids(1, 5, 8), (std::vector<int>{1}));  // bottom outside
    EXPECT_EQ(ids(1, 1, 3), (std::vector<int>{1}));
    EXPECT_EQ(ids(2, 3, 4), (std::vector<int>{2}));  // the area belongs to map 1
    // An area is no map to teleport to, so it resolves to its parent; a map resolves to itself.
    EXPECT_EQ(tree.TeleportMapId(3), 1);
    EXPECT_EQ(tree.TeleportMapId(2), 2);
}

TEST(MapTree, BadFilesRaiseAndLeaveTheTreeEmpty)
{
    TQelMapTreeList tree;
    buildTree(tree);
    std::vector<uint8_t> good = treeFile(tree);

    // Each call reads into a fresh tree. The bare throw passes the original exception on after the
    // emptiness checks, so callers can still test its type.
    auto load = [](const std::vector<uint8_t>& bytes) {
        TQelMapTreeList t;
        TReadStream s(bytes);
        try {
            t.ReadTreeFile(s);
        } catch (...) {
            EXPECT_EQ(t.Count(), 0);
            EXPECT_TRUE(t.TreeOrder.empty());
            throw;
        }
    };
    // Wrong header.
    std::vector<uint8_t> other = good;
    other[1] = 'q';
    EXPECT_THROW(load(other), EReadError);
    EXPECT_THROW(load({}), EReadError);
    // A tree order naming a map without entry.
    Bytes f;
    // One entry with id 1, then an order of two maps, 1 and 7.
    f.str(MapTreeHeader).varint(1).varint(1).end().varint(2).varint(1).varint(7).varint(0).end();
    try {
        load(f.bytes());
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Event script referenced a map that does not exist.");
    }
    // Cut at every position.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(load(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n))), EReadError) << n;
    // Huge counts and lengths.
    Bytes huge;
    // An overlong number stands where the entry count is read, with no entries behind it.
    huge.str(MapTreeHeader).raw({0x8F, 0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_THROW(load(huge.bytes()), EReadError);
    Bytes longChunk;
    longChunk.str(MapTreeHeader).varint(1).varint(1).varint(1).raw({0x8F, 0xFF, 0xFF, 0xFF, 0x70});
    EXPECT_THROW(load(longChunk.bytes()), EReadError);
    // Flipped bytes: an error or a tree, never a crash.
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bad = good;
        // Flips one to four single bits, depending on the round: round 0 flips one, round 3 four.
        for (int k = 0; k < 1 + round % 4; ++k) bad[rng() % bad.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        try {
            load(bad);
        } catch (const Exception&) {
        }
    }
}

TEST(MapTree, MissingFileRaisesTheOpenError)
{
    testsupport::TempFolder t;
    TQelMapTreeList tree;
    // The folder exists but is empty; a missing file is told apart from a damaged one, which gives
    // EReadError.
    EXPECT_THROW(tree.LoadFromFile(t / "Velmor.qmt"), EFOpenError);
}

}  // namespace
