// Chunk numbering of the per-hero motion settings, battle commands, the
// battle settings record and job classes with their learning lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/QD_BattleSet.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

// Pins the chunk ids of battle and job records, so that a renumbered field in the loader fails a
// test. A row gives a chunk id, its payload bytes, the way to read the field back (a member
// pointer or a lambda) and the value expected there. ExpectChunkTable takes the rows, preceded by
// an item number for records that are list items; the battle settings record has none.
TEST(ChunkIds, MotionSettings)
{
    using C = TQelCBADataItem;
    // 1234 is 0x4D2 and needs more than one byte, so a value cut down to a byte would show up as
    // 210. The ids jump from 9 to 12 here.
    ExpectChunkTable<C>(1, {
        {2, Int(1234), &C::Unused2, 1234},
        {3, Int(1), &C::ShowAsAnimation, 1},
        {4, Int(1234), &C::WeaponIndex, 1234},
        {5, Int(3), &C::MoveKind, 3},
        {6, Int(1), &C::Afterimage, 1},
        {7, Int(1234), &C::RepeatCount, 1234},
        {8, {1}, &C::Ranged, 1},
        {9, Int(1234), &C::ProjectileIndex, 1234},
        {12, Int(2), &C::ProjectileSpeed, 2},
        {13, Int(1234), &C::AnimationId, 1234},
        {14, Int(1234), &C::Pose, 1234},
    });
}

TEST(ChunkIds, BattleCommand)
{
    using C = TQelBattleCMDItem;
    ExpectChunkTable<C>(1, {
        {1, Text("Steal"), &C::Name, "Steal"},
        {2, Int(4), &C::CommandKind, 4},
    });
}

TEST(ChunkIds, Battle)
{
    using B = TQelBattle;
    // Chunk 10 holds a nested list, so its row compares the item count and leaves the items' own
    // chunks to the BattleCommand test.
    ExpectChunkTable<B>({
        {2, Int(1), &B::AutoPlacement, 1},
        // Chunks 4 and 15 both hold DefeatContinues.
        {4, Int(1), &B::DefeatContinues, 1},
        {6, Int(1234), &B::Unused6, 1234},
        {7, Int(2), &B::BattleLayout, 2},
        {9, {0}, &B::Unused9, 0},
        {10, List(3), [](B& r) { return F(r.BattleCommands.Count()); }, 3},
        {15, Int(1), &B::DefeatContinues, 1},
        {16, Int(1234), &B::DefeatCommonEvent, 1234},
        {20, Int(1), &B::SmallWindows, 1},
        {24, {1}, &B::TranslucentWindows, 1},
        {25, {1}, &B::DefeatTeleport, 1},
        {26, Int(1234), &B::DefeatMap, 1234},
        {27, Int(1234), &B::DefeatX, 1234},
        {28, Int(1234), &B::DefeatY, 1234},
        {29, Int(3), &B::DefeatFacing, 3},
    });
}

TEST(ChunkIds, JobLearning)
{
    using L = TQelJobLearningItem;
    ExpectChunkTable<L>(1, {
        {1, Int(1234), &L::Level, 1234},
        {2, Int(1234), &L::SkillId, 1234},
    });
}

TEST(ChunkIds, Job)
{
    using J = TQelJobItem;
    // Three ranks, to agree with the counts of 3 in chunks 71 and 73. The values differ, so a
    // reordered array would not compare equal.
    const std::vector<uint8_t> ranks = {0, 4, 1};
    const std::vector<uint8_t> curves = Pattern(1188);
    // Seven longs counting up from 3, that is 3 to 9.
    const std::vector<uint8_t> slots = Longs(7, 3);
    ExpectChunkTable<J>(1, {
        {1, Text("Knight"), &J::Name, "Knight"},
        {2, Text("note"), &J::Unused2, "note"},
        {21, {1}, &J::TwoWeapons, 1},
        {22, {1}, &J::EquipmentLocked, 1},
        {23, {1}, &J::AutoBattle, 1},
        {24, {1}, &J::StrongDefense, 1},
        {31, curves, [](J& r) { return F(r.Curves.Bytes); }, curves},
        {41, Int(1234), &J::ExpBase, 1234},
        {42, Int(1234), &J::ExpIncrease, 1234},
        {43, Int(1234), &J::ExpCorrection, 1234},
        {62, Int(1234), &J::BattlerAnimation, 1234},
        {63, List(3), [](J& r) { return F(r.Learning.Count()); }, 3},
        {71, Int(3), &J::ConditionRankCount, 3},
        {72, ranks, &J::ConditionRanks, ranks},
        {73, Int(3), &J::AttributeRankCount, 3},
        {74, ranks, &J::AttributeRanks, ranks},
        {80, slots, [](J& r) { return F(r.CommandSlots.Bytes); }, slots},
    });
}
