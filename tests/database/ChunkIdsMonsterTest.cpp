// Chunk numbering of battler animation sets with their poses and weapon
// animations, and of monsters with their action patterns.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/QD_Monster.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

// Pins the chunk ids of battler animation sets and monsters along with the items they contain.
// Poses, weapon animations and monster actions each have a table of their own; the set and the
// monster check those lists only by their count. The records are tested as item 1 except for the
// pose, whose number matters because some poses already have a name in a new set.
TEST(ChunkIds, BattlerPose)
{
    // Pose 13: the first of the poses a new set leaves unnamed.
    using P = TQelBattleMyCharacterItem;
    // Row and ShowAsAnimation get different numbers, 5 and 1, so exchanging chunks 3 and 4 would
    // show.
    ExpectChunkTable<P>(13, {
        {1, Text("Cast"), &P::Name, "Cast"},
        {2, Text("Hero1"), &P::SheetName, "Hero1"},
        {3, Int(5), &P::Row, 5},
        {4, Int(1), &P::ShowAsAnimation, 1},
        {5, Int(1234), &P::AnimationId, 1234},
    });
}

TEST(ChunkIds, WeaponAnimation)
{
    using W = TQelCBAWeaponItem;
    // Chunks 1 to 3 have the same meaning as in a pose: name, sheet name and row.
    ExpectChunkTable<W>(1, {
        {1, Text("Sword"), &W::Name, "Sword"},
        {2, Text("Blades"), &W::SheetName, "Blades"},
        {3, Int(5), &W::Row, 5},
    });
}

TEST(ChunkIds, BattlerAnimationSet)
{
    using A = TQelAnimation2Item;
    // Poses and weapons sit in neighbouring chunks and both hold three items, so the counts show
    // that a list was read but not what its items contain.
    ExpectChunkTable<A>(1, {
        {1, Text("Knight"), &A::Name, "Knight"},
        {2, Int(1234), &A::FrameTime, 1234},
        {10, List(3), [](A& r) { return F(r.Poses.Count()); }, 3},
        {11, List(3), [](A& r) { return F(r.Weapons.Count()); }, 3},
    });
}

TEST(ChunkIds, MonsterAction)
{
    using A = TQelMonsterActItem;
    // The kinds in chunks 1, 2 and 5 are raw bytes; 200 would turn into -56 in a signed byte. The
    // switch flags 9 and 11 each come right before the id of the switch they go with, 10 and 12.
    ExpectChunkTable<A>(1, {
        {1, {200}, &A::ActionKind, 200},
        {2, {200}, &A::BasicAction, 200},
        {3, Int(1234), &A::SkillId, 1234},
        {4, Int(1234), &A::TransformTo, 1234},
        {5, {200}, &A::ConditionKind, 200},
        {6, Int(1234), &A::ConditionA, 1234},
        {7, Int(1234), &A::ConditionB, 1234},
        {8, Int(1234), &A::ConditionSwitchId, 1234},
        {9, {1}, &A::SwitchOnAfter, 1},
        {10, Int(1234), &A::SwitchOnId, 1234},
        {11, {1}, &A::SwitchOffAfter, 1},
        {12, Int(1234), &A::SwitchOffId, 1234},
        {13, Int(1234), &A::Rating, 1234},
    });
}

TEST(ChunkIds, Monster)
{
    using M = TQelMonsterItem;
    // Used for condition and attribute ranks alike; the length of 3 agrees with the counts in
    // chunks 31 and 33.
    const std::vector<uint8_t> ranks = {0, 4, 2};
    // The ids leave gaps after 14, 22, 26, 28 and 34, so they cannot be derived from the order of
    // the fields.
    ExpectChunkTable<M>(1, {
        {1, Text("Slime"), &M::Name, "Slime"},
        {2, Text("Blob"), &M::GraphicName, "Blob"},
        {3, Int(1234), &M::Hue, 1234},
        {4, Int(1234), &M::MaxHp, 1234},
        {5, Int(1234), &M::MaxSp, 1234},
        {6, Int(1234), &M::Attack, 1234},
        {7, Int(1234), &M::Defense, 1234},
        {8, Int(1234), &M::Spirit, 1234},
        {9, Int(1234), &M::Agility, 1234},
        {10, {1}, &M::Transparent, 1},
        {11, Int(1234), &M::Experience, 1234},
        {12, Int(1234), &M::Gold, 1234},
        {13, Int(1234), &M::DropItemId, 1234},
        {14, Int(1234), &M::DropChance, 1234},
        {21, {1}, &M::CriticalHits, 1},
        {22, Int(1234), &M::CriticalChance, 1234},
        {26, {1}, &M::MissesOften, 1},
        {28, {1}, &M::Floats, 1},
        {31, Int(3), &M::ConditionRankCount, 3},
        {32, ranks, &M::ConditionRanks, ranks},
        {33, Int(3), &M::AttributeRankCount, 3},
        {34, ranks, &M::AttributeRanks, ranks},
        {42, List(3), [](M& r) { return F(r.Actions.Count()); }, 3},
    });
}
