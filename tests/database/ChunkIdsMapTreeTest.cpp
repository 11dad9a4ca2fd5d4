// Chunk numbering of the map tree's entries, their encounter lists and the
// start positions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/QD_MapTree.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

// Pins the chunk ids of the map tree's data: an encounter, a tree entry and the start positions.
// The first two are list items and are tested as item 1; the start positions form one record
// without an item number, and their rows are computed from a rule instead of written out.
TEST(ChunkIds, Encounter)
{
    using E = TQelEncountItem;
    ExpectChunkTable<E>(1, {{1, Int(1234), &E::MonsterGroupId, 1234}});
}

TEST(ChunkIds, MapTreeEntry)
{
    using E = TQelMapTreeEntry;
    // Left 2, top 3, right 4, bottom 5.
    const std::vector<uint8_t> rect = Longs(4, 2);
    // Chunk 12 holds a music record with a chunk 1 of its own, and chunk 41 a list that is checked
    // by its count.
    ExpectChunkTable<E>(1, {
        {1, Text("Cave"), &E::Name, "Cave"},
        {2, Int(1234), &E::ParentId, 1234},
        {3, Int(1234), &E::EditorValue3, 1234},
        {4, {200}, &E::EntryKind, 200},
        {5, Int(1234), &E::EditorValue5, 1234},
        {6, Int(1234), &E::EditorValue6, 1234},
        {7, {1}, &E::EditorFlag7, 1},
        {11, {200}, &E::MusicKind, 200},
        {12, Record({{1, Text("Cave")}}), [](E& r) { return F(r.Music.FileName); }, "Cave"},
        {21, {200}, &E::BackdropKind, 200},
        {22, Text("Rocks"), &E::BackdropName, "Rocks"},
        {31, {200}, &E::TeleportKind, 200},
        {32, {200}, &E::EscapeKind, 200},
        {33, {200}, &E::SaveKind, 200},
        {41, List(3), [](E& r) { return F(r.Encounters.Count()); }, 3},
        {44, Int(1234), &E::EncounterSteps, 1234},
        {51, rect,
         [](E& r) {
             // The four sides are joined into one text, so a single row checks them all. They
             // differ from each other, so reading them in another order, such as top before left,
             // would not give "2 3 4 5".
             const TQelAreaRect& a = r.AreaRect;
             return F(std::to_string(a.Left) + " " + std::to_string(a.Top) + " " + std::to_string(a.Right) + " " +
                      std::to_string(a.Bottom));
         },
         "2 3 4 5"},
    });
}

TEST(ChunkIds, MapStartPosition)
{
    using S = TQelMapStartPosition;
    std::vector<TChunkRow<S>> rows;
    // Kind 0 the party from chunk 1, vehicles 1..3 from chunks 11, 21, 31:
    // map id, x, y.
    for (int kind = 0; kind < 4; ++kind) {
        // Ten ids are set aside per kind and the first three are used: kind 2 takes chunks 21, 22
        // and 23. The getters keep kind by value because they run after the loop.
        rows.push_back({10 * kind + 1, Int(1234), [kind](S& r) { return F(r.MapIdOf(kind)); }, 1234});
        rows.push_back({10 * kind + 2, Int(1234), [kind](S& r) { return F(r.XOf(kind)); }, 1234});
        rows.push_back({10 * kind + 3, Int(1234), [kind](S& r) { return F(r.YOf(kind)); }, 1234});
    }
    ExpectChunkTable<S>(rows);
}
