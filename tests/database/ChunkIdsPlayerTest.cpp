// Chunk numbering of hero records and their learning lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/QD_Player.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

// Pins the chunk ids of hero records and of the skills they learn by level. The learning item has
// a table of its own, and the hero's table checks the list in chunk 63 by its count. Both are
// tested as item 1, with a row giving chunk id, payload, field and expected value.
TEST(ChunkIds, PlayerLearning)
{
    using L = TQelPlayerLearningItem;
    ExpectChunkTable<L>(1, {
        {1, Int(1234), &L::Level, 1234},
        {2, Int(1234), &L::SkillId, 1234},
    });
}

TEST(ChunkIds, Player)
{
    using H = TQelPlayerItem;
    // Three ranks for both rank arrays, in agreement with the counts in chunks 71 and 73; the
    // values differ, so their order is checked too.
    const std::vector<uint8_t> ranks = {0, 4, 1};
    // Read back through Curves.Bytes and compared whole, so a curve block that was cut short would
    // fail.
    const std::vector<uint8_t> curves = Pattern(1188);
    const std::vector<uint8_t> equipment = Pattern(10);
    // Seven longs, 3 to 9, compared as raw bytes in the same form as the payload.
    const std::vector<uint8_t> slots = Longs(7, 3);
    // Many ids agree with the job record: 21 to 24, 31, 41 to 43, 62, 63, 71 to 74 and 80 hold
    // fields of the same names there. CriticalHits in chunk 9 uses 0 because a 1 would prove
    // nothing for a flag that starts out set.
    ExpectChunkTable<H>(1, {
        {1, Text("Aldo"), &H::Name, "Aldo"},
        {2, Text("Squire"), &H::Title, "Squire"},
        {3, Text("Hero1"), &H::CharSetName, "Hero1"},
        {4, Int(5), &H::CharSetIndex, 5},
        {5, {1}, &H::CharSetTransparent, 1},
        {7, Int(1234), &H::InitialLevel, 1234},
        {8, Int(1234), &H::MaxLevel, 1234},
        {9, {0}, &H::CriticalHits, 0},
        {10, Int(1234), &H::CriticalChance, 1234},
        {15, Text("Face1"), &H::FaceName, "Face1"},
        {16, Int(5), &H::FaceIndex, 5},
        {21, {1}, &H::TwoWeapons, 1},
        {22, {1}, &H::EquipmentLocked, 1},
        {23, {1}, &H::AutoBattle, 1},
        {24, {1}, &H::StrongDefense, 1},
        {31, curves, [](H& r) { return F(r.Curves.Bytes); }, curves},
        {41, Int(1234), &H::ExpBase, 1234},
        {42, Int(1234), &H::ExpIncrease, 1234},
        {43, Int(1234), &H::ExpCorrection, 1234},
        {51, equipment, &H::InitialEquipment, equipment},
        {56, Int(1234), &H::UnarmedAnimation, 1234},
        {57, Int(3), &H::InitialClass, 3},
        {58, Int(1234), &H::Unused58, 1234},
        {59, Int(1234), &H::BattleX, 1234},
        {60, Int(1234), &H::BattleY, 1234},
        {62, Int(1234), &H::BattlerAnimation, 1234},
        {63, List(3), [](H& r) { return F(r.Learning.Count()); }, 3},
        {64, Int(1234), &H::Unused64, 1234},
        {66, {1}, &H::Unused66, 1},
        {67, Text("note"), &H::Unused67, "note"},
        {71, Int(3), &H::ConditionRankCount, 3},
        {72, ranks, &H::ConditionRanks, ranks},
        {73, Int(3), &H::AttributeRankCount, 3},
        {74, ranks, &H::AttributeRanks, ranks},
        {80, slots, [](H& r) { return F(r.CommandSlots.Bytes); }, slots},
    });
}
