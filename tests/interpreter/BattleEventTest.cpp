// The battle interpreter on a small troop: which troop page starts at which
// moment of a battle, each page once; the battle pass with its messages and
// waits; the monster commands, battle animations and the battle branch.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "database/QD_Animation.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Monster.h"
#include "database/QD_Player.h"
#include "interpreter/QGD_Scripter.h"
#include "state/QGD_Monster.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "tests/interpreter/ScripterRig.h"

using scripttest::Script;

namespace {

using T = TQelBattleEventTrigger;

// Troop 1: two monsters of 50 HP and 20 SP; heroes 1..3 with 100 HP, heroes
// 1 and 2 in the party; conditions 1..3; animations 1..2 of 24 frames.
class BattleEvents : public ::testing::Test {
protected:
    // Fills the database first, then builds the live objects on top of it. SetupTroop comes last
    // because it makes the two live monsters from the troop entry filled in above.
    void SetUp() override
    {
        TQelDatabaseRoot::ResetList(*QelMonster, 1);
        TQelDatabaseRoot::ResetList(*QelMonGroup, 1);
        TQelDatabaseRoot::ResetList(*QelStatus, 3);
        TQelDatabaseRoot::ResetList(*QelPlayer, 3);
        TQelDatabaseRoot::ResetList(*QelAnimation, 2);
        for (TQelAnimationItem& a : *QelAnimation) {
            // Exactly 24 frames whatever the reset left behind; the waits expected in the
            // animation test are computed from this number.
            a.Frames.Clear();
            for (int k = 0; k < 24; ++k) a.Frames.Add();
        }
        TQelMonsterItem& m = *QelMonster->MonsterById(1);
        m.MaxHp = 50;
        m.MaxSp = 20;
        m.Actions.Clear();
        for (int i = 0; i < 2; ++i) {
            TQelMonGroupMonsterItem& member = *Troop().Members.Add();
            member.MonsterId = 1;
            member.X = 60 + 60 * i;
            member.Y = 100;
        }
        // A flat curve of 100 at every level makes hero HP read directly as a percentage: 75 HP is
        // 75 percent.
        for (TQelPlayerItem& h : *QelPlayer)
            for (int level = 1; level <= 99; ++level) h.Curves.SetValueAt(0, level, 100);
        // The two AddMember calls below alone decide who is in the party, which leaves hero 3
        // existing but outside it.
        QelSystem->PartyCount = 0;
        CreateMonsterTroop();
        players = std::make_unique<TQelgPlayer>();
        // The global is a plain pointer to an object the fixture owns, so TearDown must clear it.
        QelgPlayer = players.get();
        partyInfo = std::make_unique<TQelgPartyInfo>();
        QelgPartyInfo = partyInfo.get();
        QelgPartyInfo->AddMember(1);
        QelgPartyInfo->AddMember(2);
        for (int id = 1; id <= 3; ++id) Hero(id).Hp = 100;
        QelgSystem->SceneId = 2;
        QelgMonster->SetupTroop(1);
    }
    // The scripter is reset while the objects it works on still exist, and the globals are cleared
    // before their owners are destroyed, so nothing is left pointing at freed memory.
    // FreeMonsterTroop answers CreateMonsterTroop in SetUp.
    void TearDown() override
    {
        scripter.Reset();
        QelgPartyInfo = nullptr;
        QelgPlayer = nullptr;
        partyInfo.reset();
        players.reset();
        FreeMonsterTroop();
    }

    // The database entry of the troop, where pages are added; the fighting monsters come from
    // Monster().
    static TQelMonGroupItem& Troop() { return *QelMonGroup->MonGroupById(1); }
    // Heroes are addressed by id from 1, monsters below by index from 0. Both helpers dereference
    // the result unchecked, so the hero or monster must exist.
    static TQelgPlayerItem& Hero(int id) { return *QelgPlayer->HeroById(id); }
    static TQelgMonsterItem& Monster(int index) { return *QelgMonster->MonsterAt(index); }
    // Page `id` of the troop with its condition bits; its script sets
    // var[10] := id.
    static T& Page(int id, int flags)
    {
        TQelBattleEventPageItem& page = *Troop().BattlePages.GetOrCreate(id);
        page.Trigger.SetFlags(flags);
        // Variable 10 afterwards tells which page ran, so tests need not look inside the scripter.
        page.Script.Assign(Script().Set(10, id).End().list);
        // Returned by reference so that the caller can fill in the condition fields after the
        // flags; Clear() on the pages ends its use.
        return page.Trigger;
    }
    // The page started by this moment (0 for none), run to its end.
    int Started(int moment, TQelgUnitItem* unit)
    {
        // Zeroed first, so that 0 afterwards means no page ran and an earlier result cannot leak
        // in.
        QelgSystem->SetVariable(10, 0);
        const bool started = scripter.StartTroopPage(1, moment, unit);
        RunPass();
        // The return value of StartTroopPage must agree with what the script really did, in every
        // test that uses this helper.
        EXPECT_EQ(started, QelgSystem->GetVariable(10) != 0);
        return QelgSystem->GetVariable(10);
    }
    // The frame limit keeps a script that never finishes from hanging the test.
    void RunPass(int frames = 100)
    {
        for (int i = 0; i < frames && scripter.IsRunning(); ++i) scripter.Update();
    }
    void Run(const Script& s)
    {
        scripter.Start(0, s.list);
        RunPass();
        // A script still waiting after 100 frames counts as a failure, so a command with a longer
        // wait cannot go through this helper.
        ASSERT_FALSE(scripter.IsRunning());
    }

    // Declared first, so it is built before the other members and outlives them.
    scripttest::Rig rig;
    std::unique_ptr<TQelgPlayer> players;
    std::unique_ptr<TQelgPartyInfo> partyInfo;
    TQelgBattleScripter scripter;
};

// ------------------------------------------------------------ troop pages

TEST_F(BattleEvents, PagesStartAtTheMomentsTheirConditionsBelongTo)
{
    // The pages below set only flags, so their conditions work with default fields; this is the
    // one switch turned on.
    QelgSystem->SetSwitch(1, true);
    struct Case {
        int flags, moment;
        bool withUnit;
        bool starts;
    };
    // Moment 1 is before an action, 2 after it and 3 the opening of the party command. One
    // condition belonging to the moment is enough to have the page considered: a turn alone fails
    // at 2 and a switch alone at 1, but together they start at both.
    const Case cases[] = {
        {0, 3, false, false},                       // no condition: never
        {0, 1, true, false},
        {T::tfSwitchA, 2, true, true},              // a switch after an action
        {T::tfSwitchA, 3, false, true},             // ... and when the party command opens
        {T::tfSwitchA, 1, true, false},             // ... never before an action
        {T::tfTurn, 1, true, true},                 // turn 0 matches (0, 0)
        {T::tfTurn, 2, true, false},
        {T::tfTurn | T::tfSwitchA, 2, true, true},
        {T::tfTurn | T::tfSwitchA, 1, true, true},
        {T::tfHeroHp, 3, false, false},             // needs an acting unit
        {T::tfHeroHp, 2, true, true},
        {T::tfMonsterHp, 3, false, false},
        {T::tfMonsterHp, 2, true, true},
        {T::tfCommand, 1, false, false},
    };
    for (const Case& c : cases) {
        Troop().BattlePages.Clear();
        Page(1, c.flags);
        // Each case reuses page id 1, which would otherwise still be marked as already run.
        scripter.ClearPageFlags();
        EXPECT_EQ(Started(c.moment, c.withUnit ? &Hero(1) : nullptr), c.starts ? 1 : 0)
            << c.flags << " at " << c.moment;
    }
}

TEST_F(BattleEvents, EachConditionHoldsByItsOwnFields)
{
    QelgSystem->SetSwitch(3, true);
    QelgSystem->SetVariable(4, 7);
    Monster(1).Hp = 20;  // 40 percent
    Hero(2).Hp = 75;
    Hero(1).Turns = 2;
    Monster(0).Turns = 3;
    Hero(2).SelectedCommand = 4;
    // `set` fills the trigger fields and `unit` fetches the acting unit; a null `unit` stands for
    // no acting unit. The lambdas capture nothing, which is what lets them convert to plain
    // function pointers.
    struct Case {
        int flags;
        void (*set)(T&);
        TQelgUnitItem* (*unit)();
        bool holds;
    };
    auto hero1 = []() -> TQelgUnitItem* { return QelgPlayer->HeroById(1); };
    auto hero2 = []() -> TQelgUnitItem* { return QelgPlayer->HeroById(2); };
    auto monster0 = []() -> TQelgUnitItem* { return QelgMonster->MonsterAt(0); };
    // Ranges include both ends: 40 to 40 matches a monster at 20 of 50 HP. A turn pair (A, B)
    // matches A plus multiples of B, so hero turn 2 fits (0, 2) but not (0, 5). Monster and hero
    // turns also demand that the acting unit, if there is one, is the unit named.
    const Case cases[] = {
        {T::tfSwitchA, [](T& t) { t.SwitchAId = 3; }, hero1, true},
        {T::tfSwitchA, [](T& t) { t.SwitchAId = 2; }, hero1, false},
        {T::tfSwitchB, [](T& t) { t.SwitchBId = 3; }, hero1, true},
        {T::tfVariable, [](T& t) { t.VariableId = 4, t.VariableValue = 7; }, hero1, true},
        {T::tfVariable, [](T& t) { t.VariableId = 4, t.VariableValue = 8; }, hero1, false},
        {T::tfMonsterHp, [](T& t) { t.MonsterIndex = 1, t.MonsterHpMin = 40, t.MonsterHpMax = 40; }, hero1, true},
        {T::tfMonsterHp, [](T& t) { t.MonsterIndex = 1, t.MonsterHpMin = 41, t.MonsterHpMax = 100; }, hero1, false},
        {T::tfHeroHp, [](T& t) { t.HeroId = 2, t.HeroHpMin = 70, t.HeroHpMax = 75; }, hero1, true},
        {T::tfHeroHp, [](T& t) { t.HeroId = 3, t.HeroHpMin = 0, t.HeroHpMax = 100; }, hero1, false},  // not in the party
        {T::tfMonsterTurn, [](T& t) { t.MonsterTurnIndex = 0, t.MonsterTurnA = 3; }, monster0, true},
        {T::tfMonsterTurn, [](T& t) { t.MonsterTurnIndex = 0, t.MonsterTurnA = 3; }, hero1, false},  // another unit acts
        {T::tfMonsterTurn, [](T& t) { t.MonsterTurnIndex = 0, t.MonsterTurnA = 3; }, nullptr, true},
        {T::tfHeroTurn, [](T& t) { t.HeroTurnId = 1, t.HeroTurnA = 2; }, hero1, true},
        {T::tfHeroTurn, [](T& t) { t.HeroTurnId = 1, t.HeroTurnA = 2; }, hero2, false},
        {T::tfHeroTurn, [](T& t) { t.HeroTurnId = 1, t.HeroTurnA = 0, t.HeroTurnB = 5; }, hero1, false},
        {T::tfHeroTurn, [](T& t) { t.HeroTurnId = 1, t.HeroTurnA = 0, t.HeroTurnB = 2; }, hero1, true},
        {T::tfCommand, [](T& t) { t.CommandHeroId = 2, t.CommandId = 4; }, hero2, true},
        {T::tfCommand, [](T& t) { t.CommandHeroId = 2, t.CommandId = 4; }, hero1, false},
        {T::tfCommand, [](T& t) { t.CommandHeroId = 2, t.CommandId = 3; }, hero2, false},
    };
    for (const Case& c : cases) {
        Troop().BattlePages.Clear();
        c.set(Page(1, c.flags));
        scripter.ClearPageFlags();
        TQelgUnitItem* unit = c.unit ? c.unit() : nullptr;
        // Turn and command conditions are tried before an action, the others after it, since each
        // kind is considered only at its own moments.
        const int moment = (c.flags & (T::tfTurn | T::tfMonsterTurn | T::tfHeroTurn | T::tfCommand)) ? 1 : 2;
        EXPECT_EQ(Started(moment, unit), c.holds ? 1 : 0) << "flags " << c.flags;
    }
}

TEST_F(BattleEvents, OnePageStartsPerCallAndEachOnlyOnceUntilTheFlagsAreCleared)
{
    QelgSystem->SetSwitch(1, true);
    Page(1, 0);  // no condition
    Page(2, T::tfSwitchA);
    Page(3, T::tfSwitchA);
    // Page 1 has no condition and never starts, so the lowest eligible page is 2; the next call
    // passes over it and takes 3.
    EXPECT_EQ(Started(3, nullptr), 2);
    EXPECT_EQ(Started(3, nullptr), 3);
    EXPECT_EQ(Started(3, nullptr), 0);
    scripter.ClearPageFlags();
    EXPECT_EQ(Started(2, &Hero(1)), 2);
    // Without the flags being cleared by Reset, page 2 would be skipped and the next call would
    // give 3.
    scripter.Reset();
    EXPECT_EQ(Started(2, &Hero(1)), 2);
}

TEST_F(BattleEvents, AnUnknownMonsterOrHeroInAConditionRaisesItsMessage)
{
    T& t = Page(1, T::tfMonsterHp);
    // The troop has only the indexes 0 and 1.
    t.MonsterIndex = 5;
    try {
        scripter.StartTroopPage(1, 2, &Hero(1));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Event script referenced a monster that does not exist.");
    }
    // Replaces the monster condition on the same page. The earlier exception left the page
    // unmarked, so it is looked at again here.
    t.SetFlags(T::tfHeroTurn);
    t.HeroTurnId = 9;
    try {
        // Moment 1, because a hero turn condition is not considered after an action.
        scripter.StartTroopPage(1, 1, &Hero(1));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Event script referenced a hero that does not exist.");
    }
}

// ------------------------------------------------------------ the pass

TEST_F(BattleEvents, ThePassRunsNoCommandOnceEveryMonsterIsDown)
{
    Monster(0).Hp = Monster(1).Hp = 0;
    scripter.Start(0, Script().Set(10, 5).End().list);
    rig.battle->RunEvents = true;
    // The pass runs nothing, but the script stays loaded and can continue later.
    scripter.Update();
    EXPECT_EQ(QelgSystem->GetVariable(10), 0);
    EXPECT_TRUE(scripter.IsRunning());
    // One monster with 1 HP is enough for the pass to resume.
    Monster(1).Hp = 1;
    scripter.Update();
    EXPECT_EQ(QelgSystem->GetVariable(10), 5);
    EXPECT_FALSE(scripter.IsRunning());
}

TEST_F(BattleEvents, ACommandThatMustWaitStopsTheBattleEventsOfTheScene)
{
    // A timed wait counts down in the pass and leaves the events running.
    rig.battle->RunEvents = true;
    // A wait of 2 becomes 12 frames, six for each unit.
    scripter.Start(0, Script().Line(11410, {2}).Set(10, 1).End().list);
    scripter.Update();
    EXPECT_TRUE(rig.battle->RunEvents);
    EXPECT_EQ(scripter.WaitCount, 11);  // 12 frames, the first counted at once
    int frames = 1;
    while (QelgSystem->GetVariable(10) == 0 && frames < 50) {
        scripter.Update();
        ++frames;
    }
    // The first pass leaves 11, the twelfth reaches 0, and the thirteenth runs the command after
    // the wait.
    EXPECT_EQ(frames, 13);
    // Waiting for a key is a command that cannot go on: the scene stops
    // stepping the battle events.
    scripter.Start(0, Script().Line(11410, {0, 1}).Set(10, 2).End().list);
    // Unlike the timed wait, this one clears RunEvents, while the script itself stays running at
    // the same command.
    scripter.Update();
    EXPECT_FALSE(rig.battle->RunEvents);
    EXPECT_TRUE(scripter.IsRunning());
    // Still the 1 from the first script: the command after the key wait has not run.
    EXPECT_EQ(QelgSystem->GetVariable(10), 1);
}

TEST_F(BattleEvents, PooledMessagesAppearOneLineAtATime)
{
    rig.pool->Add("First");
    rig.pool->Add("");  // a page break is dropped
    rig.pool->Add("Second");
    scripter.Start(0, Script().Set(10, 1).End().list);
    scripter.Update();
    EXPECT_TRUE(scripter.MessageWait);
    EXPECT_EQ(rig.window->LineCount(), 1);
    // Only "First" has left the pool; the page break and "Second" stay until the next message is
    // due.
    EXPECT_EQ(rig.pool->Count(), 2);
    // The script's own command is held back while a message is showing.
    EXPECT_EQ(QelgSystem->GetVariable(10), 0);
    EXPECT_FALSE(QelgSystem->MessageFromEvent);
    // The battle's one-line strip at the top, not the four-line message box.
    EXPECT_EQ(rig.window->X, 0);
    EXPECT_EQ(rig.window->Y, 0);
    EXPECT_EQ(rig.window->Width, 320);
    EXPECT_EQ(rig.window->Height, 32);

    // A page break before a line is dropped on the way.
    rig.window->Close();
    // Stands in for the message having been finished; with the flag still set, the pass would go
    // on waiting and not take the next line.
    scripter.MessageWait = false;
    rig.pool->Clear();
    rig.pool->Add("");
    rig.pool->Add("Only");
    scripter.Update();
    EXPECT_EQ(rig.window->LineCount(), 1);
    // The break and the line after it both go in a single pass.
    EXPECT_EQ(rig.pool->Count(), 0);
    EXPECT_TRUE(scripter.MessageWait);
}

// ------------------------------------------------------------ monster commands

TEST_F(BattleEvents, MonsterHpChangesByConstantVariableOrPercentOfCurrentHp)
{
    QelgSystem->SetVariable(3, 12);
    struct Case {
        int startHp;
        std::vector<int32_t> params;  // index, heal/lose, amount kind, amount, may kill
        int hp;
        bool fades;
    };
    // Healing stops at the maximum: 30 + 99 gives 50. Kind 1 reads a variable, 30 - 12 = 18, and
    // kind 2 takes a percentage of current HP, 30 - 15 = 15. Fifty percent of 1 HP rounds down to
    // 0 but still costs 1.
    const Case cases[] = {
        {30, {0, 0, 0, 10}, 40, false},
        {30, {0, 0, 0, 99}, 50, false},
        {30, {0, 1, 1, 3}, 18, false},
        {30, {0, 1, 2, 50}, 15, false},
        {1, {0, 1, 2, 50, 1}, 0, true},    // half of 1 HP is still 1: the kill
        {1, {0, 1, 2, 50, 0}, 1, false},   // without the kill flag it stays at 1
        {30, {1, 1, 0, 30, 1}, 0, true},
        {0, {0, 1, 0, 5, 1}, 0, false},    // already down: no second fade
        {30, {0, 1, 7, 5, 1}, 30, false},  // unknown amount kind: 0
        {30, {0, 2, 0, 5, 1}, 30, false},  // neither heal nor loss
    };
    for (const Case& c : cases) {
        // Both are revived for each case, because the pass runs no commands when every monster is
        // down; the monster not addressed keeps the script going.
        Monster(0).Hp = Monster(1).Hp = 50;
        TQelgMonsterItem& m = Monster(c.params[0]);
        m.Hp = c.startHp;
        // Cleared so that a running fade can only come from this command.
        m.DeathFadeTimer = 0;
        Run(Script().Line(13110, c.params).End());
        EXPECT_EQ(m.Hp, c.hp) << c.startHp << " " << c.params[1] << " " << c.params[2] << " " << c.params[3];
        EXPECT_EQ(m.DeathFadeTimer > 0, c.fades) << c.startHp;
    }
    // There is no monster 4, and the exception passes out through Update and the helper.
    EXPECT_THROW(Run(Script().Line(13110, {4, 0, 0, 1}).End()), Exception);
}

TEST_F(BattleEvents, MonsterSpConditionsAndRevealChangeTheAddressedMember)
{
    QelgSystem->SetVariable(2, 5);
    Monster(1).Sp = 10;
    // Adds the constant 4, then takes away variable 2: 10 + 4 - 5 = 9.
    Run(Script().Line(13120, {1, 0, 0, 4}).Line(13120, {1, 1, 1, 2}).End());
    EXPECT_EQ(Monster(1).Sp, 9);
    EXPECT_EQ(Monster(0).Sp, 20);
    // 9 + 99 is cut to the maximum of 20.
    Run(Script().Line(13120, {1, 0, 0, 99}).End());
    EXPECT_EQ(Monster(1).Sp, 20);

    // The middle parameter picks the direction: 0 gives the condition, 1 takes it away.
    Run(Script().Line(13130, {0, 0, 2}).End());
    EXPECT_NE(Monster(0).GetCondition(2), 0);
    Run(Script().Line(13130, {0, 1, 2}).End());
    EXPECT_EQ(Monster(0).GetCondition(2), 0);

    Monster(1).Present = false;
    Run(Script().Line(13150, {1}).End());
    EXPECT_TRUE(Monster(1).Present);
}

TEST_F(BattleEvents, BattleAnimationsPlayOnTheTroopOrOnHeroesByIdAndMayWait)
{
    struct Case {
        std::vector<int32_t> params;  // animation, target, wait, heroes
        bool onHeroes;
        int target;
        int wait;
    };
    // The fifth parameter, when present, sends the animation to the heroes, whatever its value. A
    // positive hero id is then turned into a party slot counted from 0, while a negative target
    // passes through unchanged.
    const Case cases[] = {
        {{2, 1, 0}, false, 1, 0},
        {{2, -1, 1}, false, -1, 2 * 24},  // 24 frames: twice as many to wait
        {{1, 2, 1, 1, 1}, true, 1, 2 * 24},  // hero 2 is party slot 1
        {{1, -2, 0, 1, 0}, true, -2, 0},
        {{1, 1, 0, 1}, false, 1, 0},      // four parameters: not on heroes
    };
    for (const Case& c : cases) {
        // Both sides are silenced first, so that the Playing flags show what this case started.
        QelgPlayer->StopAnimation();
        QelgMonster->Playing = false;
        scripter.Start(0, Script().Line(13260, c.params).End().list);
        // One pass only, so that the wait can be read before it runs down.
        scripter.Update();
        EXPECT_EQ(QelgPlayer->Playing, c.onHeroes);
        EXPECT_EQ(QelgMonster->Playing, !c.onHeroes);
        if (c.onHeroes) {
            EXPECT_EQ(QelgPlayer->AnimationTarget, c.target);
        } else {
            EXPECT_EQ(QelgMonster->AnimationTarget, c.target);
        }
        // The pass that starts the wait already counts one frame: 48 becomes 47.
        EXPECT_EQ(scripter.WaitCount, c.wait > 0 ? c.wait - 1 : 0);
        // Lets the remaining wait run out before the next case loads its script.
        RunPass();
    }
    // A hero outside the party: nothing, and no wait.
    QelgPlayer->StopAnimation();
    QelgMonster->Playing = false;
    // Hero 3 exists but is not in the party. A wait is asked for, yet the next command runs in the
    // same pass.
    scripter.Start(0, Script().Line(13260, {1, 3, 1, 1, 1}).Set(10, 9).End().list);
    scripter.Update();
    EXPECT_FALSE(QelgPlayer->Playing);
    EXPECT_FALSE(QelgMonster->Playing);
    EXPECT_EQ(QelgSystem->GetVariable(10), 9);
}

TEST_F(BattleEvents, TheBattleBackdropCommandNamesTheBackdropAndDropsTheTerrain)
{
    // Set to something other than 0, so that the check below shows the command clearing it.
    rig.battle->TerrainId = 4;
    Run(Script().Line(13210, {}, 0, "Cave").End());
    EXPECT_EQ(rig.battle->BackdropName, "Cave");
    EXPECT_EQ(rig.battle->TerrainId, 0);
}

TEST_F(BattleEvents, TheBattleBranchTestsSwitchesVariablesActorsAndTargets)
{
    QelgSystem->SetSwitch(5, true);
    QelgSystem->SetVariable(6, 10);
    QelgSystem->SetVariable(7, 10);
    TQelStatusItem& stun = *QelStatus->StatusById(3);
    // The restriction makes this condition stop its bearer from acting; hero 2 and monster 1 get
    // it, hero 1 and monster 0 stay able to act.
    stun.Restriction = 1;
    Hero(2).SetCondition(3, 1);
    Monster(1).SetCondition(3, 1);
    rig.battle->LastTargetKind = TQelgUnitActItem::tkAllMonsters;
    rig.battle->LastTargetIndex = 1;
    rig.battle->LastActorId = 2;
    Hero(2).SelectedCommand = 3;
    struct Case {
        std::vector<int32_t> params;
        bool holds;
    };
    // The first number picks the test. In kind 1 the last number is the comparison: 10 against 11
    // holds for 4, 10 against 9 for 3, and the unknown 6 never holds. Kind 5 needs both the last
    // actor and its command to match, so hero 1 fails. The unknown kind 6 takes the else branch.
    const Case cases[] = {
        {{0, 5, 0}, true},        {{0, 5, 1}, false},        {{0, 4, 1}, true},
        {{1, 6, 0, 10, 0}, true}, {{1, 6, 1, 7, 5}, false},  {{1, 6, 0, 11, 4}, true},
        {{1, 6, 0, 9, 3}, true},  {{1, 6, 0, 9, 6}, false},
        {{2, 1}, true},           {{2, 2}, false},           {{3, 0}, true},
        {{3, 1}, false},          {{4, 1}, true},            {{4, 0}, false},
        {{5, 2, 3}, true},        {{5, 2, 2}, false},        {{5, 1, 3}, false},
        {{6, 0}, false},
    };
    for (const Case& c : cases) {
        QelgSystem->SetVariable(10, 0);
        // The two branches leave 1 or 2 in the variable, so a leftover 0 would show that neither
        // ran.
        Run(Script()
                .Line(13310, c.params)
                .Set(10, 1, 1)
                .Blk(1)
                .Line(23310)
                .Set(10, 2, 1)
                .Blk(1)
                .End());
        EXPECT_EQ(QelgSystem->GetVariable(10), c.holds ? 1 : 2) << c.params[0] << " " << c.params[1];
    }
    // The target index is still 1, but the target test holds only when monsters were the target.
    rig.battle->LastTargetKind = TQelgUnitActItem::tkOneHero;
    // With no else branch the variable keeps the 2 from the last case unless the condition holds.
    Run(Script().Line(13310, {4, 1}).Set(10, 7, 1).Blk(1).End());
    EXPECT_NE(QelgSystem->GetVariable(10), 7);
}

}  // namespace
