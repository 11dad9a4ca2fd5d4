// Chunk numbering of monster groups with their members and battle event
// pages, terrain, attributes and conditions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/QD_MonGroup.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

// Pins the chunk ids of monster groups and of the terrain, attribute and condition records. A
// group holds members and battle event pages, and a page holds a trigger, so the inner records
// have tables of their own while the outer ones check only a count or one nested field. Where ids
// run in step with an array or a rank, a loop appends the rows before ExpectChunkTable is called.
TEST(ChunkIds, MonGroupMember)
{
    using M = TQelMonGroupMonsterItem;
    ExpectChunkTable<M>(1, {
        {1, Int(1234), &M::MonsterId, 1234},
        {2, Int(1234), &M::X, 1234},
        {3, Int(1234), &M::Y, 1234},
        {4, {1}, &M::Hidden, 1},
    });
}

TEST(ChunkIds, BattleEventTrigger)
{
    using T = TQelBattleEventTrigger;
    // The trigger is part of a page and not a list item, so there is no item number. Chunk 1
    // spreads its flags over two bytes: 0x08 is bit 3 and 0x02 in the second byte is bit 9, which
    // gives 0x0208. Reading the bytes in the other order would give 0x0802.
    ExpectChunkTable<T>({
        // Bits 3 (turn) and 9 (battle command), little-endian.
        {1, {0x08, 0x02}, [](T& r) { return F(r.Flags()); }, 0x208},
        {2, Int(1234), &T::SwitchAId, 1234},
        {3, Int(1234), &T::SwitchBId, 1234},
        {4, Int(1234), &T::VariableId, 1234},
        {5, Int(1234), &T::VariableValue, 1234},
        {6, Int(1234), &T::TurnA, 1234},
        {7, Int(1234), &T::TurnB, 1234},
        {8, Int(1234), &T::FatigueMin, 1234},
        {9, Int(1234), &T::FatigueMax, 1234},
        {10, Int(1234), &T::MonsterIndex, 1234},
        {11, Int(1234), &T::MonsterHpMin, 1234},
        {12, Int(1234), &T::MonsterHpMax, 1234},
        {13, Int(1234), &T::HeroId, 1234},
        {14, Int(1234), &T::HeroHpMin, 1234},
        {15, Int(1234), &T::HeroHpMax, 1234},
        {16, Int(1234), &T::MonsterTurnIndex, 1234},
        {17, Int(1234), &T::MonsterTurnA, 1234},
        {18, Int(1234), &T::MonsterTurnB, 1234},
        {19, Int(1234), &T::HeroTurnId, 1234},
        {20, Int(1234), &T::HeroTurnA, 1234},
        {21, Int(1234), &T::HeroTurnB, 1234},
        {22, Int(1234), &T::CommandHeroId, 1234},
        {23, Int(1234), &T::CommandId, 1234},
    });
}

TEST(ChunkIds, BattleEventPage)
{
    using P = TQelBattleEventPageItem;
    // The inner chunk 2 of the trigger is SwitchAId, while chunk 2 of the page is the trigger
    // itself. The script bytes hold one line of code 10, and ScriptSize is a value of its own that
    // need not agree with them.
    ExpectChunkTable<P>(1, {
        {2, Record({{2, Int(1234)}}), [](P& r) { return F(r.Trigger.SwitchAId); }, 1234},
        {11, Int(1234), &P::ScriptSize, 1234},
        {12, {0x0A, 0x00, 0x00, 0x00}, [](P& r) { return F(r.Script.LineAt(0)->Code); }, 10},
    });
}

TEST(ChunkIds, MonGroup)
{
    using G = TQelMonGroupItem;
    // Chunks 2 and 11 are lists and are compared by count. TerrainCount in chunk 4 matches the
    // three bytes of TerrainSet in chunk 5, whose middle 0 shows that positions are kept.
    ExpectChunkTable<G>(1, {
        {1, Text("Slimes"), &G::Name, "Slimes"},
        {2, List(3), [](G& r) { return F(r.Members.Count()); }, 3},
        {3, Int(1), &G::AutoPlace, 1},
        {4, Int(3), &G::TerrainCount, 3},
        {5, {1, 0, 1}, &G::TerrainSet, std::vector<uint8_t>{1, 0, 1}},
        {6, {1}, &G::RandomAppearance, 1},
        {11, List(3), [](G& r) { return F(r.BattlePages.Count()); }, 3},
    });
}

TEST(ChunkIds, Ground)
{
    using G = TQelGroundItem;
    // StepDamage uses -5, so the row also proves that the sign survives the load. Chunks 7 and 9
    // use 0 where the other flags use 1, which is a test only for flags that start out set. Chunk
    // 15 is a nested sound whose chunk 1 is the file name, apart from the terrain's own name in
    // chunk 1.
    std::vector<TChunkRow<G>> rows = {
        {1, Text("Swamp"), &G::Name, "Swamp"},
        {2, Int(-5), &G::StepDamage, -5},
        {3, Int(50), &G::EncounterRate, 50},
        {4, Text("Marsh"), &G::Backdrop, "Marsh"},
        {5, {1}, &G::BoatPassable, 1},
        {6, {1}, &G::ShipPassable, 1},
        {7, {0}, &G::AirshipPassable, 0},
        {9, {0}, &G::AirshipLanding, 0},
        {11, {200}, &G::BushDepth, 200},
        {15, Record({{1, Text("Splash")}}), [](G& r) { return F(r.StepSound.FileName); }, "Splash"},
        {16, {1}, &G::SoundOnDamageOnly, 1},
        {17, Int(1), &G::BackdropKind, 1},
        {21, Text("Sky"), &G::Frame1Name, "Sky"},
        {22, {1}, &G::Frame1ScrollH, 1},
        {23, {1}, &G::Frame1ScrollV, 1},
        {24, Int(1234), &G::Frame1SpeedH, 1234},
        {25, Int(1234), &G::Frame1SpeedV, 1234},
        {30, {1}, &G::Frame2On, 1},
        {31, Text("Hills"), &G::Frame2Name, "Hills"},
        {32, {1}, &G::Frame2ScrollH, 1},
        {33, {1}, &G::Frame2ScrollV, 1},
        {34, Int(1234), &G::Frame2SpeedH, 1234},
        {35, Int(1234), &G::Frame2SpeedV, 1234},
        {40, Int(15), &G::SpecialConditions, 15},
        {45, Int(1234), &G::Unused45, 1234},
        {46, Int(1234), &G::GridBaseY, 1234},
        {47, Int(1234), &G::GridAngle, 1234},
        {48, Int(1234), &G::GridWidth, 1234},
    };
    // 41..44: the chances of battle conditions 1..4.
    for (int k = 0; k < 4; ++k)
        rows.push_back({41 + k, Int(77), [k](G& r) { return F(r.ConditionChances[size_t(k)]); }, 77});
    // The appended rows map chunk 41 + k to ConditionChances[k], so condition 1 is element 0 and
    // condition 4, in chunk 44, is element 3.
    ExpectChunkTable<G>(1, rows);
}

TEST(ChunkIds, Attrib)
{
    using A = TQelAttribItem;
    // AttribKind is a raw byte. The rates are left to the loop, because they are read through
    // Rate(rank) and not through a member pointer.
    std::vector<TChunkRow<A>> rows = {
        {1, Text("Fire"), &A::Name, "Fire"},
        {2, {200}, &A::AttribKind, 200},
    };
    // 11..15: the rates of ranks 0..4.
    for (int rank = 0; rank < 5; ++rank)
        rows.push_back({11 + rank, Int(1234), [rank](A& r) { return F(r.Rate(rank)); }, 1234});
    // Ranks count from 0, so chunk 11 is rank 0 and chunk 15 is rank 4. The lambdas are called in
    // here and hold their own copy of rank.
    ExpectChunkTable<A>(1, rows);
}

TEST(ChunkIds, Status)
{
    // Condition 2: condition 1 has resets and a load step of its own.
    using S = TQelStatusItem;
    // The HP and SP groups run in parallel: 61 to 64 belong to HP, and 65 to 68 repeat the same
    // four values for SP. An id off by four would reach the field of the other group.
    std::vector<TChunkRow<S>> rows = {
        {1, Text("Poison"), &S::Name, "Poison"},
        {2, {200}, &S::Persistence, 200},
        {3, Int(9), &S::Color, 9},
        {4, Int(70), &S::Priority, 70},
        {5, {200}, &S::Restriction, 200},
        {21, Int(1234), &S::MinTurns, 1234},
        {22, Int(1234), &S::RecoveryChance, 1234},
        {23, Int(1234), &S::DamageReleaseChance, 1234},
        {30, Int(1), &S::ParameterEffect, 1},
        {31, {1}, &S::AffectsAttack, 1},
        {32, {1}, &S::AffectsDefense, 1},
        {33, {1}, &S::AffectsSpirit, 1},
        {34, {1}, &S::AffectsAgility, 1},
        {35, Int(1234), &S::HitRate, 1234},
        {36, {1}, &S::Evasion, 1},
        {37, {1}, &S::Reflection, 1},
        {38, {1}, &S::EquipmentLock, 1},
        {39, Int(1234), &S::BattlePose, 1234},
        {41, {1}, &S::AttackSeal, 1},
        {42, Int(1234), &S::AttackSealLimit, 1234},
        {43, {1}, &S::SpiritSeal, 1},
        {44, Int(1234), &S::SpiritSealLimit, 1234},
        {45, Int(1), &S::HpEffectKind, 1},
        {46, Int(1), &S::SpEffectKind, 1},
        {61, Int(1234), &S::HpTurnPercent, 1234},
        {62, Int(1234), &S::HpTurnFixed, 1234},
        {63, Int(1234), &S::HpMapSteps, 1234},
        {64, Int(1234), &S::HpMapAmount, 1234},
        {65, Int(1234), &S::SpTurnPercent, 1234},
        {66, Int(1234), &S::SpTurnFixed, 1234},
        {67, Int(1234), &S::SpMapSteps, 1234},
        {68, Int(1234), &S::SpMapAmount, 1234},
    };
    // 11..15: the inflict rates of ranks 0..4.
    for (int rank = 0; rank < 5; ++rank)
        rows.push_back({11 + rank, Int(1234), [rank](S& r) { return F(r.InflictRate(rank)); }, 1234});
    // 51..55: the five messages.
    for (int k = 0; k < 5; ++k) {
        // Texts "msg0" to "msg4" differ per message, so a neighbour's text in the wrong slot would
        // not match.
        const std::string text = "msg" + std::to_string(k);
        rows.push_back({51 + k, Text(text), [k](S& r) { return F(r.Messages[size_t(k)]); }, text});
    }
    // Item 2 is passed here where the other tables of the file pass 1. The rows added by the loops
    // come last, so the table is not in id order.
    ExpectChunkTable<S>(2, rows);
}
