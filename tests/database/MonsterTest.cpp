// Battler animation sets and monsters: chunk round trips, the 32 reset poses
// and weapons, the pose cycle, the monster's rank defaults and actions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "database/QD_Database.h"
#include "database/QD_Monster.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

namespace {

// Takes the base type so that it can be handed to the round trip directly. The cast inside is
// unchecked, so it may be paired with nothing but a factory that makes monsters.
TFieldList MonsterFields(TCatalogBaseItem& r)
{
    auto& m = static_cast<TQelMonsterItem&>(r);
    // Each rank set appears with its count, because the two are stored in separate chunks and may
    // disagree.
    return {F(m.Name),      F(m.GraphicName), F(m.Hue),        F(m.MaxHp),      F(m.MaxSp),
            F(m.Attack),    F(m.Defense),     F(m.Spirit),     F(m.Agility),    F(m.Transparent),
            F(m.Experience), F(m.Gold),       F(m.DropItemId), F(m.DropChance), F(m.CriticalHits),
            F(m.CriticalChance), F(m.MissesOften), F(m.Floats), F(m.ConditionRankCount), F(m.ConditionRanks),
            F(m.AttributeRankCount), F(m.AttributeRanks), F(m.Actions)};
}

// The same arrangement for one action; it must be paired with the action factory.
TFieldList ActFields(TCatalogBaseItem& r)
{
    auto& a = static_cast<TQelMonsterActItem&>(r);
    return {F(a.ActionKind),   F(a.BasicAction),   F(a.SkillId),  F(a.TransformTo), F(a.ConditionKind),
            F(a.ConditionA),   F(a.ConditionB),    F(a.ConditionSwitchId), F(a.SwitchOnAfter), F(a.SwitchOnId),
            F(a.SwitchOffAfter), F(a.SwitchOffId), F(a.Rating)};
}

}  // namespace

TEST(Monster, FullRoundTripAndDamage)
{
    ExpectFullRoundTrip([] { return std::make_unique<TQelMonsterItem>(1); }, MonsterFields);
    ExpectFullRoundTrip([] { return std::make_unique<TQelMonsterActItem>(1); }, ActFields);
    ExpectFullRoundTrip([] { return std::make_unique<TQelAnimation2Item>(1); },
                        [](TCatalogBaseItem& r) {
                            // Poses and weapons are compared as whole lists, which takes in the 32
                            // entries each one starts with.
                            auto& a = static_cast<TQelAnimation2Item&>(r);
                            return TFieldList{F(a.Name), F(a.FrameTime), F(a.Poses), F(a.Weapons)};
                        });
    ExpectFullRoundTrip([] { return std::make_unique<TQelBattleMyCharacterItem>(1); },
                        [](TCatalogBaseItem& r) {
                            auto& p = static_cast<TQelBattleMyCharacterItem&>(r);
                            return TFieldList{F(p.Name), F(p.SheetName), F(p.Row), F(p.ShowAsAnimation),
                                              F(p.AnimationId)};
                        });
    ExpectFullRoundTrip([] { return std::make_unique<TQelCBAWeaponItem>(1); },
                        [](TCatalogBaseItem& r) {
                            auto& w = static_cast<TQelCBAWeaponItem&>(r);
                            return TFieldList{F(w.Name), F(w.SheetName), F(w.Row)};
                        });
    // Every lambda has a type of its own, so each is wrapped in TMake to give the list a single
    // element type.
    for (TMake make : {TMake([] { return std::make_unique<TQelMonsterItem>(1); }),
                       TMake([] { return std::make_unique<TQelAnimation2Item>(1); })}) {
        ExpectFilledRecordDamageRaises(make);
    }
}

TEST(Animation2, NewSetHasThirtyTwoPosesAndWeapons)
{
    TQelAnimation2Item set(1);
    ASSERT_EQ(set.Poses.Count(), 32);
    ASSERT_EQ(set.Weapons.Count(), 32);
    const char* names[] = {"Idle Stance", "Right Hand", "Left Hand",    "Skill",         "Dead",    "Damage",
                           "Bad Status",  "Defend",     "Walking Left", "Walking Right", "Victory", "Item"};
    // The first twelve poses have reset names and the other twenty none. The array is used again
    // at the end to recognise a set that was reset after loading.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(set.Poses.PoseAt(i)->Name, names[i]) << i;
    for (int i = 12; i < 32; ++i) EXPECT_EQ(set.Poses.PoseAt(i)->Name, "") << i;
    // Index and id differ by one: index 0 is pose 1 and index 31 is pose 32.
    EXPECT_EQ(set.Poses.PoseAt(0)->Id, 1);
    EXPECT_EQ(set.Poses.PoseAt(31)->Id, 32);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(set.Weapons.WeaponAt(i)->Name, "");
    EXPECT_EQ(set.Poses.PoseAt(5)->AnimationId, 1);

    // Poses and weapons raise on a bad index at either end, whereas an action list gives null.
    ExpectRaisesMessage([&] { set.Poses.PoseAt(32); }, "Event script referenced a battle pose that does not exist.");
    ExpectRaisesMessage([&] { set.Weapons.WeaponAt(-1); }, "Event script referenced a weapon animation that does not exist.");

    // A pose list in the file replaces the 32 reset poses.
    TQelBattleMyCharacter poses;
    poses.SetCount(2);
    poses.ItemAt(1)->Name = "Only";
    TWriteStream w;
    poses.SaveToStream(w);
    TQelAnimation2Item loaded(1);
    loaded.LoadFromBytes(Record({{10, w.Data()}}));
    ASSERT_EQ(loaded.Poses.Count(), 2);
    // The loaded pose is nameless and not "Idle Stance": the reset names belong to a new set, and
    // a list from the file does not get them by position.
    EXPECT_EQ(loaded.Poses.PoseAt(0)->Name, "");
    EXPECT_EQ(loaded.Poses.PoseAt(1)->Name, "Only");
    EXPECT_EQ(loaded.Weapons.Count(), 32) << "no chunk 11: the reset weapons stay";

    // Loaded again without chunk 10, every set is back at its 32 reset
    // poses, whatever poses the load before left: 2 of them, 32 with other
    // ids, or ids 1..32 with other values.
    std::vector<std::vector<uint8_t>> before = {w.Data()};
    for (int odd : {40, 0, 1}) {
        // Ids 1..32 with `odd` in place of 32 (40), of 1 (0), or none (1).
        TQelBattleMyCharacter other;
        for (int id = 1; id <= 32; ++id) {
            // For 40, ids 1 to 31 stay and 32 becomes 40; for 0, id 1 becomes 0 and the rest stay;
            // for 1, all ids stay as they are.
            const int give = odd == 40 && id == 32 ? 40 : odd == 0 && id == 1 ? 0 : id;
            // Row 3 differs from the reset 0, so a pose kept from the earlier load shows up even
            // where its id is right.
            other.GetOrCreate(give)->Row = 3;
        }
        // Index 12 is the first pose whose reset name is empty, so a name left behind there would
        // be seen.
        other.ItemAt(12)->Name = "Thirteen";
        before.push_back(other.SaveToBytes());
    }
    for (const auto& first : before) {
        loaded.LoadFromBytes(Record({{10, first}}));
        // The same object is loaded twice on purpose. A check that merely counted poses or
        // compared ids would take the last list for a fresh one and keep its rows.
        loaded.LoadFromBytes(Record({}));
        ASSERT_EQ(loaded.Poses.Count(), 32);
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(loaded.Poses.PoseAt(i)->Id, i + 1);
            EXPECT_EQ(loaded.Poses.PoseAt(i)->Row, 0);
            EXPECT_EQ(loaded.Poses.PoseAt(i)->Name, i < 12 ? names[i] : "") << i;
        }
    }
}

TEST(Animation2, PoseFrameStep)
{
    TQelAnimation2Item set(1);
    struct Case {
        // The step is the counter divided by the frame time, held between 0 and 2: with 20,
        // counter 39 gives 1, 40 gives 2 and 4000 still 2. A frame time of 0 or less works as 1,
        // which avoids a division by zero, and a negative counter gives step 0.
        int frameTime, counter, step;
    } cases[] = {{20, 0, 0}, {20, 19, 0}, {20, 20, 1}, {20, 39, 1}, {20, 40, 2}, {20, 4000, 2},
                 {1, 1, 1},  {1, 5, 2},   {0, 3, 2},   {-5, 1, 1},  {20, -3, 0}};
    for (const auto& c : cases) {
        set.FrameTime = c.frameTime;
        EXPECT_EQ(set.PoseFrameStep(c.counter), c.step) << c.frameTime << " " << c.counter;
    }
}

TEST(Monster, RanksAndActions)
{
    TQelMonsterItem m(1);
    // Both counts exceed their stored bytes: four condition ranks with two bytes, three attribute
    // ranks with one. The rank for id n is byte n - 1.
    m.LoadFromBytes(Record({{31, Int(4)}, {32, {3, 0}}, {33, Int(3)}, {34, {4}}}));
    EXPECT_EQ(m.ConditionRank(1), 3);
    EXPECT_EQ(m.ConditionRank(2), 0);
    EXPECT_EQ(m.ConditionRank(3), 1) << "past the stored bytes";
    EXPECT_EQ(m.ConditionRank(9), 1) << "outside the count";
    EXPECT_EQ(m.AttributeRank(1), 4);
    // Missing attribute ranks read as 2 but missing condition ranks as 1; the two sets do not
    // share a default. This holds past the stored bytes as well as outside the count.
    EXPECT_EQ(m.AttributeRank(2), 2);
    EXPECT_EQ(m.AttributeRank(7), 2);

    // No chunk 42: one basic attack, always, rating 50.
    ASSERT_EQ(m.Actions.Count(), 1);
    TQelMonsterActItem* act = m.Actions.ActionAt(0);
    EXPECT_EQ(act->Id, 1);
    EXPECT_EQ(act->ActionKind, TQelMonsterActItem::akBasic);
    EXPECT_EQ(act->BasicAction, TQelMonsterActItem::baAttack);
    EXPECT_EQ(act->ConditionKind, TQelMonsterActItem::ckAlways);
    EXPECT_EQ(act->Rating, 50);
    // Past the end an action lookup gives null, so a loop over the actions can test for it.
    EXPECT_EQ(m.Actions.ActionAt(1), nullptr);

    // None of these chunks was in the record, so the values are the resets of a new monster.
    EXPECT_EQ(m.MaxHp, 10);
    EXPECT_EQ(m.Agility, 10);
    EXPECT_EQ(m.DropChance, 100);
    EXPECT_EQ(m.CriticalChance, 30);
}

TEST(Monster, RankSetsTrimmedToMissingValues)
{
    auto root = MakeRoot();
    // Both tables are larger than the rank counts of 5 and 4 used here, so the shortening seen
    // below comes from the values and not from a small table.
    QelStatus->SetCount(8);
    QelAttrib->SetCount(8);
    TQelMonsterItem m(1);
    m.LoadFromBytes(Record({{31, Int(5)}, {32, {1, 4, 1, 1, 1}}, {33, Int(4)}, {34, {2, 2, 1, 2}}}));
    TQelMonsterItem back(1);
    back.LoadFromBytes(m.SaveToBytes());
    // Ranks equal to the missing value are dropped from the end: 1, 4, 1, 1, 1 becomes 1, 4, since
    // absent entries read as 1 anyway. The leading 1 stays, as it keeps 4 in second place. For
    // attributes just the last 2 goes.
    EXPECT_EQ(back.ConditionRankCount, 2);
    EXPECT_EQ(back.ConditionRanks, (std::vector<uint8_t>{1, 4}));
    EXPECT_EQ(back.AttributeRankCount, 3);
    EXPECT_EQ(back.AttributeRanks, (std::vector<uint8_t>{2, 2, 1}));

    // Lengthened through the setters, the new entries take the missing value.
    TQelMonsterItem built(2);
    // Setting rank 3 on an empty set fills places 1 and 2 with 1, so those conditions behave as
    // before. The attribute set fills with 2 in the same way.
    built.SetConditionRank(3, 4);
    EXPECT_EQ(built.ConditionRanks, (std::vector<uint8_t>{1, 1, 4}));
    built.SetAttributeRank(2, 0);
    EXPECT_EQ(built.AttributeRanks, (std::vector<uint8_t>{2, 0}));

    EXPECT_EQ(QelMonster->MonsterById(1)->Id, 1);
    EXPECT_EQ(QelAnimation2->Animation2ById(1)->Poses.Count(), 32);
    // Here the argument is an index from 0, not an id, so 0 is valid for this lookup and raises
    // for the one by id.
    EXPECT_EQ(QelAnimation2->Animation2At(0)->Id, 1);
    struct Case {
        std::function<void()> lookup;
        const char* message;
    } cases[] = {
        {[] { QelMonster->MonsterById(2); }, "Event script referenced a monster that does not exist."},
        {[] { QelAnimation2->Animation2ById(0); }, "Event script referenced a battle animation that does not exist."},
        {[] { QelAnimation2->Animation2At(1); }, "Event script referenced a battle animation that does not exist."},
    };
    for (const auto& c : cases) ExpectRaisesMessage(c.lookup, c.message);
}

TEST(Monster, IntegerChunkNumbers)
{
    using M = TQelMonsterItem;
    // Fixes the chunk numbers apart from the round trip, which would still pass if two of them
    // were swapped for both reading and writing.
    ExpectIntegerChunks<M>([] { return std::make_unique<M>(1); },
                           {{3, &M::Hue},
                            {4, &M::MaxHp},
                            {5, &M::MaxSp},
                            {6, &M::Attack},
                            {7, &M::Defense},
                            {8, &M::Spirit},
                            {9, &M::Agility},
                            {11, &M::Experience},
                            {12, &M::Gold},
                            {13, &M::DropItemId},
                            {14, &M::DropChance},
                            {22, &M::CriticalChance},
                            {31, &M::ConditionRankCount},
                            {33, &M::AttributeRankCount}});
    using A = TQelMonsterActItem;
    ExpectIntegerChunks<A>([] { return std::make_unique<A>(1); },
                           {{3, &A::SkillId},
                            {4, &A::TransformTo},
                            {6, &A::ConditionA},
                            {7, &A::ConditionB},
                            {8, &A::ConditionSwitchId},
                            {10, &A::SwitchOnId},
                            {12, &A::SwitchOffId},
                            {13, &A::Rating}});
    using S = TQelAnimation2Item;
    ExpectIntegerChunks<S>([] { return std::make_unique<S>(1); }, {{2, &S::FrameTime}});
    using P = TQelBattleMyCharacterItem;
    // ShowAsAnimation is checked together with the numbers, so it must remain an integer member
    // and not become a bool.
    ExpectIntegerChunks<P>([] { return std::make_unique<P>(1); },
                           {{3, &P::Row}, {4, &P::ShowAsAnimation}, {5, &P::AnimationId}});
}
