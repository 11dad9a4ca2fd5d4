// The troop of a battle: who appears, the battle condition's adjustment,
// positions, facing and gauges; the monster's choice of action; transform;
// the troop's queries; the monster sprite's timers and drawing.
#include "state/QGD_Monster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "database/QD_Animation.h"
#include "database/QD_BattleSet.h"
#include "database/QD_Database.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Monster.h"
#include "database/QD_Player.h"
#include "database/QD_Resource.h"
#include "platform/Random.h"
#include "scenes/QS_Battle.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/QGD_Screen.h"
#include "state/QGD_System.h"
#include "tests/support/BoardImage.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualTime.h"
#include "tools/kit/ImageFiles.h"

namespace {

// A 40x40 monster picture: a green body on a transparent ground with a red
// eye on its left, so that the mirrored sheet is told apart.
std::string BlobPng()
{
    // The sheet has three palette indices: 0 the transparent ground, 1 the green body, 2 the red
    // eye. The pixel tests further down rely on this geometry and on these colours.
    tools::IndexedImage img;
    img.width = img.height = 40;
    img.pixels.assign(1600, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // The body is a disc around (20, 22), two rows below the middle of the picture. The
            // eye is a small disc around (10, 15), set after the body because it lies inside it
            // and has to overwrite index 1.
            const int dx = x - 20, dy = y - 22;
            if (dx * dx + dy * dy < 17 * 17) img.pixels[size_t(y * 40 + x)] = 1;
            if ((x - 10) * (x - 10) + (y - 15) * (y - 15) < 10) img.pixels[size_t(y * 40 + x)] = 2;
        }
    img.palette = {0, 0, 0, 40, 200, 60, 230, 30, 30};
    const std::vector<uint8_t> bytes = tools::encodePng8(img);
    return std::string(bytes.begin(), bytes.end());
}

// Each test gets a fresh database of three monsters, one troop and four heroes, with the state
// records built on it. Tests fill in the troop and the action entries first and then call
// SetupTroop, which builds the live monsters from them.
class Troop : public ::testing::Test {
protected:
    // The database lists are filled before the state records are created, and TearDown takes
    // everything down in exactly the reverse order, the database root last.
    void SetUp() override
    {
        GameFolder = game.path();
        game.write("Monster/Blob.png", BlobPng());
        root = std::make_unique<TQelDatabaseRoot>();
        TQelDatabaseRoot::ResetList(*QelMonster, 3);
        TQelDatabaseRoot::ResetList(*QelMonGroup, 1);
        TQelDatabaseRoot::ResetList(*QelSkill, 4);
        TQelDatabaseRoot::ResetList(*QelStatus, 4);
        TQelDatabaseRoot::ResetList(*QelAnimation, 2);
        for (int id = 1; id <= 3; ++id) {
            TQelMonsterItem& m = Mon(id);
            m.Name = "Blob" + std::to_string(id);
            m.GraphicName = "Blob";
            // Cleared so that the entries a test adds start at index 0; ActionAt(n) and the
            // positions in ActionWeights() depend on it.
            m.Actions.Clear();
        }
        // Monsters 1 and 2 differ in opposite directions, 100 HP and 50 SP against 60 HP and 80
        // SP, so a transform either way has one maximum going up and the other going down.
        Mon(1).MaxHp = 100, Mon(1).MaxSp = 50, Mon(1).Agility = 30;
        Mon(2).MaxHp = 60, Mon(2).MaxSp = 80, Mon(2).Agility = 41, Mon(2).Hue = 120;
        // Four heroes of 100 HP and no SP, all in the party.
        TQelDatabaseRoot::ResetList(*QelPlayer, 4);
        // The curve is flat over all 99 levels, so the tests that change a hero's level do not
        // shift the HP percentages with it.
        for (TQelPlayerItem& h : *QelPlayer)
            for (int level = 1; level <= 99; ++level) h.Curves.SetValueAt(0, level, 100);
        QelSystem->PartyCount = 0;
        CreateSystemRecord();
        CreateScreenRecord();
        CreateMonsterTroop();
        QelgPlayer = new TQelgPlayer();
        QelgPartyInfo = new TQelgPartyInfo();
        BattleScene = &battle;
        QelgSystem->SceneId = 2;
        // party[i] is the hero with id i + 1. All stand at x 240, to the right of the places the
        // tests give to unmirrored monsters up to x 200.
        for (int i = 0; i < 4; ++i) {
            party.push_back(QelgPlayer->HeroById(i + 1));
            party.back()->Hp = 100;
            party.back()->ScreenX = 240;
        }
        SetPartySize(4);
        // The fixed seed makes the random draws, and so the measured frequencies, the same in
        // every run.
        platform::seedRandom(4321);
    }
    void TearDown() override
    {
        // The global points at the fixture's own member, so it is cleared before that member goes
        // away.
        BattleScene = nullptr;
        delete QelgPartyInfo;
        QelgPartyInfo = nullptr;
        delete QelgPlayer;
        QelgPlayer = nullptr;
        FreeMonsterTroop();
        FreeScreenRecord();
        FreeSystemRecord();
        root.reset();
        GameFolder.clear();
    }

    static TQelMonsterItem& Mon(int id) { return *QelMonster->MonsterById(id); }
    static TQelMonGroupItem& Group() { return *QelMonGroup->MonGroupById(1); }
    static TQelSkillItem& Skill(int id) { return *QelSkill->SkillById(id); }
    // Adds to the database record, not to the live troop: a member appears only with the next
    // SetupTroop. Its index in the troop is the order in which it was added.
    static void AddMember(int monsterId, int x, int y, bool hidden = false)
    {
        TQelMonGroupMonsterItem& m = *Group().Members.Add();
        m.MonsterId = monsterId;
        m.X = x;
        m.Y = y;
        m.Hidden = hidden;
    }
    // Sets just the rating. An entry left like this is a basic action, which the pattern condition
    // test relies on.
    static TQelMonsterActItem& AddAction(int monsterId, int rating)
    {
        TQelMonsterActItem& a = *Mon(monsterId).Actions.Add();
        a.Rating = rating;
        return a;
    }
    // A troop of one monster 1 (the first member), alive at full HP.
    TQelgMonsterItem& Single()
    {
        // A member is added only to an empty group, so tests can call this once per case in a loop
        // without the troop growing, and a test that has added its own members keeps them.
        if (Group().Members.Count() == 0) AddMember(1, 100, 100);
        QelgMonster->SetupTroop(1);
        return *QelgMonster->MonsterAt(0);
    }

    testsupport::VirtualClockScope time;
    testsupport::TempFolder game;
    std::unique_ptr<TQelDatabaseRoot> root;
    TQelBattleScene battle;
    // Borrowed pointers: the heroes belong to QelgPlayer, which TearDown deletes.
    std::vector<TQelgPlayerItem*> party;

    // The first n heroes are the party.
    static void SetPartySize(int n)
    {
        // The list holds hero ids, which count from 1, while the target indices of actions are
        // positions in it and count from 0.
        QelgPartyInfo->Members.clear();
        for (int id = 1; id <= n; ++id) QelgPartyInfo->Members.push_back(id);
    }
};

// ------------------------------------------------------------ setting up

TEST_F(Troop, RandomAppearanceSparesTheFirstPresentMemberAndDrawsNineInFifteenForLaterOnes)
{
    // The first member is hidden, so the second is the first present one and must appear in every
    // run; only the third is left to chance.
    AddMember(1, 50, 100, true);
    AddMember(1, 100, 100);
    AddMember(1, 150, 100);
    Group().RandomAppearance = true;
    int third = 0;
    const int runs = 1500;
    for (int r = 0; r < runs; ++r) {
        QelgMonster->SetupTroop(1);
        EXPECT_FALSE(QelgMonster->MonsterAt(0)->Present);
        ASSERT_TRUE(QelgMonster->MonsterAt(1)->Present);
        third += QelgMonster->MonsterAt(2)->Present;
    }
    // With 1500 runs the standard deviation of the share is about 0.013, so 0.04 allows roughly
    // three of them around 0.6.
    EXPECT_NEAR(double(third) / runs, 9.0 / 15, 0.04);

    // Without random appearance the third member is there after a single setup. Live ids are the
    // index plus 1, and HP and SP start at the record's maxima.
    Group().RandomAppearance = false;
    QelgMonster->SetupTroop(1);
    EXPECT_TRUE(QelgMonster->MonsterAt(2)->Present);
    EXPECT_EQ(QelgMonster->GroupId, 1);
    EXPECT_EQ(QelgMonster->MonsterAt(2)->Id, 3);
    EXPECT_EQ(QelgMonster->MonsterAt(2)->Hp, 100);
    EXPECT_EQ(QelgMonster->MonsterAt(2)->Sp, 50);
}

// Condition 3 holds only with automatic placement and more than one hero, and else becomes 1;
// condition 4 needs automatic placement and more than one visible monster, and else becomes 2.
// Each looks at one side only: {3, true, 2, 1} stays 3 although a single monster is visible, and
// {4, true, 1, 2} stays 4 although the party is one hero.
TEST_F(Troop, AdjustsSurroundConditionsToTheSidesThatCanBeSurrounded)
{
    struct Case {
        int condition;
        bool autoPlacement;
        int partySize;
        int visible;
        int expected;
    };
    const Case cases[] = {
        {3, true, 1, 3, 1},  {3, false, 4, 3, 1}, {3, true, 2, 1, 3}, {4, true, 4, 1, 2}, {4, false, 4, 3, 2},
        {4, true, 1, 2, 4},  {0, false, 1, 1, 0}, {1, false, 1, 1, 1}, {2, true, 1, 1, 2},
    };
    for (const Case& c : cases) {
        Group().Members.Clear();
        // The first c.visible members are shown and the rest hidden: with visible 1, members 1 and
        // 2 are hidden and do not count toward a surround.
        for (int i = 0; i < 3; ++i) AddMember(1, 60 + 60 * i, 100, i >= c.visible);
        QelBattle->AutoPlacement = c.autoPlacement;
        SetPartySize(c.partySize);
        // Set again for each case because SetupTroop writes the adjusted condition back into the
        // scene as well as returning it.
        battle.Condition = c.condition;
        EXPECT_EQ(QelgMonster->SetupTroop(1), c.expected) << c.condition << " " << c.partySize << " " << c.visible;
        EXPECT_EQ(battle.Condition, c.expected);
    }
}

// A visible monster starts at half a gauge in condition 0, at nothing if the party has the first
// strike, full in condition 2 and empty in 1 and 3. A hidden member starts empty whatever the
// condition.
TEST_F(Troop, StartingGaugeFollowsTheConditionAndFirstStrike)
{
    AddMember(1, 100, 100);
    AddMember(1, 200, 100, true);
    // Automatic placement and a party of four keep condition 3 from being turned into 1 during
    // setup, so the case really runs as 3.
    QelBattle->AutoPlacement = 1;
    SetPartySize(4);
    struct Case {
        int condition;
        bool firstStrike;
        int gauge;
    };
    // Condition 4 with one visible member becomes 2 (full gauge too).
    const Case cases[] = {{0, false, UnitGaugeFull / 2}, {0, true, 0}, {1, false, 0}, {2, false, UnitGaugeFull},
                          {3, false, 0}, {4, false, UnitGaugeFull}};
    for (const Case& c : cases) {
        battle.Condition = c.condition;
        battle.FirstStrike = c.firstStrike;
        QelgMonster->SetupTroop(1);
        EXPECT_EQ(QelgMonster->MonsterAt(0)->Gauge, c.gauge) << c.condition;
        EXPECT_EQ(QelgMonster->MonsterAt(1)->Gauge, 0) << "hidden, condition " << c.condition;
    }
}

// The y of a member is held within 20 to 210, so 5 becomes 20 and 225 becomes 210. Condition 2
// mirrors x across the 320 pixel screen: 100 becomes 220, 120 becomes 200 and 140 becomes 180,
// with y as before.
TEST_F(Troop, PlacesMembersAtTheirPositionsWithinTheScreenOrMirroredOnABackAttack)
{
    AddMember(1, 100, 5);
    AddMember(1, 120, 225);
    AddMember(1, 140, 120);
    struct Case {
        int condition;
        int x0, y0, x1, y1, x2;
    };
    const Case cases[] = {{0, 100, 20, 120, 210, 140}, {1, 100, 20, 120, 210, 140}, {2, 220, 20, 200, 210, 180}};
    for (const Case& c : cases) {
        battle.Condition = c.condition;
        QelgMonster->SetupTroop(1);
        const TQelgMonster& t = *QelgMonster;
        EXPECT_EQ(t.MonsterAt(0)->ScreenX, c.x0);
        EXPECT_EQ(t.MonsterAt(0)->ScreenY, c.y0);
        EXPECT_EQ(t.MonsterAt(1)->ScreenX, c.x1);
        EXPECT_EQ(t.MonsterAt(1)->ScreenY, c.y1);
        EXPECT_EQ(t.MonsterAt(2)->ScreenX, c.x2);
        EXPECT_EQ(t.MonsterAt(2)->ScreenY, 120);
        // The starting facing is looked up by condition and member index, not worked out from
        // where the heroes stand.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(t.MonsterAt(i)->Facing, QelBattle->MonsterFacing(c.condition, i));
    }
}

// All members have the position (0, 0), so a member put at its own coordinates instead of the
// computed ones would show up at once.
TEST_F(Troop, AutomaticPlacementCountsOnlyPresentMembersBeforeEach)
{
    AddMember(1, 0, 0);
    AddMember(1, 0, 0, true);
    AddMember(1, 0, 0);
    Group().AutoPlace = 1;
    battle.Formation = 2;  // the alternative placement constants
    // Conditions 0 and 2 pass through setup unadjusted, so c can be used directly in the expected
    // values.
    for (int c : {0, 2}) {
        battle.Condition = c;
        QelgMonster->SetupTroop(1);
        // Present members: k 0 and 1 of 2; the hidden one k 1 of all 3.
        const int ks[] = {0, 1, 1}, ns[] = {2, 3, 2};
        // The expected places come from QelBattle's own formulas. What is checked here is the k
        // and n handed to them and the limits on y: the third member has one present member before
        // it, hence k 1 of 2.
        for (int i = 0; i < 3; ++i) {
            const TQelgMonsterItem& m = *QelgMonster->MonsterAt(i);
            EXPECT_EQ(m.ScreenX, QelBattle->MonsterPlaceX(c, 2, 20, ks[i], ns[i], 0)) << c << " " << i;
            const int y = QelBattle->MonsterPlaceY(c, 2, ks[i], ns[i], 0) - 20;
            EXPECT_EQ(m.ScreenY, std::max(20, std::min(210, y))) << c << " " << i;
        }
    }
}

// In conditions 0 and 2 the monster turns to the side of the hero, 0 for right and 1 for left, and
// they differ when both share x 160: condition 0 gives 0 and condition 2 gives 1. In 3 and 4 the
// hero's place does not matter and facing alternates with k, even 1 and odd 0. With no hero
// present, condition 0 gives 1.
TEST_F(Troop, FacingTurnsTowardThePresentHeroes)
{
    AddMember(1, 160, 100);
    AddMember(1, 170, 100);
    QelgMonster->SetupTroop(1);
    TQelgMonsterItem& m = *QelgMonster->MonsterAt(0);
    struct Case {
        int condition;
        int heroX;
        bool heroPresent;
        int k;
        int facing;
    };
    const Case cases[] = {
        {0, 240, true, 0, 0}, {0, 160, true, 0, 0}, {0, 100, true, 0, 1}, {0, 240, false, 0, 1},
        {2, 100, true, 0, 1}, {2, 160, true, 0, 1}, {2, 240, true, 0, 0}, {1, 100, true, 0, 1},
        {3, 240, true, 0, 1}, {3, 240, true, 1, 0}, {4, 100, true, 2, 1}, {4, 100, true, 3, 0},
    };
    // A party of one leaves party[0] as the only hero that can decide; the other three still stand
    // at x 240 and would otherwise have a say.
    SetPartySize(1);
    for (const Case& c : cases) {
        party[0]->ScreenX = c.heroX;
        party[0]->Present = c.heroPresent;
        EXPECT_EQ(m.FacingFor(c.condition, c.k), c.facing) << c.condition << " x " << c.heroX << " k " << c.k;
    }
    party[0]->ScreenX = 100;
    party[0]->Present = true;
    // UpdateFacing takes the condition from the battle scene, where FacingFor is handed it. The
    // hero at 100 is left of both monsters, so both turn to 1.
    battle.Condition = 0;
    QelgMonster->UpdateFacing();
    EXPECT_EQ(QelgMonster->MonsterAt(0)->Facing, 1);
    EXPECT_EQ(QelgMonster->MonsterAt(1)->Facing, 1);
}

// ------------------------------------------------------------- the troop

TEST_F(Troop, QueriesCountMembersAndLookUpByIndex)
{
    AddMember(1, 100, 100);
    AddMember(2, 150, 100);
    AddMember(2, 200, 100, true);
    QelgMonster->SetupTroop(1);
    TQelgMonster& t = *QelgMonster;
    EXPECT_EQ(t.AliveCount(), 2);
    // The hidden third member was not counted as alive to begin with, so one death takes the count
    // from 2 to 1.
    t.MonsterAt(0)->Hp = 0;
    EXPECT_EQ(t.AliveCount(), 1);
    // Dead and hidden members count: (30 + 41 + 41) div 3.
    EXPECT_EQ(t.AverageAgility(), 37);
    for (int i = 0; i < 3; ++i) t.MonsterAt(i)->Turns = 5;
    t.ResetTurns();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.MonsterAt(i)->Turns, 0);
    EXPECT_THROW(t.MonsterAt(3), Exception);
    try {
        t.MonsterAt(-1);
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Event script referenced a monster that does not exist.");
    }
    // After a reset the average agility is 1, not 0, and there is no division by the empty member
    // count.
    t.Reset();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.AverageAgility(), 1);
    EXPECT_EQ(t.GroupId, 0);
}

// The getters read the database record at the time of the call, so changes made to it after setup
// are seen straight away.
TEST_F(Troop, MonsterAnswersFromItsRecord)
{
    Mon(1).CriticalHits = true;
    Mon(1).CriticalChance = 25;
    Mon(1).Experience = 7, Mon(1).Gold = 9, Mon(1).DropItemId = 3, Mon(1).DropChance = 40;
    Mon(1).SetAttributeRank(2, 4);
    TQelgMonsterItem& m = Single();
    EXPECT_EQ(m.GetName(), "Blob1");
    // CriticalChance is a "one in n" figure and the rate is a percentage: one in 25 gives 100 / 25
    // = 4.
    EXPECT_DOUBLE_EQ(m.GetCriticalRate(), 4.0);
    Mon(1).CriticalChance = 0;  // one in none: no criticals rather than a division fault
    EXPECT_DOUBLE_EQ(m.GetCriticalRate(), 0.0);
    Mon(1).CriticalHits = false;
    Mon(1).CriticalChance = 25;
    EXPECT_DOUBLE_EQ(m.GetCriticalRate(), 0.0);
    EXPECT_EQ(m.GetHitRate(), 90);
    Mon(1).MissesOften = true;
    EXPECT_EQ(m.GetHitRate(), 70);
    EXPECT_EQ(m.GetExpReward(), 7);
    EXPECT_EQ(m.GetGoldReward(), 9);
    EXPECT_EQ(m.GetDropItem(), 3);
    EXPECT_EQ(m.GetDropChance(), 40);
    EXPECT_EQ(m.GetAttributeRank(2), 4);
    EXPECT_EQ(m.GetConditionRank(3), 1);
    EXPECT_EQ(m.ClassId, 0);
    EXPECT_TRUE(m.IsSameSide(*QelgMonster->MonsterAt(0)));
    EXPECT_FALSE(m.IsSameSide(*party[0]));
    EXPECT_EQ(m.Sheet->Width, 40);
    EXPECT_EQ(m.MirroredSheet->Height, 40);
    // The motion timer starts at a random value from 0 to 63, so other tests must store it or
    // overwrite it before they compare.
    EXPECT_GE(m.MotionTimer, 0);
    EXPECT_LT(m.MotionTimer, 64);
}

// HP is capped at the new maximum and not scaled, while SP is set to the new maximum: 10 SP become
// 80. The transform also starts a flash of strength 31 for 20 frames.
TEST_F(Troop, TransformLowersHpAndFillsSpToTheNewForm)
{
    TQelgMonsterItem& m = Single();
    m.Sp = 10;
    m.Transform(2);  // max HP 100 -> 60, max SP 50 -> 80
    EXPECT_EQ(m.MonsterId, 2);
    EXPECT_EQ(m.Hp, 60);
    EXPECT_EQ(m.Sp, 80);
    EXPECT_EQ(m.FlashRed, 31);
    EXPECT_DOUBLE_EQ(m.FlashStrength, 31);
    EXPECT_EQ(m.FlashFrames, 20);
    EXPECT_EQ(m.GetName(), "Blob2");
    // Back to the first form: HP 60 stays (below 100), SP never above 50.
    m.Transform(1);
    EXPECT_EQ(m.Hp, 60);
    EXPECT_EQ(m.Sp, 50);
    EXPECT_THROW(m.Transform(99), Exception);
    // The unknown id is rejected before anything is changed, so the monster keeps the form it had.
    EXPECT_EQ(m.MonsterId, 1);
}

// -------------------------------------------------------- choosing actions

TEST_F(Troop, RatingsWithinTenOfTheBestWeighTheirDistance)
{
    AddAction(1, 50).BasicAction = TQelMonsterActItem::baAttack;
    AddAction(1, 45).BasicAction = TQelMonsterActItem::baDefend;
    AddAction(1, 40).BasicAction = TQelMonsterActItem::baEscape;
    TQelgMonsterItem& m = Single();
    // The weight is the rating less the best rating plus 10, so 50, 45 and 40 give 10, 5 and 0.
    // The draws then fall at 10 in 15 and 5 in 15, and the entry exactly ten below the best is not
    // drawn.
    EXPECT_EQ(m.ActionWeights(), (std::vector<int>{10, 5, 0}));
    int counts[8] = {};
    for (int i = 0; i < 3000; ++i) {
        m.ChooseAutoAction();
        ASSERT_EQ(m.Action->Kind, TQelgUnitActItem::akBasic);
        counts[m.Action->BasicKind] += 1;
    }
    EXPECT_EQ(counts[TQelMonsterActItem::baEscape], 0);
    EXPECT_NEAR(counts[TQelMonsterActItem::baAttack] / 3000.0, 2.0 / 3, 0.04);
    EXPECT_NEAR(counts[TQelMonsterActItem::baDefend] / 3000.0, 1.0 / 3, 0.04);
}

// The single entry is rewritten for each case, and the live monster sees the change without a new
// setup. With nothing to compete with, its weight is 10 when the condition holds and 0 when it
// does not.
TEST_F(Troop, PatternConditionsDecideWhetherAnEntryCounts)
{
    TQelMonsterActItem& a = AddAction(1, 50);
    AddMember(1, 100, 100);
    AddMember(2, 150, 100);
    int& turn = QelgPartyInfo->Turns;
    // All four heroes get the same level, so the result does not depend on how the party's level
    // is put together from theirs.
    auto level = [this](int l) {
        for (TQelgPlayerItem* h : party) h->Level = l;
    };
    // Fatigue from the party's HP (no SP): all at half HP 67, at full 34.
    auto hp = [this](int v) {
        for (TQelgPlayerItem* h : party) h->Hp = v;
    };
    QelgMonster->SetupTroop(1);
    TQelgMonsterItem& m = *QelgMonster->MonsterAt(0);
    struct Case {
        const char* what;
        int kind, condA, condB;
        std::function<void()> arrange;
        bool holds;
    };
    auto none = [] {};
    // The cases run in order and what they arrange stays in place, so the one that sets the
    // maximum SP to 0 has to come after the other SP cases. Ranges include both ends. For turns, A
    // is the interval and B the start: with 2 and 1, turn 5 = 1 + 2 x 2 counts, and an interval of
    // 0 means exactly turn B.
    const Case cases[] = {
        {"always", 0, 0, 0, none, true},
        {"switch off", 1, 0, 0, [] { QelgSystem->SetSwitch(3, false); }, false},
        {"switch on", 1, 0, 0, [] { QelgSystem->SetSwitch(3, true); }, true},
        {"turn 3 of every 0+3", 2, 0, 3, [&] { turn = 3; }, true},
        {"turn 4 of exactly 3", 2, 0, 3, [&] { turn = 4; }, false},
        {"turn 5 of every 2 from 1", 2, 2, 1, [&] { turn = 5; }, true},
        {"two alive in 2..3", 3, 2, 3, none, true},
        {"one alive in 2..3", 3, 2, 3, [&] { QelgMonster->MonsterAt(1)->Hp = 0; }, false},
        {"HP 50% in 0..50", 4, 0, 50, [&] { m.Hp = 50; }, true},
        {"HP 51% in 0..50", 4, 0, 50, [&] { m.Hp = 51; }, false},
        {"SP 20% in 10..30", 5, 10, 30, [&] { m.Sp = 10; }, true},
        {"SP 0% in 10..30", 5, 10, 30, [&] { m.Sp = 0; }, false},
        {"no SP pool counts 0%", 5, 0, 0, [&] { Mon(1).MaxSp = 0; }, true},
        {"level 12 in 10..20", 6, 10, 20, [&] { level(12); }, true},
        {"level 9 in 10..20", 6, 10, 20, [&] { level(9); }, false},
        {"fatigue 67 in 0..60", 7, 0, 60, [&] { hp(50); }, false},
        {"fatigue 34 in 0..60", 7, 0, 60, [&] { hp(100); }, true},
    };
    for (const Case& c : cases) {
        a.ConditionKind = uint8_t(c.kind);
        a.ConditionA = c.condA;
        a.ConditionB = c.condB;
        a.ConditionSwitchId = 3;
        c.arrange();
        EXPECT_EQ(m.ActionWeights()[0] > 0, c.holds) << c.what;
        m.ChooseAutoAction();
        // If no entry counts, the choice is an explicit "none", not the action left from the case
        // before.
        EXPECT_EQ(m.Action->Kind, c.holds ? TQelgUnitActItem::akBasic : TQelgUnitActItem::akNone) << c.what;
    }
}

// A skill entry drops out with weight 0 if the SP do not cover it or if no possible target would
// be affected. Healing HP counts as having an effect even on allies at full HP, whereas a cure
// needs somebody with the condition.
TEST_F(Troop, SkillEntriesNeedTheSpAndATargetTheyWouldAffect)
{
    TQelSkillItem& cure = Skill(1);  // one ally, cures condition 3 only
    cure.Scope = TQelSkillItem::scOneAlly;
    cure.SetConditionFlag(3, true);
    TQelSkillItem& heal = Skill(2);  // one ally, restores HP
    heal.Scope = TQelSkillItem::scOneAlly;
    heal.AffectsHp = true;
    TQelSkillItem& dear = Skill(3);
    dear.Scope = TQelSkillItem::scOneEnemy;
    dear.SpCost = 51;
    AddAction(1, 50).ActionKind = TQelMonsterActItem::akSkill;
    Mon(1).Actions.ActionAt(0)->SkillId = 1;
    AddAction(1, 50).ActionKind = TQelMonsterActItem::akSkill;
    Mon(1).Actions.ActionAt(1)->SkillId = 2;
    AddAction(1, 50).ActionKind = TQelMonsterActItem::akSkill;
    Mon(1).Actions.ActionAt(2)->SkillId = 3;
    AddMember(1, 100, 100);
    AddMember(1, 150, 100);
    AddMember(1, 200, 100);
    QelgMonster->SetupTroop(1);
    TQelgMonsterItem& m = *QelgMonster->MonsterAt(0);
    // Nobody has condition 3; all at full HP; skill 3 costs more than 50 SP.
    EXPECT_EQ(m.ActionWeights(), (std::vector<int>{0, 10, 0}));
    m.ChooseAutoAction();
    EXPECT_EQ(m.Action->SkillId, 2);
    EXPECT_EQ(m.Action->TargetKind, TQelgUnitActItem::tkOneMonster);

    // Once the third member has condition 3, the cure is picked for it.
    QelgMonster->MonsterAt(2)->SetCondition(3, 1);
    Mon(1).Actions.ActionAt(1)->Rating = 0;
    EXPECT_EQ(m.ActionWeights(), (std::vector<int>{10, 0, 0}));
    // Targets are drawn among those the skill would affect. Repeating the draw shows that the two
    // members without the condition are passed over.
    for (int i = 0; i < 20; ++i) {
        m.ChooseAutoAction();
        EXPECT_EQ(m.Action->SkillId, 1);
        EXPECT_EQ(m.Action->TargetIndex, 2);
    }
}

// Skill scopes are seen from the user's side, so for a monster "enemies" are the heroes and
// "party" is the troop. Basic attacks go to one hero, self-destruction to all of them, and
// defending and transforming have no target.
TEST_F(Troop, ActionTargetsFollowTheEntryAndTheSkillScope)
{
    TQelMonsterActItem& a = AddAction(1, 50);
    // The switch-on flag is set and the switch-off flag is not, so the chosen action carries id 7
    // for the first and 0 for the second, although 8 is stored in the entry.
    a.SwitchOnAfter = true;
    a.SwitchOnId = 7;
    a.SwitchOffId = 8;
    AddMember(1, 100, 100);
    AddMember(1, 150, 100);
    QelgMonster->SetupTroop(1);
    // The acting monster is the second one, so a skill on itself must give index 1 and cannot be
    // confused with a default of 0.
    TQelgMonsterItem& m = *QelgMonster->MonsterAt(1);
    party[0]->Hp = 0;
    party[2]->Hp = 0;
    Skill(1).Scope = TQelSkillItem::scAllEnemies;
    Skill(2).Scope = TQelSkillItem::scSelf;
    Skill(2).AffectsHp = true;
    Skill(3).Scope = TQelSkillItem::scParty;
    Skill(3).AffectsHp = true;
    Skill(4).SkillKind = TQelSkillItem::skSwitch;
    Skill(4).SwitchInBattle = true;
    struct Case {
        int kind, basic, skill;
        int targetKind;
        int targetIndex;  // -1: a living hero (1 or 3)
    };
    const Case cases[] = {
        {0, TQelMonsterActItem::baAttack, 0, TQelgUnitActItem::tkOneHero, -1},
        {0, TQelMonsterActItem::baDoubleAttack, 0, TQelgUnitActItem::tkOneHero, -1},
        {0, TQelMonsterActItem::baSelfDestruct, 0, TQelgUnitActItem::tkAllHeroes, 0},
        {0, TQelMonsterActItem::baDefend, 0, TQelgUnitActItem::tkNone, 0},
        {1, 0, 1, TQelgUnitActItem::tkAllHeroes, 0},
        {1, 0, 2, TQelgUnitActItem::tkOneMonster, 1},
        {1, 0, 3, TQelgUnitActItem::tkAllMonsters, 0},
        {1, 0, 4, TQelgUnitActItem::tkNone, 0},
        {2, 0, 0, TQelgUnitActItem::tkNone, 0},
    };
    for (const Case& c : cases) {
        a.ActionKind = uint8_t(c.kind);
        a.BasicAction = uint8_t(c.basic);
        a.SkillId = c.skill;
        a.TransformTo = 2;
        // Hero targets are drawn at random; ten draws for each case give a dead hero, index 0 or
        // 2, a chance to turn up if they were not left out.
        for (int i = 0; i < 10; ++i) {
            m.ChooseAutoAction();
            const TQelgUnitActItem& act = *m.Action;
            EXPECT_EQ(act.Kind, c.kind);
            EXPECT_EQ(act.TargetKind, c.targetKind) << c.kind << " " << c.basic << " " << c.skill;
            if (c.targetIndex == -1) EXPECT_TRUE(act.TargetIndex == 1 || act.TargetIndex == 3) << act.TargetIndex;
            else EXPECT_EQ(act.TargetIndex, c.targetIndex);
            EXPECT_EQ(act.SwitchOnId, 7);
            EXPECT_EQ(act.SwitchOffId, 0);
            if (c.kind == 2) {
                EXPECT_EQ(act.TransformId, 2);
            }
        }
    }
}

// A restricting condition is looked at before the entries. The only entry is to defend, so any
// attack or "none" seen while a condition is set must come from the override.
TEST_F(Troop, ConditionsOverrideThePatterns)
{
    AddAction(1, 50).BasicAction = TQelMonsterActItem::baDefend;
    AddMember(1, 100, 100);
    AddMember(1, 150, 100);
    QelgMonster->SetupTroop(1);
    TQelgMonsterItem& m = *QelgMonster->MonsterAt(0);
    QelStatus->StatusById(2)->Restriction = 1;  // cannot act
    QelStatus->StatusById(3)->Restriction = 2;  // attacks enemies at random
    QelStatus->StatusById(4)->Restriction = 3;  // attacks allies at random
    party[0]->Hp = 0;

    m.SetCondition(2, 1);
    m.ChooseAutoAction();
    EXPECT_EQ(m.Action->Kind, TQelgUnitActItem::akNone);
    m.SetCondition(2, 0);

    m.SetCondition(3, 1);
    m.ChooseAutoAction();
    EXPECT_EQ(m.Action->Kind, TQelgUnitActItem::akBasic);
    EXPECT_EQ(m.Action->BasicKind, 0);
    EXPECT_EQ(m.Action->TargetKind, TQelgUnitActItem::tkOneHero);
    // The first hero is dead, so the random attack has to land on one of the other three.
    EXPECT_NE(m.Action->TargetIndex, 0);
    m.SetCondition(3, 0);

    m.SetCondition(4, 1);
    bool seen[2] = {};
    for (int i = 0; i < 40; ++i) {
        m.ChooseAutoAction();
        EXPECT_EQ(m.Action->TargetKind, TQelgUnitActItem::tkOneMonster);
        seen[m.Action->TargetIndex] = true;
    }
    // The draw among allies includes the confused monster itself, index 0. With two candidates, 40
    // draws make it practically certain that both come up.
    EXPECT_TRUE(seen[0] && seen[1]);
    m.SetCondition(4, 0);

    // A charged monster attacks; with the whole party down the draw still
    // ends (on the first member) instead of looping for ever.
    m.Charged = true;
    for (auto& h : party) h->Hp = 0;
    m.ChooseAutoAction();
    EXPECT_EQ(m.Action->TargetKind, TQelgUnitActItem::tkOneHero);
    EXPECT_EQ(m.Action->TargetIndex, 0);
    // Cleared because a charged monster attacks whatever its entries say, which would hide the
    // next check.
    m.Charged = false;

    // No entry rated above 0: nothing is chosen.
    Mon(1).Actions.ActionAt(0)->Rating = 0;
    m.ChooseAutoAction();
    EXPECT_EQ(m.Action->Kind, TQelgUnitActItem::akNone);
}

// ---------------------------------------------------------------- sprite

TEST_F(Troop, TimersRunDownAndDecideVisibility)
{
    TQelgMonsterItem& m = Single();
    // The starting phase is random, so the timer is compared with this value. It goes on counting
    // past 63 and does not wrap there.
    const int phase = m.MotionTimer;
    m.StartBlink(3);
    m.PopupTimer = 6;
    m.Hp = 0;
    m.StartDeathFade();
    EXPECT_TRUE(m.IsVisible());
    // The death fade lasts 36 frames: after 35 the timer is at 1 and the monster still shows, and
    // the next update ends it. The shorter blink and popup timers stop at 0 and do not go
    // negative.
    for (int i = 0; i < 35; ++i) QelgMonster->UpdateBattle();
    EXPECT_EQ(m.BlinkTimer, 0);
    EXPECT_EQ(m.PopupTimer, 0);
    EXPECT_EQ(m.DeathFadeTimer, 1);
    EXPECT_EQ(m.MotionTimer, phase + 35);
    EXPECT_TRUE(m.IsVisible());
    QelgMonster->UpdateBattle();
    EXPECT_FALSE(m.IsVisible());
    m.Hp = 10;
    m.StartEscape();
    // An escaping monster has 1000 added to its draw order key. When the 20 frames are over the
    // key falls back to 120.
    EXPECT_EQ(m.DrawOrderKey(), 20 + 100 + 1000);
    // Escaping keeps the sprite visible after the monster has stopped being present, until the
    // escape timer runs out.
    m.Present = false;
    EXPECT_TRUE(m.IsVisible());
    for (int i = 0; i < 20; ++i) QelgMonster->UpdateBattle();
    EXPECT_FALSE(m.IsVisible());
    EXPECT_EQ(m.DrawOrderKey(), 120);
}

// An animation shows each of its frames for two updates, so 4 frames take 8. Id 0 means no
// animation, and the attack then lasts a fixed 20 updates. The limit of 100 in the loops ends the
// test if Playing is not cleared.
TEST_F(Troop, AttackWithoutAnimationEndsAfterTwentyFramesAndAnimationsAfterTheirFrames)
{
    Single();
    QelgMonster->PlayAnimation(0, false, 0);
    int frames = 0;
    while (QelgMonster->Playing && frames < 100) {
        QelgMonster->UpdateBattle();
        ++frames;
    }
    EXPECT_EQ(frames, 20);

    TQelAnimationItem& anim = *QelAnimation->AnimationById(1);
    anim.Frames.SetCount(4);
    TQelAnimationTimingItem& t = *anim.Timings.Add();
    t.Frame = 2;
    t.FlashScope = TQelAnimationTimingItem::fsTarget;
    t.FlashStrength = 20;
    t.Shake = 1;
    QelgMonster->PlayAnimation(1, false, 0);
    frames = 0;
    bool flashed = false;
    TQelgMonsterItem& m = *QelgMonster->MonsterAt(0);
    while (QelgMonster->Playing && frames < 100) {
        QelgMonster->UpdateBattle();
        // Watched on every update because the flash may already have faded out by the time the
        // animation ends.
        flashed = flashed || m.FlashStrength > 0;
        ++frames;
    }
    EXPECT_EQ(frames, 8);
    EXPECT_TRUE(flashed);
    EXPECT_GT(m.ShakeFrames, 0);
}

// Each of the six members stands for one way of drawing: plain, mirrored, another hue, transparent
// and dying, escaping, and flashing. They are far enough apart for the pixel checks not to hit a
// neighbour.
TEST_F(Troop, DrawFadesBlinksMirrorsAndIsLookedAt)
{
    AddMember(1, 60, 80);
    AddMember(1, 130, 80);
    AddMember(2, 200, 80);
    AddMember(1, 270, 80);
    AddMember(1, 60, 170);
    AddMember(1, 130, 170);
    Mon(3).Transparent = true;
    Group().Members.MemberAt(3)->MonsterId = 3;
    Mon(2).Floats = true;
    QelgMonster->SetupTroop(1);
    TQelgMonster& t = *QelgMonster;
    // Facing and the timers are set after SetupTroop because setup gives the facing anew.
    t.MonsterAt(1)->Facing = 1;        // mirrored: the eye on the right
    t.MonsterAt(3)->Hp = 0;            // transparent, fading out
    t.MonsterAt(3)->StartDeathFade();
    t.MonsterAt(4)->StartEscape();     // escaping: zoomed, faded
    // Only this monster is advanced, so the others are drawn with their timers at the starting
    // values. Its escape timer goes from 20 to 10, which gives the opacity 12 x 10 = 120.
    for (int i = 0; i < 10; ++i) t.MonsterAt(4)->UpdateBattle();
    t.MonsterAt(5)->StartFlash(31, 0, 0, 24, 20);  // flashing red

    TNimbraBoard board;
    board.SetSize(320, 240);
    board.FillRect(Rect(0, 0, 320, 240), 0x00402020);
    for (int i = 0; i < t.Count(); ++i) t.MonsterAt(i)->Draw(board);
    EXPECT_TRUE(testsupport::writeBoardPng(board, testsupport::testOutputFolder() + "monster_troop.png"));

    EXPECT_EQ(t.MonsterAt(3)->Sheet->Opacity, 158);  // 252 * 160 div 255
    EXPECT_EQ(t.MonsterAt(4)->Sheet->Opacity, 120);
    EXPECT_EQ(t.MonsterAt(0)->Sheet->Opacity, 255);
    // The eye: left of centre on the plain sprite, right of it when mirrored.
    auto red = [&board](int x, int y) {
        uint8_t r, g, b;
        testsupport::rgb565ToRgb(board.Pixel(x, y), r, g, b);
        return r > 200 && g < 80;
    };
    // The sprite is centred on its position, so the eye at column 10, row 15 of the 40x40 picture
    // lies at -10, -5. Mirroring moves column 10 to 39 - 10 = 29, which is +9 and not +10.
    EXPECT_TRUE(red(60 - 10, 80 - 5));
    EXPECT_TRUE(red(130 + 9, 80 - 5));
    EXPECT_FALSE(red(130 - 10, 80 - 5));

    // Dead without a fade, and the dark half of a blink, draw nothing.
    TNimbraBoard blank;
    blank.SetSize(320, 240);
    const uint64_t empty = testsupport::frameHash(blank);
    // A blink timer of 5 falls in the half where the sprite is left out and one of 4 in the half
    // where it is drawn. The empty board's hash tells the two apart.
    t.MonsterAt(0)->StartBlink(5);
    t.MonsterAt(0)->Draw(blank);
    EXPECT_EQ(testsupport::frameHash(blank), empty);
    t.MonsterAt(0)->StartBlink(4);
    t.MonsterAt(0)->Draw(blank);
    EXPECT_NE(testsupport::frameHash(blank), empty);
    TNimbraBoard blank2;
    blank2.SetSize(320, 240);
    t.MonsterAt(3)->DeathFadeTimer = 0;
    t.MonsterAt(3)->Draw(blank2);
    t.MonsterAt(4)->Present = false;  // escaped
    t.MonsterAt(4)->EscapeTimer = 0;
    t.MonsterAt(4)->Draw(blank2);
    EXPECT_EQ(testsupport::frameHash(blank2), empty);
}

// The sprite is drawn zoomed about its centre: by (20 - EscapeTimer) / 20 + 1
// while it escapes (1.0 up to 1.95), else 1.0; a flying monster is lifted by
// Trunc(SinByte(MotionTimer mod 256) x 4); the screen shake and the sprite's
// own shake move it sideways.
TEST_F(Troop, EscapeZoomsTheSpriteAndFlyersBob)
{
    struct Case {
        int escape;
        bool floats;
        int motion;
        int shake;
        double zoom;
        int lift;
        int screenX = 0, screenY = 0;  // the screen's shake offsets
    };
    // The lift is rounded toward zero, like the drawing it is compared with. The timer value 456
    // below is 256 + 200, so it must give the same lift as 200.
    const int lift64 = int(std::trunc(SinByte(64) * 4));
    const int lift200 = int(std::trunc(SinByte(200) * 4));
    for (Case c : {Case{0, false, 0, 0, 1.0, 0}, Case{20, false, 0, 0, 1.0, 0}, Case{10, false, 0, 3, 1.5, 0},
                   Case{1, false, 0, 0, 1.95, 0}, Case{0, true, 64, 0, 1.0, lift64},
                   Case{0, true, 456, -2, 1.0, lift200}, Case{0, false, 0, 1, 1.0, 0, 6, -3}}) {
        SCOPED_TRACE(testing::Message() << "escape " << c.escape << " motion " << c.motion);
        Mon(1).Floats = c.floats;
        // Setting up again puts back the timers and the facing, so the case's values are written
        // after this call. Floats is read from the record and can be set before it.
        TQelgMonsterItem& m = Single();
        m.EscapeTimer = c.escape;
        m.MotionTimer = c.motion;
        m.ShakeOffset = c.shake;
        QelgScreen->ShakeOffsetX = c.screenX;
        QelgScreen->ShakeOffsetY = c.screenY;
        TNimbraBoard board;
        board.SetSize(320, 240);
        m.Draw(board);
        // The same sheet, as Draw left its opacity and colours, drawn by hand.
        TNimbraBoard want;
        want.SetSize(320, 240);
        TNimbraSheet& sheet = *m.Sheet;
        // The pivot (20, 20) is the centre of the sheet and lands on the monster's position (100,
        // 100), so the zoom spreads evenly to all sides. With an escape timer of 10 the zoom is 10
        // / 20 + 1 = 1.5.
        want.DrawSheetZoomed(c.screenX + 100 + c.shake, c.screenY + 100 + c.lift, sheet, sheet.GetBoundsRect(), 20, 20, c.zoom);
        EXPECT_EQ(testsupport::frameHash(board), testsupport::frameHash(want));
        EXPECT_EQ(sheet.Opacity, c.escape > 0 ? 12 * c.escape : 255);
        // The lit width of the row through the centre grows with the zoom.
        int lit = 0;
        // Two rows below the centre is the row through the middle of the body, its widest, about
        // 34 pixels at zoom 1. At 1.95 that makes about 66.
        for (int x = 0; x < 320; ++x) lit += board.Pixel(x, c.screenY + 100 + c.lift + 2) != 0;
        EXPECT_NEAR(lit, 34 * c.zoom, 3);
    }
    // With a lift of 0 the two flying cases would pass even if the sprite did not bob at all.
    ASSERT_NE(lift64, 0);
    ASSERT_NE(lift200, 0);
}

// The sprite blends toward its own flash at the strength rounded half to
// even, under the screen's tint and flash.
TEST_F(Troop, TheSpriteShowsItsFlashUnderTheScreensToneAndFlash)
{
    struct Case {
        double strength;
        int tintRed, screenFlash;
    };
    // 3.5 rounds to 4 but 2.5 to 2, which rounding halves up would make 3; 10.4 gives 10.
    for (Case c : {Case{3.5, 100, 0}, Case{2.5, 100, 0}, Case{0, 40, 0}, Case{0, 100, 20}, Case{10.4, 60, 8}}) {
        SCOPED_TRACE(testing::Message() << c.strength << "/" << c.tintRed << "/" << c.screenFlash);
        TQelgMonsterItem& m = Single();
        m.StartFlash(31, 0, 10, c.strength, 5);
        // A duration of 0 puts the tint in force at once, so no screen update is needed before
        // drawing.
        QelgScreen->StartTint(c.tintRed, 100, 100, 100, 0);
        QelgScreen->StartFlash(20, 0, 31, c.screenFlash, 5, 0);
        TNimbraBoard board;
        board.SetSize(320, 240);
        m.Draw(board);
        // The body colour (index 1) as the two colour controls make it.
        TNimbraSheet body;
        body.SetSize(1, 1);
        body.Palette = m.Sheet->Palette;
        body.ColorControl1.SetBlend(31, 0, 10, int(std::nearbyint(c.strength)), false);  // ties to even
        body.ColorControl2.SetAll(c.tintRed, 100, 100, 100, 20, 0, 31, c.screenFlash, false);
        body.UpdateColorTable();
        // The point (100, 102) is sheet pixel (20, 22), the centre of the body, so it shows
        // palette index 1.
        EXPECT_EQ(board.Pixel(100, 102), body.ColorTable[1]);
    }
}

}  // namespace
