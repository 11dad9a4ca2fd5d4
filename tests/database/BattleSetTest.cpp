// Battle settings, battle commands, motion settings and job classes: chunk
// round trips, the resets that differ from the defaults, the placement
// formulas and the accessors' limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "database/QD_BattleSet.h"
#include "database/QD_Database.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

namespace {

// The record passed in must be a TQelBattle, as the cast is unchecked. DefeatContinues is listed
// once although two chunks carry it.
TFieldList BattleFields(TCatalogBaseItem& r)
{
    auto& b = static_cast<TQelBattle&>(r);
    return {F(b.AutoPlacement), F(b.DefeatContinues), F(b.Unused6),       F(b.BattleLayout),
            F(b.Unused9),       F(b.BattleCommands),  F(b.DefeatCommonEvent), F(b.SmallWindows),
            F(b.TranslucentWindows), F(b.DefeatTeleport), F(b.DefeatMap), F(b.DefeatX),
            F(b.DefeatY),       F(b.DefeatFacing)};
}

// The curves and command slots are listed by their raw bytes, so the seventh slot and the exact
// byte order are compared too, not just what the accessors return.
TFieldList JobFields(TCatalogBaseItem& r)
{
    auto& j = static_cast<TQelJobItem&>(r);
    return {F(j.Name),          F(j.Unused2),        F(j.TwoWeapons),       F(j.EquipmentLocked),
            F(j.AutoBattle),    F(j.StrongDefense),  F(j.Curves.Bytes),     F(j.ExpBase),
            F(j.ExpIncrease),   F(j.ExpCorrection),  F(j.BattlerAnimation), F(j.Learning),
            F(j.ConditionRankCount), F(j.ConditionRanks), F(j.AttributeRankCount), F(j.AttributeRanks),
            F(j.CommandSlots.Bytes)};
}

TFieldList CBAFields(TCatalogBaseItem& r)
{
    auto& c = static_cast<TQelCBADataItem&>(r);
    return {F(c.Unused2),    F(c.ShowAsAnimation), F(c.WeaponIndex),     F(c.MoveKind),
            F(c.Afterimage), F(c.RepeatCount),     F(c.Ranged),          F(c.ProjectileIndex),
            F(c.ProjectileSpeed), F(c.AnimationId), F(c.Pose)};
}

}  // namespace

TEST(BattleSet, FullRoundTrip)
{
    // The battle settings are a single record and take no id; the others are items of a list and
    // are made with id 1.
    ExpectFullRoundTrip([] { return std::make_unique<TQelBattle>(); }, BattleFields);
    ExpectFullRoundTrip([] { return std::make_unique<TQelJobItem>(1); }, JobFields);
    ExpectFullRoundTrip([] { return std::make_unique<TQelCBADataItem>(1); }, CBAFields);
    ExpectFullRoundTrip([] { return std::make_unique<TQelBattleCMDItem>(1); },
                        [](TCatalogBaseItem& r) {
                            auto& c = static_cast<TQelBattleCMDItem&>(r);
                            return TFieldList{F(c.Name), F(c.CommandKind)};
                        });
    ExpectFullRoundTrip([] { return std::make_unique<TQelJobLearningItem>(1); },
                        [](TCatalogBaseItem& r) {
                            auto& l = static_cast<TQelJobLearningItem&>(r);
                            return TFieldList{F(l.Level), F(l.SkillId)};
                        });
}

TEST(BattleSet, DamagedRecordsRaise)
{
    // Wrapping in TMake gives the two lambdas one common type to loop over.
    for (TMake make : {TMake([] { return std::make_unique<TQelBattle>(); }),
                       TMake([] { return std::make_unique<TQelJobItem>(1); })}) {
        ExpectFilledRecordDamageRaises(make);
    }
}

TEST(BattleSet, DefeatContinuesFromBothChunks)
{
    TQelBattle b;
    // Chunks 4 and 15 fill the same field and the one read last wins, whatever its number: 1 then
    // 0 gives 0, and the reverse order below gives 1.
    b.LoadFromBytes(Record({{4, Int(1)}, {15, Int(0)}}));
    EXPECT_EQ(b.DefeatContinues, 0);
    b.LoadFromBytes(Record({{15, Int(0)}, {4, Int(1)}}));
    EXPECT_EQ(b.DefeatContinues, 1);
    b.LoadFromBytes(Record({{15, Int(1)}}));
    EXPECT_EQ(b.DefeatContinues, 1);
    // Both chunks are written.
    auto bytes = b.SaveToBytes();
    TQelBattle only4, only15;
    only4.LoadFromBytes(bytes);
    EXPECT_EQ(only4.DefeatContinues, 1);
    // Chunk number, length 1, value 1. The loaded value alone could not show that both are
    // present, since either chunk is enough to set the field.
    std::vector<uint8_t> chunk4 = {4, 1, 1}, chunk15 = {15, 1, 1};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), chunk4.begin(), chunk4.end()), bytes.end());
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), chunk15.begin(), chunk15.end()), bytes.end());
}

TEST(BattleSet, ResetsAndNewCommand)
{
    TQelBattle b;
    b.LoadFromBytes(Hex("00"));
    EXPECT_TRUE(b.Unused9);
    EXPECT_EQ(b.DefeatCommonEvent, 1);
    EXPECT_EQ(b.DefeatMap, 1);
    // A reset is not an empty list: it holds one attack command with id 1, so a battle always
    // starts from at least that after loading a record without the chunk.
    ASSERT_EQ(b.BattleCommands.Count(), 1);
    TQelBattleCMDItem* cmd = b.BattleCommands.CommandAt(0);
    EXPECT_EQ(cmd->Id, 1);
    EXPECT_EQ(cmd->CommandKind, TQelBattleCMDItem::ckAttack);
    // Chunk 1 with length 0, then the end mark. The kind does not appear in the bytes, while the
    // empty name does.
    EXPECT_EQ(cmd->Name, "");
    // A command's name is written even when empty.
    EXPECT_EQ(cmd->SaveToBytes(), Hex("01 00 00"));
    TQelBattleCMDItem* added = b.BattleCommands.Add();
    EXPECT_EQ(added->CommandKind, 0);
    EXPECT_EQ(added->Name, "");

    // A lookup by id and one by index both raise. The list now has two commands, so index 2 is the
    // first one outside.
    ExpectRaisesMessage([&] { b.BattleCommands.CommandById(7); }, "Event script referenced a battle command that does not exist.");
    EXPECT_THROW(b.BattleCommands.CommandAt(2), Exception);

    TQelCBADataItem cba(1);
    cba.LoadFromBytes(Hex("00"));
    EXPECT_EQ(cba.AnimationId, 1);
    EXPECT_EQ(cba.Pose, 3);
}

TEST(BattleSet, JobCurvesRanksAndCommands)
{
    TQelJobItem job(1);
    job.LoadFromBytes(Hex("00"));
    // Reset curves: max SP 0, every other parameter 1.
    for (int level : {1, 50, 99}) {
        // The first argument is the parameter, 0 to 5, the second the level, 1 to 99. Parameter 1
        // is the one that resets to 0.
        EXPECT_EQ(job.CurveValue(0, level), 1);
        EXPECT_EQ(job.CurveValue(1, level), 0);
        EXPECT_EQ(job.CurveValue(5, level), 1);
    }
    // Outside those ranges the answer is 0 and nothing is raised, so level 100 differs from the 1
    // that level 99 gives.
    EXPECT_EQ(job.CurveValue(0, 100), 0);
    EXPECT_EQ(job.CurveValue(0, 0), 0);
    EXPECT_EQ(job.CurveValue(6, 1), 0);
    EXPECT_EQ(job.CurveValue(-1, 1), 0);
    job.Curves.SetValueAt(2, 99, 999);
    // Without the range check this would land on entry 3 * 99 + 99 = 396, which belongs to
    // parameter 4 at level 1.
    job.Curves.SetValueAt(3, 100, 5);  // ignored
    EXPECT_EQ(job.CurveValue(2, 99), 999);
    // Values are 16 bits wide, low byte first, with 99 levels per parameter. Parameter 2 at level
    // 99 is entry 2 * 99 + 98 = 296, so its bytes are at 592 and 593; 999 is stored as 231 and 3.
    EXPECT_EQ(job.Curves.Bytes[(2 * 99 + 98) * 2], 999 & 0xFF);
    EXPECT_EQ(job.Curves.Bytes[(2 * 99 + 98) * 2 + 1], 999 >> 8);

    // Slots 0..5 reset to -1, the seventh to 0.
    for (int slot = 0; slot <= 5; ++slot) EXPECT_EQ(job.BattleCommandAt(slot), -1) << slot;
    EXPECT_EQ(job.CommandSlots.RawAt(6), 0);
    // The seventh slot is kept in the bytes but is not a usable command: BattleCommandAt answers
    // -1 for it even after a value has been set. Only RawAt shows what is stored.
    job.CommandSlots.SetAt(6, 4);
    EXPECT_EQ(job.BattleCommandAt(6), -1);
    EXPECT_EQ(job.BattleCommandAt(-1), -1);
    job.CommandSlots.SetAt(2, 3);
    EXPECT_EQ(job.BattleCommandAt(2), 3);

    // Ranks: count 4, two stored bytes.
    job.LoadFromBytes(Record({{71, Int(4)}, {72, {0, 4}}, {73, Int(1)}, {74, {3}}}));
    EXPECT_EQ(job.ConditionRank(1), 0);
    EXPECT_EQ(job.ConditionRank(2), 4);
    EXPECT_EQ(job.ConditionRank(3), 2);
    EXPECT_EQ(job.ConditionRank(9), 2);
    EXPECT_EQ(job.AttributeRank(1), 3);
    EXPECT_EQ(job.AttributeRank(2), 2);
    EXPECT_EQ(job.Learning.LearningAt(0), nullptr);
}

TEST(BattleSet, JobRankSetsTrimmedOnSave)
{
    auto root = MakeRoot();
    // Saving a job looks at the sizes of these two tables, so they have to be set before
    // SaveToBytes is called.
    QelStatus->SetCount(3);
    QelAttrib->SetCount(5);
    TQelJobItem job(1);
    job.LoadFromBytes(Record({{71, Int(6)}, {72, {2, 0, 2, 2, 4, 2}}, {73, Int(5)}, {74, {2, 2, 1}}}));
    TQelJobItem back(1);
    back.LoadFromBytes(job.SaveToBytes());
    // The last entry that is not 2 is the fifth, the table has 3.
    EXPECT_EQ(back.ConditionRankCount, 3);
    EXPECT_EQ(back.ConditionRanks, (std::vector<uint8_t>{2, 0, 2}));
    // Here the table has 5 entries and the last rank other than 2 is the third, so the set shrinks
    // from 5 to 3. Nothing changes for a reader, as missing entries read as 2.
    EXPECT_EQ(back.AttributeRankCount, 3);
    EXPECT_EQ(back.AttributeRanks, (std::vector<uint8_t>{2, 2, 1}));
    for (int id = 1; id <= 5; ++id) EXPECT_EQ(back.AttributeRank(id), job.AttributeRank(id)) << id;

    TQelJobItem all2(1);
    // Setting a rank extends the count to that id even when the value is the default. Saving then
    // trims it all away, since no entry differs from 2.
    all2.SetConditionRank(3, 2);
    EXPECT_EQ(all2.ConditionRankCount, 3);
    TQelJobItem back2(1);
    back2.LoadFromBytes(all2.SaveToBytes());
    EXPECT_EQ(back2.ConditionRankCount, 0);

    EXPECT_EQ(QelJob->JobById(1)->Id, 1);
    ExpectRaisesMessage([&] { QelJob->JobById(2); }, "Event script referenced a job class that does not exist.");
}

TEST(BattlePlacement, WorkedExampleAndConditions)
{
    TQelBattle b;
    // n = 1, c = 0, no terrain, f = 0: w = 8, (288, 134).
    EXPECT_EQ(b.HeroPlaceX(0, 0, 0, 0, 1, 0), 288);
    // The hero mirrors the monster: a monster stands at w = 8 from the left, the hero at 320 - (8
    // + 24) = 288.
    EXPECT_EQ(b.HeroPlaceY(0, 0, 0, 1, 0), 134);
    EXPECT_EQ(b.MonsterPlaceX(0, 0, 0, 0, 1, 0), 8);
    EXPECT_EQ(b.MonsterPlaceY(0, 0, 0, 1, 0), 134);

    // The expected numbers are written out, so a change to the formulas or their tables shows up
    // by name. The offset is subtracted: 288 - 10 = 278 and 56 - 6 = 50. Where the side
    // alternates, even and odd indexes take opposite places, as with the monsters under c 3, who
    // stand 16 to either side of 160: 144, 176, 144, 176.
    struct Case {
        const char* what;
        int got, expected;
    } cases[] = {
        {"hero c1 like c0", b.HeroPlaceX(1, 0, 0, 0, 1, 0), 288},
        {"hero offset", b.HeroPlaceX(0, 0, 10, 0, 1, 0), 278},
        {"hero c2", b.HeroPlaceX(2, 0, 0, 0, 1, 0), 56},
        {"hero c2 offset", b.HeroPlaceX(2, 0, 6, 0, 1, 0), 50},
        {"hero c3 i0 (+1)", b.HeroPlaceX(3, 0, 0, 0, 2, 0), 280},
        {"hero c3 i1 (-1)", b.HeroPlaceX(3, 0, 0, 1, 2, 0), 24},
        {"hero c4", b.HeroPlaceX(4, 0, 5, 3, 4, 0), 167},
        {"hero y c3 alt", b.HeroPlaceY(3, 0, 0, 2, 0), 134},
        {"hero y c0 n2 i1", b.HeroPlaceY(0, 0, 1, 2, 0), 157},
        {"hero n4 i1 w", b.HeroPlaceX(0, 0, 0, 1, 4, 0), 320 - (10 + 24)},
        {"monster shift n2 i0", b.MonsterPlaceX(0, 0, 0, 0, 2, 0), 16 + 24},
        {"monster c2", b.MonsterPlaceX(2, 0, 0, 0, 2, 0), 280},
        {"monster c3 i0", b.MonsterPlaceX(3, 0, 0, 0, 5, 0), 144},
        {"monster c3 i1", b.MonsterPlaceX(3, 0, 0, 1, 5, 0), 176},
        {"monster c3 i2", b.MonsterPlaceX(3, 0, 0, 2, 5, 0), 144},
        {"monster c3 i3", b.MonsterPlaceX(3, 0, 0, 3, 5, 0), 176},
        {"monster c4 i0 (+1)", b.MonsterPlaceX(4, 0, 0, 0, 2, 0), 288},
        {"monster c4 i1 (-1)", b.MonsterPlaceX(4, 0, 0, 1, 2, 0), 16},
        {"monster y c4 alt", b.MonsterPlaceY(4, 0, 1, 2, 0), 134},
        {"monster y n3 i1", b.MonsterPlaceY(0, 0, 1, 3, 0), 157},
        {"monster y n7 i6 (row 7 keeps 1)", b.MonsterPlaceY(0, 0, 6, 7, 0), 157},
        {"formation 2 x", b.HeroPlaceX(0, 2, 0, 0, 1, 0), 284},
        {"formation 2 y", b.HeroPlaceY(0, 2, 0, 1, 0), 143},
    };
    // The calls were already made while the array was built; the loop just compares, so one wrong
    // value does not hide the others.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

    struct Facing {
        // For c 4 the facing follows the index: 1 for even, 0 for odd. For c 5, past the handled
        // values, the answer is 0, the same as for c 0.
        int c, i, expected;
    } facings[] = {{0, 0, 0}, {1, 0, 1}, {2, 3, 1}, {3, 2, 1}, {4, 0, 1}, {4, 1, 0}, {4, 2, 1}, {5, 0, 0}};
    for (const auto& f : facings) EXPECT_EQ(b.MonsterFacing(f.c, f.i), f.expected) << f.c << " " << f.i;
}

TEST(BattlePlacement, TerrainGridAndLargeGroups)
{
    auto root = MakeRoot();
    // The terrain is looked up in the global table by the last argument, so it has to be created
    // after the root and before any placement is asked for.
    TQelGroundItem* ground = QelGround->GetOrCreate(1);
    ground->GridWidth = 20000;
    ground->GridBaseY = 100;
    ground->GridAngle = 500;
    TQelBattle b;
    // Compare 288 and 134 without a terrain. Formation 2 alone would give 284, which is how the
    // check after this pair can tell the two sources apart.
    EXPECT_EQ(b.HeroPlaceX(0, 0, 0, 0, 1, 1), 286);
    EXPECT_EQ(b.HeroPlaceY(0, 0, 0, 1, 1), 128);
    // The terrain's grid wins over the formation's constants.
    EXPECT_EQ(b.HeroPlaceX(0, 2, 0, 0, 1, 1), 286);
    // A terrain that is not in the table counts as none.
    EXPECT_EQ(b.HeroPlaceX(0, 0, 0, 0, 1, 9), 288);
    EXPECT_EQ(b.HeroPlaceY(0, 0, 0, 1, 9), 134);

    // Groups beyond 8 use the 8-member row and its last column.
    EXPECT_EQ(b.MonsterPlaceX(0, 0, 0, 9, 12, 0), b.MonsterPlaceX(0, 0, 0, 7, 8, 0));
    EXPECT_EQ(b.MonsterPlaceY(0, 0, 9, 12, 0), 112 + 44);
    EXPECT_EQ(b.HeroPlaceY(0, 0, 8, 9, 0), b.HeroPlaceY(0, 0, 7, 8, 0));
    // An empty group counts as a group of one, which avoids a row number below the first.
    EXPECT_EQ(b.MonsterPlaceX(0, 0, 0, 0, 0, 0), b.MonsterPlaceX(0, 0, 0, 0, 1, 0));
    // An index past a shorter row takes that row's last column, not an
    // unused cell of the table.
    EXPECT_EQ(b.MonsterPlaceY(0, 0, 4, 3, 0), b.MonsterPlaceY(0, 0, 2, 3, 0));
    EXPECT_EQ(b.MonsterPlaceX(0, 0, 0, 5, 2, 0), b.MonsterPlaceX(0, 0, 0, 1, 2, 0));
}

TEST(BattleSet, IntegerChunkNumbers)
{
    using B = TQelBattle;
    // Chunks 4 and 15 both name DefeatContinues. The flags and lists, such as Unused9 and
    // BattleCommands, are no plain integers and are covered by the round trip.
    ExpectIntegerChunks<B>([] { return std::make_unique<B>(); },
                           {{2, &B::AutoPlacement},
                            {4, &B::DefeatContinues},
                            {6, &B::Unused6},
                            {7, &B::BattleLayout},
                            {15, &B::DefeatContinues},
                            {16, &B::DefeatCommonEvent},
                            {20, &B::SmallWindows},
                            {26, &B::DefeatMap},
                            {27, &B::DefeatX},
                            {28, &B::DefeatY},
                            {29, &B::DefeatFacing}});
    using C = TQelCBADataItem;
    // The numbers are not consecutive: Ranged has no entry here, and 9 is followed by 12. They
    // belong to the stored format, so a gap must not be closed up.
    ExpectIntegerChunks<C>([] { return std::make_unique<C>(1); },
                           {{2, &C::Unused2},
                            {3, &C::ShowAsAnimation},
                            {4, &C::WeaponIndex},
                            {5, &C::MoveKind},
                            {6, &C::Afterimage},
                            {7, &C::RepeatCount},
                            {9, &C::ProjectileIndex},
                            {12, &C::ProjectileSpeed},
                            {13, &C::AnimationId},
                            {14, &C::Pose}});
    using J = TQelJobItem;
    // Each rank count has its own chunk, apart from the bytes it counts in 72 and 74. That is why
    // a count and its bytes can disagree in a loaded record.
    ExpectIntegerChunks<J>([] { return std::make_unique<J>(1); },
                           {{41, &J::ExpBase},
                            {42, &J::ExpIncrease},
                            {43, &J::ExpCorrection},
                            {62, &J::BattlerAnimation},
                            {71, &J::ConditionRankCount},
                            {73, &J::AttributeRankCount}});
    using L = TQelJobLearningItem;
    ExpectIntegerChunks<L>([] { return std::make_unique<L>(1); }, {{1, &L::Level}, {2, &L::SkillId}});
    using K = TQelBattleCMDItem;
    // Chunk 1 of a command is its name, so the kind is the only integer left to check.
    ExpectIntegerChunks<K>([] { return std::make_unique<K>(1); }, {{2, &K::CommandKind}});
}
