// Monster groups, terrain, attributes and conditions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/QD_Database.h"
#include "database/QD_MonGroup.h"
#include "platform/Random.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

TEST(TurnTest, MatchesTable)
{
    // With a = 0 the count must equal b. With a above 0 it must be b or a later multiple of a: 3,
    // 5 matches 5 and 8 but not 6. The row 2, 3, 5 guards the lower bound, since 2 - 5 divides
    // evenly by 3 yet lies before the first match. A negative a does not match even when the count
    // equals b.
    struct Case {
        int count, a, b;
        bool expected;
    } cases[] = {
        {3, 0, 3, true},  {4, 0, 3, false}, {2, 0, 3, false}, {1, 2, 1, true},  {3, 2, 1, true},
        {4, 2, 1, false}, {0, 2, 1, false}, {5, 3, 5, true},  {8, 3, 5, true},  {2, 3, 5, false},
        {6, 3, 5, false}, {7, -1, 7, false},
    };
    for (const auto& c : cases) EXPECT_EQ(TurnMatches(c.count, c.a, c.b), c.expected) << c.count << " " << c.a << " " << c.b;
}

// --- Monster groups --------------------------------------------------------

namespace {

// Lists the flags first and then 22 numbers in the order of their chunks 2 to 23, the same order
// as in IntegerChunkNumbers below. A field added to the trigger belongs in both lists, since the
// round trip learns of it from here.
TFieldList TriggerFields(TQelBattleEventTrigger& t)
{
    return {F(t.TriggerFlags),   F(t.SwitchAId),    F(t.SwitchBId),        F(t.VariableId),   F(t.VariableValue),
            F(t.TurnA),          F(t.TurnB),        F(t.FatigueMin),       F(t.FatigueMax),   F(t.MonsterIndex),
            F(t.MonsterHpMin),   F(t.MonsterHpMax), F(t.HeroId),           F(t.HeroHpMin),    F(t.HeroHpMax),
            F(t.MonsterTurnIndex), F(t.MonsterTurnA), F(t.MonsterTurnB),   F(t.HeroTurnId),   F(t.HeroTurnA),
            F(t.HeroTurnB),      F(t.CommandHeroId), F(t.CommandId)};
}

}  // namespace

TEST(MonGroup, FullRoundTrip)
{
    // Each check gets a factory and a function listing the fields. The factory lets the helper
    // make as many fresh records as it needs, and the lister sees them through the common base
    // type.
    ExpectFullRoundTrip([] { return std::make_unique<TQelMonGroupMonsterItem>(1); },
                        [](TCatalogBaseItem& r) {
                            // The downcast is unchecked and relies on the factory in the same call
                            // making exactly this type; change the two together.
                            auto& m = static_cast<TQelMonGroupMonsterItem&>(r);
                            return TFieldList{F(m.MonsterId), F(m.X), F(m.Y), F(m.Hidden)};
                        });
    ExpectFullRoundTrip([] { return std::make_unique<TQelBattleEventTrigger>(); },
                        [](TCatalogBaseItem& r) { return TriggerFields(static_cast<TQelBattleEventTrigger&>(r)); });
    ExpectFullRoundTrip([] { return std::make_unique<TQelMonGroupItem>(1); },
                        [](TCatalogBaseItem& r) {
                            // Members and BattlePages are listed as whole lists, so the nested
                            // records take part in the group's round trip as well.
                            auto& g = static_cast<TQelMonGroupItem&>(r);
                            return TFieldList{F(g.Name),         F(g.Members),         F(g.AutoPlace),
                                              F(g.TerrainCount), F(g.TerrainSet),      F(g.RandomAppearance),
                                              F(g.BattlePages)};
                        });
}

TEST(MonGroup, BattlePageKeepsTriggerAndScript)
{
    TQelMonGroupItem group(4);
    // A new group already owns one page, so none has to be added. ItemAt takes an index from 0,
    // whereas PageById below takes an id from 1.
    TQelBattleEventPageItem* page = group.BattlePages.ItemAt(0);
    ASSERT_NE(page, nullptr);
    page->Trigger.SetFlags(TQelBattleEventTrigger::tfTurn | TQelBattleEventTrigger::tfCommand);
    page->Trigger.TurnA = 2;
    page->Trigger.TurnB = 1;
    // Removes whatever the new page's script starts with, so that the two lines added next are the
    // whole script and the count of 2 below is exact.
    page->Script.Clear();
    page->Script.Add(10110, 0, "Hello", {});
    // A line with code 0 ends the script, like the single line of an empty script.
    page->Script.Add(0, 0);

    TQelMonGroupItem back(4);
    // Loads into a second group, so nothing checked below can be left over from the one that was
    // filled.
    back.LoadFromBytes(group.SaveToBytes());
    ASSERT_EQ(back.BattlePages.Count(), 1);
    TQelBattleEventPageItem* p = back.BattlePages.PageById(1);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->Trigger.Has(TQelBattleEventTrigger::tfTurn));
    EXPECT_TRUE(p->Trigger.Has(TQelBattleEventTrigger::tfCommand));
    EXPECT_FALSE(p->Trigger.Has(TQelBattleEventTrigger::tfSwitchA));
    // The two flags together are 0x208, that is 512 + 8. This pins their stored bits, which Has
    // alone would not notice if the constants moved.
    EXPECT_EQ(p->Trigger.Flags(), 0x208);
    EXPECT_EQ(p->Trigger.TurnA, 2);
    ASSERT_EQ(p->Script.Count(), 2);
    EXPECT_EQ(p->Script.LineAt(0)->Code, 10110);
    EXPECT_EQ(p->Script.LineAt(0)->Text, "Hello");
    // An unknown page id gives null, while an unknown group id raises, so callers of PageById have
    // to test the result.
    EXPECT_EQ(back.BattlePages.PageById(2), nullptr);
}

TEST(MonGroup, ResetAndMissingChunks)
{
    TQelMonGroupItem group(1);
    // Members start empty but pages do not: a new group has no monsters and one page with id 1.
    EXPECT_EQ(group.Members.Count(), 0);
    EXPECT_EQ(group.Members.MemberAt(0), nullptr);
    ASSERT_EQ(group.BattlePages.Count(), 1);
    EXPECT_EQ(group.BattlePages.ItemAt(0)->Id, 1);
    // A page without scripts holds the empty script; a trigger without
    // chunk 1 has no condition bit.
    TQelBattleEventPageItem page(1);
    // Read from the inside out: chunk 2 of the trigger is the switch id 7, and chunk 2 of the page
    // is that trigger. Giving a switch id does not switch its condition on; the flags stay 0 until
    // chunk 1 says otherwise.
    page.LoadFromBytes(Record({{2, Record({{2, Int(7)}})}}));
    EXPECT_EQ(page.Trigger.Flags(), 0);
    EXPECT_EQ(page.Trigger.SwitchAId, 7);
    // The upper fatigue limit resets to 100 and not to 0.
    EXPECT_EQ(page.Trigger.FatigueMax, 100);
    ASSERT_EQ(page.Script.Count(), 1);
    EXPECT_EQ(page.Script.LineAt(0)->Code, 0);

    TQelMonGroupMonsterItem member(1);
    // A single zero byte is a record with no chunks, just the end mark, so every field must take
    // its reset value.
    member.LoadFromBytes(Hex("00"));
    EXPECT_EQ(member.MonsterId, 1);
    EXPECT_FALSE(member.Hidden);
}

TEST(MonGroup, AllowedOnTerrain)
{
    TQelMonGroupItem group(1);
    // Terrain t is byte t - 1 of the set: 1, 0, 1 allows terrain 1 and 3 and bars 2. Ids outside 1
    // to 3, zero and negative ones included, count as allowed.
    group.LoadFromBytes(Record({{4, Int(3)}, {5, {1, 0, 1}}}));
    EXPECT_TRUE(group.AllowedOnTerrain(1));
    EXPECT_FALSE(group.AllowedOnTerrain(2));
    EXPECT_TRUE(group.AllowedOnTerrain(3));
    EXPECT_TRUE(group.AllowedOnTerrain(7));
    EXPECT_TRUE(group.AllowedOnTerrain(0));
    EXPECT_TRUE(group.AllowedOnTerrain(-1));

    // A count larger than its stored block: the terrain past the block is
    // allowed (as outside the set), and never read from beyond the block.
    TQelMonGroupItem shortSet(1);
    // Chunk 4 promises six entries while chunk 5 holds two, so terrain 3 to 6 are inside the count
    // but have no byte.
    shortSet.LoadFromBytes(Record({{4, Int(6)}, {5, {0, 0}}}));
    EXPECT_FALSE(shortSet.AllowedOnTerrain(1));
    EXPECT_FALSE(shortSet.AllowedOnTerrain(2));
    for (int t = 3; t <= 6; ++t) EXPECT_TRUE(shortSet.AllowedOnTerrain(t)) << t;
    // ... and it is written so.
    TQelMonGroupItem back(1);
    back.LoadFromBytes(shortSet.SaveToBytes());
    // Saving fills the block up to the count with 1, turning the implied permission into stored
    // bytes. The answers stay the same before and after, also for terrain 7, which lies outside
    // the count.
    EXPECT_EQ(back.TerrainSet, (std::vector<uint8_t>{0, 0, 1, 1, 1, 1}));
    for (int t = 1; t <= 7; ++t) EXPECT_EQ(back.AllowedOnTerrain(t), shortSet.AllowedOnTerrain(t)) << t;

    TQelMonGroupItem built(1);
    // The set has to grow from nothing to reach terrain 3. The places for 1 and 2 are filled as
    // allowed, so barring one terrain does not bar those before it.
    built.SetAllowedOnTerrain(3, false);
    EXPECT_EQ(built.TerrainCount, 3);
    EXPECT_TRUE(built.AllowedOnTerrain(1));
    EXPECT_FALSE(built.AllowedOnTerrain(3));
}

TEST(MonGroup, DamagedRecordsRaise)
{
    ExpectFilledRecordDamageRaises([] { return std::make_unique<TQelMonGroupItem>(1); });
}

TEST(MonGroup, LookupRaises)
{
    // Comes first because the lookups below go through the global table and not through an object
    // of this test. The root holds one group, so id 2 is the first that is missing.
    auto root = MakeRoot();
    EXPECT_NE(QelMonGroup->MonGroupById(1), nullptr);
    ExpectRaisesMessage([&] { QelMonGroup->MonGroupById(2); }, "Event script referenced a monster group that does not exist.");
}

// --- Terrain ---------------------------------------------------------------

TEST(Ground, FullRoundTripAndReset)
{
    // The four condition chances are listed one by one, as they sit in an array and each has its
    // own chunk.
    ExpectFullRoundTrip([] { return std::make_unique<TQelGroundItem>(1); },
                        [](TCatalogBaseItem& r) {
                            auto& g = static_cast<TQelGroundItem&>(r);
                            return TFieldList{F(g.Name),          F(g.StepDamage),     F(g.EncounterRate),
                                              F(g.Backdrop),      F(g.BoatPassable),   F(g.ShipPassable),
                                              F(g.AirshipPassable), F(g.AirshipLanding), F(g.BushDepth),
                                              F(g.StepSound),     F(g.SoundOnDamageOnly), F(g.BackdropKind),
                                              F(g.Frame1Name),    F(g.Frame1ScrollH),  F(g.Frame1ScrollV),
                                              F(g.Frame1SpeedH),  F(g.Frame1SpeedV),   F(g.Frame2On),
                                              F(g.Frame2Name),    F(g.Frame2ScrollH),  F(g.Frame2ScrollV),
                                              F(g.Frame2SpeedH),  F(g.Frame2SpeedV),   F(g.SpecialConditions),
                                              F(g.ConditionChances[0]), F(g.ConditionChances[1]),
                                              F(g.ConditionChances[2]), F(g.ConditionChances[3]),
                                              F(g.Unused45),      F(g.GridBaseY),      F(g.GridAngle),
                                              F(g.GridWidth)};
                        });
    TQelGroundItem g(1);
    g.LoadFromBytes(Hex("00"));
    EXPECT_TRUE(g.AirshipPassable);  // no chunk 7: the airship flies over
    EXPECT_TRUE(g.AirshipLanding);
    // Several resets are not 0: encounters at 100, grid width 16000, fourth chance 5. A file that
    // lacks the chunk depends on them, so changing one changes what existing data means.
    EXPECT_EQ(g.EncounterRate, 100);
    EXPECT_EQ(g.StepSound.FileName, "(OFF)");
    EXPECT_EQ(g.GridWidth, 16000);
    EXPECT_EQ(g.ConditionChances[3], 5);
    // A reset record saves only its always-written chunks.
    EXPECT_EQ(g.SaveToBytes(), Record({{11, {0}}, {15, g.StepSound.SaveToBytes()}}));

    ExpectFilledRecordDamageRaises([] { return std::make_unique<TQelGroundItem>(1); });
}

TEST(Ground, BattleConditionRoll)
{
    TQelGroundItem g(1);
    // Without any bit set the roll gives 0, which stands for no condition.
    EXPECT_EQ(g.RollBattleCondition(), 0);
    // All four bits, 100 % for the first: condition 1 always.
    g.SpecialConditions = 15;
    g.ConditionChances = {100, 100, 100, 100};
    // Repeated because the roll is random: all four conditions would succeed, so any result other
    // than 1 would show a wrong order.
    for (int k = 0; k < 20; ++k) EXPECT_EQ(g.RollBattleCondition(), 1);
    // Only bits 2 and 3 (conditions 3 and 4), condition 3 never succeeds.
    g.SpecialConditions = 4 | 8;
    // The first two chances stay at 100 although their bits are off, so a roll that ignored the
    // bits would return 1 instead of 4.
    g.ConditionChances = {100, 100, 0, 100};
    EXPECT_EQ(g.RollBattleCondition(), 4);
    // Rolls are made only for set bits, in order 1..4: with one bit set a
    // single number is drawn.
    g.SpecialConditions = 2;
    g.ConditionChances = {15, 50, 10, 5};
    platform::seedRandom(77);
    // Predicts the roll by drawing the same number first. Numbers run from 0 to 99, so a chance of
    // 50 succeeds for 0 to 49, 100 always does and 0 never does.
    int expected = Random(100) < 50 ? 2 : 0;
    int second = Random(100);
    // Seeding again replays the sequence. After the roll the next number must equal the second one
    // drawn above, which holds if the roll used up exactly one; an extra draw would shift it.
    platform::seedRandom(77);
    EXPECT_EQ(g.RollBattleCondition(), expected);
    EXPECT_EQ(Random(100), second);
}

// --- Attributes ------------------------------------------------------------

TEST(Attrib, FullRoundTripAndRates)
{
    ExpectFullRoundTrip([] { return std::make_unique<TQelAttribItem>(1); },
                        [](TCatalogBaseItem& r) {
                            auto& a = static_cast<TQelAttribItem&>(r);
                            return TFieldList{F(a.Name),     F(a.AttribKind), F(a.Rates[0]), F(a.Rates[1]),
                                              F(a.Rates[2]), F(a.Rates[3]),   F(a.Rates[4])};
                        });
    TQelAttribItem a(2);
    // Chunks 11 to 15 belong to ranks 0 to 4, so chunk 13 replaces the middle rate and the other
    // four keep their resets.
    a.LoadFromBytes(Record({{13, Int(77)}}));
    int expected[] = {300, 200, 77, 50, 0};
    for (int rank = 0; rank < 5; ++rank) EXPECT_EQ(a.Rate(rank), expected[rank]);
    // A rank outside 0 to 4 gives a rate of 0 and neither raises nor reads past the array.
    EXPECT_EQ(a.Rate(5), 0);
    EXPECT_EQ(a.Rate(-1), 0);
}

// --- Conditions ------------------------------------------------------------

TEST(Status, FullRoundTrip)
{
    // Condition 2 (condition 1 drops messages 3 and 4 on loading).
    ExpectFullRoundTrip([] { return std::make_unique<TQelStatusItem>(2); },
                        [](TCatalogBaseItem& r) {
                            auto& s = static_cast<TQelStatusItem&>(r);
                            TFieldList f{F(s.Name),         F(s.Persistence),     F(s.Color),
                                         F(s.Priority),     F(s.Restriction),     F(s.MinTurns),
                                         F(s.RecoveryChance), F(s.DamageReleaseChance), F(s.ParameterEffect),
                                         F(s.AffectsAttack), F(s.AffectsDefense), F(s.AffectsSpirit),
                                         F(s.AffectsAgility), F(s.HitRate),       F(s.Evasion),
                                         F(s.Reflection),   F(s.EquipmentLock),   F(s.BattlePose),
                                         F(s.AttackSeal),   F(s.AttackSealLimit), F(s.SpiritSeal),
                                         F(s.SpiritSealLimit), F(s.HpEffectKind), F(s.SpEffectKind),
                                         F(s.HpTurnPercent), F(s.HpTurnFixed),    F(s.HpMapSteps),
                                         F(s.HpMapAmount),  F(s.SpTurnPercent),   F(s.SpTurnFixed),
                                         F(s.SpMapSteps),   F(s.SpMapAmount)};
                            // Rates and messages are arrays of five, added element by element so
                            // that a mix-up of two positions shows.
                            for (int k = 0; k < 5; ++k) f.push_back(F(s.InflictRates[k]));
                            for (int k = 0; k < 5; ++k) f.push_back(F(s.Messages[k]));
                            return f;
                        });
}

TEST(Status, ConditionOneResetsDifferently)
{
    TQelStatusItem death(1), other(2);
    death.LoadFromBytes(Hex("00"));
    other.LoadFromBytes(Hex("00"));
    // The reset values depend on the id: the same empty record gives condition 1 other values than
    // condition 2. A condition therefore needs its id before it is loaded or reset.
    EXPECT_EQ(death.Persistence, 1);
    EXPECT_EQ(death.Color, 5);
    EXPECT_EQ(death.Priority, 100);
    EXPECT_EQ(death.Restriction, 1);
    EXPECT_EQ(other.Persistence, 0);
    EXPECT_EQ(other.Color, 6);
    EXPECT_EQ(other.Priority, 50);
    EXPECT_EQ(other.Restriction, 0);

    // Condition 1 saved at colour 6 writes chunk 3 only when it differs from
    // the default 6: leaving it out would read back as 5.
    death.Color = 6;
    TQelStatusItem back(1);
    // Chunk 3 is missing from the saved bytes, so loading falls back on condition 1's own reset
    // and 6 turns into 5.
    back.LoadFromBytes(death.SaveToBytes());
    EXPECT_EQ(back.Color, 5) << "the default, not the reset, decides what is left out";

    // Messages 3 and 4 of condition 1 are emptied after loading.
    auto bytes = Record({{51, {'a'}}, {52, {'b'}}, {53, {'c'}}, {54, {'d'}}, {55, {'e'}}});
    // Chunks 51 to 55 fill Messages[0] to [4]. The same bytes go into both conditions, so the
    // difference below comes from the id alone.
    TQelStatusItem d1(1), d2(2);
    d1.LoadFromBytes(bytes);
    d2.LoadFromBytes(bytes);
    EXPECT_EQ(d1.Messages[0], "a");
    EXPECT_EQ(d1.Messages[1], "b");
    EXPECT_EQ(d1.Messages[2], "");
    EXPECT_EQ(d1.Messages[3], "");
    EXPECT_EQ(d1.Messages[4], "e");
    EXPECT_EQ(d2.Messages[2], "c");
    EXPECT_EQ(d2.Messages[3], "d");

    // The rates reset to different values per rank, 100 for rank 0 and 30 for rank 3; rank 5 is
    // outside the array and gives 0.
    EXPECT_EQ(other.InflictRate(0), 100);
    EXPECT_EQ(other.InflictRate(3), 30);
    EXPECT_EQ(other.InflictRate(5), 0);
}

TEST(Status, DamagedRecordsRaise)
{
    // Uses an id other than 1, so the special handling of condition 1 plays no part.
    ExpectFilledRecordDamageRaises([] { return std::make_unique<TQelStatusItem>(3); });
}

TEST(MonGroupTables, RootResetAndLookups)
{
    auto root = MakeRoot();
    ASSERT_EQ(QelStatus->Count(), 1);
    // Colour 5 shows that the table's first entry got the reset of condition 1 and not the general
    // one.
    EXPECT_EQ(QelStatus->StatusById(1)->Color, 5);
    EXPECT_EQ(ConditionTableSize(), 1);
    EXPECT_EQ(AttributeTableSize(), 1);
    struct Case {
        // Held as functions so that no lookup runs while the table is built; each one raises
        // inside the helper that expects it. The ids cover 0, one past the end and a negative one.
        std::function<void()> lookup;
        const char* message;
    } cases[] = {
        {[] { QelGround->GroundById(0); }, "Event script referenced terrain that does not exist."},
        {[] { QelAttrib->AttribById(2); }, "Event script referenced an attribute that does not exist."},
        {[] { QelStatus->StatusById(-1); }, "Event script referenced a condition that does not exist."},
    };
    for (const auto& c : cases) ExpectRaisesMessage(c.lookup, c.message);
}

TEST(MonGroupTables, IntegerChunkNumbers)
{
    using T = TQelBattleEventTrigger;
    // Ties each chunk number to one member. A round trip alone cannot notice two swapped numbers,
    // since saving and loading would swap them alike; files written elsewhere would then be
    // misread. Chunk 1 is absent because it holds the condition bits and not a number.
    ExpectIntegerChunks<T>([] { return std::make_unique<T>(); },
                           {{2, &T::SwitchAId},         {3, &T::SwitchBId},      {4, &T::VariableId},
                            {5, &T::VariableValue},     {6, &T::TurnA},          {7, &T::TurnB},
                            {8, &T::FatigueMin},        {9, &T::FatigueMax},     {10, &T::MonsterIndex},
                            {11, &T::MonsterHpMin},     {12, &T::MonsterHpMax},  {13, &T::HeroId},
                            {14, &T::HeroHpMin},        {15, &T::HeroHpMax},     {16, &T::MonsterTurnIndex},
                            {17, &T::MonsterTurnA},     {18, &T::MonsterTurnB},  {19, &T::HeroTurnId},
                            {20, &T::HeroTurnA},        {21, &T::HeroTurnB},     {22, &T::CommandHeroId},
                            {23, &T::CommandId}});
    using M = TQelMonGroupMonsterItem;
    ExpectIntegerChunks<M>([] { return std::make_unique<M>(1); }, {{1, &M::MonsterId}, {2, &M::X}, {3, &M::Y}});
    using G = TQelMonGroupItem;
    ExpectIntegerChunks<G>([] { return std::make_unique<G>(1); }, {{3, &G::AutoPlace}, {4, &G::TerrainCount}});
    using R = TQelGroundItem;
    ExpectIntegerChunks<R>([] { return std::make_unique<R>(1); },
                           {{2, &R::StepDamage},   {3, &R::EncounterRate}, {17, &R::BackdropKind},
                            {24, &R::Frame1SpeedH}, {25, &R::Frame1SpeedV}, {34, &R::Frame2SpeedH},
                            {35, &R::Frame2SpeedV}, {40, &R::SpecialConditions}, {45, &R::Unused45},
                            {46, &R::GridBaseY},   {47, &R::GridAngle},    {48, &R::GridWidth}});
    // An array element cannot be named by a member pointer, so chunks 41 to 44 are loaded by hand.
    // The value 1234 also shows that loading does not cut a chance down to 100.
    for (int k = 0; k < 4; ++k) {
        R g(1);
        g.LoadFromBytes(Record({{41 + k, Int(1234)}}));
        EXPECT_EQ(g.ConditionChances[static_cast<size_t>(k)], 1234) << k;
    }
    using S = TQelStatusItem;
    // Made with id 2, as condition 1 has resets of its own.
    ExpectIntegerChunks<S>([] { return std::make_unique<S>(2); },
                           {{3, &S::Color},           {4, &S::Priority},       {21, &S::MinTurns},
                            {22, &S::RecoveryChance}, {23, &S::DamageReleaseChance}, {30, &S::ParameterEffect},
                            {35, &S::HitRate},        {39, &S::BattlePose},    {42, &S::AttackSealLimit},
                            {44, &S::SpiritSealLimit}, {45, &S::HpEffectKind}, {46, &S::SpEffectKind},
                            {61, &S::HpTurnPercent},  {62, &S::HpTurnFixed},   {63, &S::HpMapSteps},
                            {64, &S::HpMapAmount},    {65, &S::SpTurnPercent}, {66, &S::SpTurnFixed},
                            {67, &S::SpMapSteps},     {68, &S::SpMapAmount}});
    // Conditions and attributes both keep their five rates in chunks 11 to 15, so one loop checks
    // the two types.
    for (int k = 0; k < 5; ++k) {
        S s(2);
        s.LoadFromBytes(Record({{11 + k, Int(1234)}}));
        EXPECT_EQ(s.InflictRate(k), 1234) << k;
        TQelAttribItem a(1);
        a.LoadFromBytes(Record({{11 + k, Int(1234)}}));
        EXPECT_EQ(a.Rate(k), 1234) << k;
    }
}
