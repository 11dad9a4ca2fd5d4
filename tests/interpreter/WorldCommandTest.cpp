// Commands on the live world, driven through the main and parallel
// interpreters on a small generated map with heroes: gold, items, the
// party, heroes one by one, the operands and conditions that read them,
// scripts starting by request and by themselves, event positions,
// teleports, move routes, erasing and calling events, and the inn.
#include <gtest/gtest.h>

#include "database/QD_Item.h"
#include "database/QD_Player.h"
#include "interpreter/QGD_Scripter.h"
#include "platform/SysUtils.h"
#include "state/QGD_Event.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "database/QD_Animation.h"
#include "state/QGD_Screen.h"
#include "state/QGD_Teleport.h"
#include "tests/interpreter/ScripterRig.h"
#include "tests/state/HeroWorld.h"
#include "tests/state/WorldFixture.h"

using scripttest::Script;

namespace {

// These tests feed short scripts to an interpreter and then read the result from the live records,
// or from the recording field scene where a command would hand over to the field. A test adds its
// events first, calls Enter to put the party on the map, and only then runs scripts. SetUp points
// the global records at objects the fixture owns, and TearDown clears those pointers before
// freeing the objects. Run steps the interpreter alone; the world moves only when a test calls
// Frame or Frames.
class WorldCommands : public worldtest::World {
protected:
    void SetUp() override
    {
        World::SetUp();
        // Heroes 1 to 3 exist. Hero 3 serves as one outside the party, while higher ids such as 9
        // and 42 stand for heroes that do not exist.
        TQelDatabaseRoot::ResetList(*QelPlayer, 3);
        TQelDatabaseRoot::ResetList(*QelItem, 5);
        TQelDatabaseRoot::ResetList(*QelSkill, 3);
        TQelDatabaseRoot::ResetList(*QelStatus, 3);
        const char* names[] = {"Ayla", "Bron", "Cass"};
        for (TQelPlayerItem& h : *QelPlayer) {
            // Ids start at 1 and names has three entries, so a longer hero list needs more names
            // here.
            h.Name = names[h.Id - 1];
            h.InitialLevel = 1;
            testsupport::HeroWorld::SetCurves(h.Curves);
        }
        for (TQelItemItem& i : *QelItem) i.ItemType = TQelItemItem::itCommon;
        // Hero 1 alone forms the party, set before partyInfo is built. Tests count on hero 1 being
        // in and hero 2 being out.
        QelSystem->PartyCount = 1;
        QelSystem->Party = {1, 0};
        QelVocabulary->Currency = "G";
        // Only the first term set is filled; the inn test compares the message against these exact
        // pieces.
        TQelVocabularyInn& inn = *QelVocabulary->InnTerms(0);
        inn.Offer = "A night costs ";
        inn.AfterPrice = ".";
        inn.Question = "Stay?";
        inn.Stay = "Stay";
        inn.Cancel = "Leave";
        pool = std::make_unique<TQelMessagePool>();
        MessagePoolInstance = pool.get();
        players = std::make_unique<TQelgPlayer>();
        QelgPlayer = players.get();
        partyInfo = std::make_unique<TQelgPartyInfo>();
        QelgPartyInfo = partyInfo.get();
        teleport = std::make_unique<TQelgTeleport>();
        QelgTeleport = teleport.get();
        recorder = std::make_unique<scripttest::RecordingField>();
        FieldScene = recorder.get();
        QelgScripter = &main;
    }
    void TearDown() override
    {
        // The interpreter lets go of its frames while the other records still exist. The global
        // pointers are cleared next, then the objects freed, so that no global points at a freed
        // object, and the base fixture comes last.
        QelgScripter = nullptr;
        main.Reset();
        FieldScene = nullptr;
        QelgTeleport = nullptr;
        QelgPartyInfo = nullptr;
        QelgPlayer = nullptr;
        MessagePoolInstance = nullptr;
        teleport.reset();
        partyInfo.reset();
        players.reset();
        pool.reset();
        World::TearDown();
    }

    int Var(int id) const { return QelgSystem->GetVariable(id); }
    // The result is dereferenced unchecked, so the id must be one of the database's heroes.
    TQelgPlayerItem& Hero(int id) { return *QelgPlayer->HeroById(id); }
    // Runs the script on the main interpreter as the page of event `eventId`.
    void Run(const Script& s, int eventId = 0)
    {
        // Event 0 means the script belongs to no event; commands that speak of the own event then
        // have nothing to refer to.
        main.Start(eventId, s.list);
        for (int i = 0; i < 200 && main.IsRunning(); ++i) main.Update();
        // A script still running after 200 passes fails here. ASSERT leaves only Run, so the
        // calling test goes on with its next line.
        ASSERT_FALSE(main.IsRunning());
    }
    // An event at (x, y) whose page 1 runs `script`.
    void EventWith(int id, int x, int y, const Script& script)
    {
        TQelEventPageItem& page = AddEvent(id, x, y);
        page.Script.Assign(script.list);
    }

    std::unique_ptr<TQelMessagePool> pool;
    std::unique_ptr<TQelgPlayer> players;
    std::unique_ptr<TQelgPartyInfo> partyInfo;
    std::unique_ptr<TQelgTeleport> teleport;
    std::unique_ptr<scripttest::RecordingField> recorder;
    TQelgScripter main;
};

// ------------------------------------------------------------ gold, items, party

TEST_F(WorldCommands, GoldItemsAndThePartyChangeAsTheirValuePairsSay)
{
    Enter(3, 3);
    QelgSystem->SetVariable(9, 40);
    // The parameters are operation, value kind and value: +100, then minus variable 9 (40), then
    // operation 2, which changes nothing, leaving 60.
    Run(Script().Line(10310, {0, 0, 100}).Line(10310, {1, 1, 9}).Line(10310, {2, 0, 5}).End());
    EXPECT_EQ(partyInfo->Gold, 60);
    Run(Script().Line(10310, {0, 0, 2000000}).End());
    // Gold is held between 0 and 999999, so both oversized changes stop at the limit.
    EXPECT_EQ(partyInfo->Gold, 999999);
    Run(Script().Line(10310, {1, 0, 5000000}).End());
    EXPECT_EQ(partyInfo->Gold, 0);

    QelgSystem->SetVariable(9, 3);
    // Item 2 gains variable 9, which is 3. Item 4 gains 120 but stops at 99 before losing 9, hence
    // 90; without the cap it would be 111.
    Run(Script().Line(10320, {0, 0, 2, 1, 9}).Line(10320, {0, 0, 4, 0, 120}).Line(10320, {1, 0, 4, 0, 9}).End());
    EXPECT_EQ(partyInfo->ItemCount(2), 3);
    EXPECT_EQ(partyInfo->ItemCount(4), 90);

    recorder->Calls.clear();
    // Hero 2 is added twice and hero 3 removed without being a member, so only the first command
    // alters the list.
    Run(Script().Line(10330, {0, 0, 2}).Line(10330, {0, 0, 2}).Line(10330, {1, 0, 3}).End());
    EXPECT_EQ(partyInfo->Members, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(std::count(recorder->Calls.begin(), recorder->Calls.end(), "CheckPartyDefeated"), 3)
        << "each change checks for defeat on the field, also one that changed nothing";
}

// ------------------------------------------------------------ heroes

TEST_F(WorldCommands, PerHeroCommandsPickThePartyOneHeroOrAHeroByVariable)
{
    Enter(3, 3);
    Run(Script().Line(10330, {0, 0, 2}).End());
    for (int id : {1, 2, 3}) Hero(id).Hp = 50;
    // The first parameter picks the target: 0 the party, 1 the hero with that id, 2 the hero whose
    // id is in that variable, here hero 3.
    QelgSystem->SetVariable(5, 3);
    recorder->Calls.clear();
    Run(Script()
            .Line(10460, {0, 0, 1, 0, 10, 0})   // the party loses 10
            .Line(10460, {1, 3, 0, 0, 7})       // hero 3 gains 7
            .Line(10460, {2, 5, 1, 0, 100, 0})  // hero var[5] loses 100, may not die
            .End());
    EXPECT_EQ(Hero(1).Hp, 40);
    EXPECT_EQ(Hero(2).Hp, 40);
    // 50 + 7 - 100 is below zero, but the last parameter 0 keeps the hero at 1. The same loss with
    // 1 there goes down to 0 further on.
    EXPECT_EQ(Hero(3).Hp, 1);
    EXPECT_EQ(std::count(recorder->Calls.begin(), recorder->Calls.end(), "CheckPartyDefeated"), 3);
    Run(Script().Line(10460, {1, 1, 2, 0, 10, 1}).Line(10470, {1, 1, 5, 0, 10}).End());
    EXPECT_EQ(Hero(1).Hp, 40) << "a p2 other than 0 and 1 does nothing";

    Run(Script().Line(10460, {1, 3, 1, 0, 100, 1}).End());
    EXPECT_EQ(Hero(3).Hp, 0) << "losing may kill";
    // The order shows in the result: recovery fills HP to the level 1 maximum of 110, then four
    // levels are gained. Gaining levels does not fill HP again.
    Run(Script().Line(10490, {1, 3}).Line(10420, {1, 3, 0, 0, 4, 0}).Line(10430, {1, 3, 0, 2, 0, 7}).End());
    EXPECT_EQ(Hero(3).GetLevel(), 5);
    EXPECT_EQ(Hero(3).AttackBonus, 7);
    EXPECT_EQ(Hero(3).Hp, 110) << "full recovery came first, at level 1";
    Run(Script().Line(10440, {1, 3, 0, 0, 2}).Line(10480, {1, 3, 0, 2}).End());
    EXPECT_TRUE(Hero(3).HasSkill(2));
    EXPECT_GT(Hero(3).GetCondition(2), 0);
    // The same two commands with operation 1 take the skill and the condition away again.
    Run(Script().Line(10440, {1, 3, 1, 0, 2}).Line(10480, {1, 3, 1, 2}).Line(10480, {1, 3, 7, 1}).End());
    EXPECT_FALSE(Hero(3).HasSkill(2));
    EXPECT_EQ(Hero(3).GetCondition(2), 0);

    // An empty party: nothing, and no defeat check.
    partyInfo->Members.clear();
    recorder->Calls.clear();
    Run(Script().Line(10460, {0, 0, 1, 0, 10, 1}).End());
    EXPECT_TRUE(recorder->Calls.empty());

    // The message is compared as well, so the exception is caught by hand; FAIL ends the test if
    // none comes. The script stays on the stack until TearDown resets it.
    main.Start(0, Script().Line(10490, {1, 42}).End().list);
    try {
        main.Update();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Event script referenced a hero that does not exist.");
    }
}

TEST_F(WorldCommands, ASimulatedAttackDealsPowerLessTheFactorsWithItsVariance)
{
    Enter(3, 3);
    // Parameters after the hero are power, defence factor, spirit factor, variance, a store flag
    // and the variable for the damage. Each variance step is worth 5 percent either way: 10 on a
    // power of 100 gives 50 to 150. With factors 400 and 800, a defence and spirit of 11 each take
    // off 11, leaving 78. Power 5 less 11 stops at 0 and does not heal.
    struct Case {
        std::vector<int32_t> params;
        int low, high;
    } cases[] = {
        {{1, 1, 100, 0, 0, 0, 1, 4}, 100, 100},
        {{1, 1, 100, 0, 0, 1, 1, 4}, 95, 105},
        {{1, 1, 100, 0, 0, 10, 1, 4}, 50, 150},
        {{1, 1, 100, 400, 800, 0, 1, 4}, 100 - 11 - 11, 100 - 11 - 11},  // defence and spirit 11 at level 1
        {{1, 1, 5, 400, 0, 0, 1, 4}, 0, 0},
    };
    Hero(1).AddStatBonus(0, 1000);
    // The variance is random, so each case is sampled 30 times against its bounds.
    for (const Case& c : cases)
        for (int round = 0; round < 30; ++round) {
            // HP is refilled each round, so the loss can be compared with the damage stored in
            // variable 4 by that same run.
            Hero(1).Hp = 500;
            Run(Script().Line(10500, c.params).End());
            EXPECT_GE(Var(4), c.low);
            EXPECT_LE(Var(4), c.high);
            EXPECT_EQ(Hero(1).Hp, std::max(0, 500 - Var(4)));
        }
}

// ------------------------------------------------------------ operands, conditions

TEST_F(WorldCommands, VariableOperandsReadTheInventoryHeroesCharactersAndTheParty)
{
    EventWith(2, 6, 4, Script().End());
    Enter(3, 3);
    partyInfo->AddItems(3, 7);
    partyInfo->Gold = 321;
    // The attack operand includes bonuses: 11 at level 1 plus 5 reads as 16.
    Hero(1).AddStatBonus(2, 5);
    // Left is stored as 3 but read by scripts as 4.
    Event(2).Facing = 3;
    // source is the operand's kind: 4 items, 5 heroes, 6 characters, 7 other values. a and b say
    // which one and which of its properties; character 10001 is the party.
    struct Case {
        const char* name;
        int source, a, b;
        int expected;
    } cases[] = {
        {"item held", 4, 3, 0, 7},
        {"item equipped", 4, 3, 1, 0},
        {"hero level", 5, 1, 0, 1},
        {"hero max HP", 5, 1, 4, 110},
        {"hero attack with its bonus", 5, 1, 6, 16},
        {"hero weapon slot", 5, 1, 10, 0},
        {"event x", 6, 2, 1, 6},
        {"event y", 6, 2, 2, 4},
        {"event facing left as 4", 6, 2, 3, 4},
        {"party map", 6, 10001, 0, 1},
        {"party facing down as 2", 6, 10001, 3, 2},
        {"gold", 7, 0, 0, 321},
        {"party size", 7, 2, 0, 1},
    };
    for (const Case& c : cases) {
        // The command assigns and does not add, so variable 1 needs no clearing between cases.
        Run(Script().Line(10220, {0, 1, 0, 0, c.source, c.a, c.b}).End());
        EXPECT_EQ(Var(1), c.expected) << c.name;
    }
}

TEST_F(WorldCommands, TimersAreSetStartedAndStoppedByTheirNumber)
{
    Enter(3, 3);
    QelgSystem->SetVariable(2, 10);
    // The last parameter picks the timer and the first the operation: 0 sets, 1 starts, 2 stops.
    // Timer 1 gets the constant 5, the other one variable 2, which is 10; the start also carries
    // the visible and in-battle flags.
    Run(Script().Line(10230, {0, 0, 5, 0, 0, 0}).Line(10230, {0, 1, 2, 0, 0, 7}).Line(10230, {1, 0, 0, 1, 1, 7}).End());
    // A set timer gets 59 frames on top of its full seconds. Reading it back in whole seconds
    // gives 659 / 60 = 10.
    EXPECT_EQ(partyInfo->Timers[0].Frames, 5 * 60 + 59);
    EXPECT_EQ(partyInfo->Timers[1].Frames, 10 * 60 + 59) << "any timer number but 0 is timer 2";
    EXPECT_TRUE(partyInfo->Timers[1].Running);
    EXPECT_TRUE(partyInfo->Timers[1].Visible);
    EXPECT_TRUE(partyInfo->Timers[1].InBattle);
    EXPECT_FALSE(partyInfo->Timers[0].Running);
    Run(Script().Line(10220, {0, 1, 0, 0, 7, 9}).Line(10230, {2, 0, 0, 0, 0, 3}).End());
    EXPECT_EQ(Var(1), 10);
    EXPECT_FALSE(partyInfo->Timers[1].Running);
}

TEST_F(WorldCommands, ConditionalBranchesOnTheWorld)
{
    EventWith(2, 6, 4, Script().End());
    Enter(3, 3);
    partyInfo->Gold = 50;
    partyInfo->AddItems(2, 1);
    // The timer is set to 90 seconds and gold to 50, so the pairs of cases sit right at the edge:
    // at least 90 holds and at most 89 does not.
    partyInfo->SetTimer(0, 90);
    Event(2).Facing = 1;
    Hero(1).LearnSkill(3);
    struct Case {
        const char* name;
        std::vector<int32_t> condition;
        std::string text;
        bool holds;
    } cases[] = {
        {"timer at least", {2, 90, 0}, "", true},
        {"timer at most", {2, 89, 1}, "", false},
        {"gold at least", {3, 50, 0}, "", true},
        {"gold at most", {3, 49, 1}, "", false},
        {"item held", {4, 2, 0}, "", true},
        {"item not held", {4, 2, 1}, "", false},
        {"hero in the party", {5, 1, 0}, "", true},
        {"hero not in the party", {5, 2, 0}, "", false},
        {"hero name", {5, 1, 1}, "Ayla", true},
        {"hero name differs", {5, 1, 1}, "ayla", false},
        {"hero level", {5, 1, 2, 2}, "", false},
        {"hero HP", {5, 1, 3, 100}, "", true},
        {"hero skill", {5, 1, 4, 3}, "", true},
        {"hero condition", {5, 1, 6, 1}, "", false},
        {"event faces right", {6, 2, 1}, "", true},
        {"facing 4 is false", {6, 2, 4}, "", false},
        {"party on foot is in no boat", {7, 0}, "", false},
        {"not started by key", {8}, "", false},
    };
    for (const Case& c : cases) {
        // There is no else part, so a false condition leaves the variable as it was; a 1 from the
        // previous case would look like a true one.
        QelgSystem->SetVariable(1, 0);
        Script s;
        s.Line(12010, c.condition, 0, c.text).Set(1, 1, 1).Blk(1).Line(22011).End();
        Run(s);
        EXPECT_EQ(Var(1) == 1, c.holds) << c.name;
    }
    // Hero 9 is outside the database, unlike hero 2, who exists but is not in the party and merely
    // makes the condition false.
    main.Start(0, Script().Line(12010, {5, 9, 0}).End().list);
    EXPECT_THROW(main.Update(), Exception) << "the hero is looked up first, also for membership";
}

// ------------------------------------------------------------ starting scripts

TEST_F(WorldCommands, TheFirstRequestingActiveEventStartsAndTheOthersKeepTheirRequests)
{
    EventWith(1, 5, 5, Script().Set(1, 1).End());
    // Even a wait of 0 ends the pass. Event 2's frame therefore stays on the stack, which keeps
    // event 3 from starting in the first pass.
    EventWith(2, 6, 5, Script().Set(2, 1).Line(11410, {0}).End());
    EventWith(3, 7, 5, Script().Set(3, 1).End());
    Enter(3, 3);
    Event(1).Active = false;
    // Event 1 has the lowest id and would come first, but it was made inactive above, so the
    // search goes on to event 2.
    Event(1).StartRequest = Event(2).StartRequest = Event(3).StartRequest = true;
    main.Update();
    EXPECT_EQ(Var(1), 0);
    EXPECT_EQ(Var(2), 1);
    EXPECT_EQ(Var(3), 0);
    EXPECT_FALSE(Event(1).StartRequest) << "an inactive event's request is dropped";
    EXPECT_TRUE(Event(3).StartRequest);
    main.Update();
    main.Update();
    EXPECT_EQ(Var(3), 1) << "once the stack is empty again, in the same pass";
}

TEST_F(WorldCommands, AnAutoStartCommonEventAndAMapEventStartTogetherAndTheMapEventRunsFirst)
{
    TQelDatabaseRoot::ResetList(*QelCommonEvent, 1);
    TQelCommonEventItem& ce = *QelCommonEvent->CommonEventById(1);
    ce.Trigger = 3;
    ce.SwitchCondition = true;
    ce.SwitchId = 7;
    ce.Script.Assign(Script().Set(1, 1).Line(10210, {0, 7, 0, 1}).End().list);
    // The database entry was changed after the fixture was set up, so the live common events are
    // reset to take up the new trigger and script.
    common->Reset();
    QelgSystem->SetSwitch(7, true);
    // Copying variable 1 records the order: it reads 0 if this script runs before the common event
    // sets the variable, and 1 if after.
    EventWith(2, 6, 5, Script().Line(10220, {0, 2, 0, 0, 1, 1}).End());  // var2 := var1
    Enter(3, 3);
    Event(2).RequestStart();
    // The request itself locks the event, before any of its script has run.
    ASSERT_TRUE(Event(2).Locked);
    main.Update();
    EXPECT_EQ(Var(2), 0) << "the map event ran before the common event";
    EXPECT_EQ(Var(1), 1);
    EXPECT_TRUE(Event(2).Locked) << "its end did not unlock it: the common event's frame was below";
}

TEST_F(WorldCommands, TheEndOfAnEventsOwnScriptUnlocksIt)
{
    EventWith(2, 6, 5, Script().Set(1, 1).End());
    Enter(3, 3);
    Event(2).RequestStart();
    // This frame is the only one on the stack, so its end releases the event, unlike the case with
    // a common event's frame below it.
    main.Update();
    EXPECT_EQ(Var(1), 1);
    EXPECT_FALSE(Event(2).Locked);
}

// ------------------------------------------------------------ places

TEST_F(WorldCommands, EventPositionsSwapsAndLookupsOnTheMap)
{
    EventWith(2, 6, 4, Script().End());
    EventWith(3, 8, 9, Script().End());
    Lower(1, 1, worldtest::kWater);
    Enter(3, 3);
    // 10005 stands for the event whose page is running, hence the 2 passed to Run. Scripts number
    // directions 1 to 4 and the event stores 0 to 3, so 4 arrives as 3.
    Run(Script().Line(10860, {10005, 0, 10, 11, 4}).End(), 2);
    EXPECT_EQ(Event(2).X, 10);
    EXPECT_EQ(Event(2).Y, 11);
    EXPECT_EQ(Event(2).Direction, 3);
    Run(Script().Line(10860, {2, 0, 10, 11, 5}).End());
    EXPECT_EQ(Event(2).Direction, 3) << "a direction outside 1..4 leaves it";
    // Event 2 stood at (10, 11) and event 3 at (8, 9); they trade places.
    Run(Script().Line(10870, {2, 3}).End());
    EXPECT_EQ(Event(2).X, 8);
    EXPECT_EQ(Event(3).X, 10);
    // Event 2 is found at (8, 9), where the swap put it. A tile without an event gives 0.
    Run(Script().Line(10920, {0, 8, 9, 5}).Line(10920, {0, 0, 0, 6}).Line(10910, {0, 1, 1, 7}).End());
    EXPECT_EQ(Var(5), 2);
    EXPECT_EQ(Var(6), 0);
    EXPECT_EQ(Var(7), 2) << "the water's terrain";
    // Stores the party's map, x and y in three variables: map 1 and the (3, 3) given to Enter.
    Run(Script().Line(10820, {11, 12, 13}).End());
    EXPECT_EQ(Var(11), 1);
    EXPECT_EQ(Var(12), 3);
    EXPECT_EQ(Var(13), 3);
}

TEST_F(WorldCommands, ATeleportToAnotherMapDetachesTheFramesAndAParallelOneOnlyQueues)
{
    EventWith(2, 6, 4, Script().End());
    Enter(3, 3);
    // The target is map 1, where the party already is, so the next line can still read the x of
    // its own event, 6. With no direction given, 0 is queued.
    Run(Script().Line(10810, {1, 5, 5}).Line(10220, {0, 1, 0, 0, 6, 10005, 1}).End(), 2);
    EXPECT_EQ(Var(1), 6) << "the same map keeps the frame's event";
    EXPECT_EQ(recorder->Calls, (std::vector<std::string>{"QueueTeleport 1 5 5 0", "PerformTeleport"}));

    recorder->Calls.clear();
    // The recording scene loads no map, yet the frame has lost its event by the next line, since
    // the target is map 4. That line asks for the own event and throws.
    main.Start(2, Script().Line(10810, {4, 5, 5, 2}).Line(10220, {0, 1, 0, 0, 6, 10005, 1}).End().list);
    EXPECT_THROW(main.Update(), Exception) << "detached from the map: its own event does not exist";

    recorder->Calls.clear();
    TQelgRegularScripter parallel;
    parallel.Start(2, Script().Line(10810, {4, 1, 1}).End().list);
    // Only the main interpreter carries a teleport out within its command. The parallel one leaves
    // it queued, and its frame keeps event 2.
    parallel.Update();
    EXPECT_EQ(recorder->Calls, std::vector<std::string>{"QueueTeleport 4 1 1 0"});
    EXPECT_EQ(parallel.TopFrame().EventId, 2);
}

TEST_F(WorldCommands, MoveRoutesRunWaitAndCancel)
{
    EventWith(2, 6, 4, Script().End());
    Enter(3, 3);
    // Move right twice (code 1 in the route's numbering), then wait for it.
    main.Start(0, Script().Line(11330, {2, 8, 0, 0, 1, 1}).Line(11340).Set(1, 1).End().list);
    int frames = 0;
    // The interpreter and the world must advance in turn: Frame moves the event along its route,
    // while Update looks whether the waiting script may go on. The bound of 200 stops a route that
    // never ends.
    while (Var(1) == 0 && frames < 200) {
        main.Update();
        Frame();
        ++frames;
    }
    EXPECT_EQ(Var(1), 1);
    EXPECT_GT(frames, 10) << "the script waited for the route";
    EXPECT_FALSE(Event(2).ForcedActive);

    // Run moves no world frame, so the event has not taken a step and is still under the route
    // when checked.
    Run(Script().Line(11330, {2, 8, 1, 0, 1}).End());
    EXPECT_TRUE(Event(2).ForcedActive);
    Run(Script().Line(11350).End());
    EXPECT_FALSE(Event(2).ForcedActive);

    // A route for the boat the party rides moves the party.
    party->VehicleKind = 1;
    // 10002 is the boat and 10003 the ship. With VehicleKind 1 the party rides the boat, so the
    // first route goes to the party and the second to the ship.
    Run(Script().Line(11330, {10002, 8, 1, 0, 1}).Line(11330, {10003, 8, 1, 0, 1}).End());
    EXPECT_TRUE(party->ForcedActive);
    EXPECT_FALSE(boat->ForcedActive);
    EXPECT_TRUE(ship->ForcedActive) << "a vehicle the party does not ride moves itself";
    // The routes are cancelled before the party leaves the boat.
    Run(Script().Line(11350).End());
    party->VehicleKind = 0;
}

TEST_F(WorldCommands, ErasingAnEventEndsNotItsScriptButItsParallelPass)
{
    EventWith(2, 6, 4, Script().End());
    Enter(3, 3);
    // The erased event becomes inactive, but the main interpreter keeps running the script that
    // erased it.
    Run(Script().Line(12320).Set(1, 1).End(), 2);
    EXPECT_FALSE(Event(2).Active);
    EXPECT_EQ(Var(1), 1);

    // Made active again by hand, so that the parallel run starts from a live event and erases it
    // itself.
    Event(2).Active = true;
    TQelgRegularScripter parallel;
    parallel.Start(2, Script().Line(12320).Add(2, 1).End().list);
    parallel.Update();
    EXPECT_EQ(Var(2), 0) << "the parallel pass stops on an erased event";
}

TEST_F(WorldCommands, CallEventRunsAnotherPageOfTheCallingEvent)
{
    TQelEventPageItem& first = AddEvent(2, 6, 4);
    first.Script.Assign(Script().Line(12330, {1, 10005, 2}).Add(1, 1).End().list);
    TQelEventPageItem& second = *file->MapEvents.EventById(2)->Pages.GetOrCreate(2);
    second.Script.Assign(Script().Add(1, 10).Line(10220, {0, 2, 0, 0, 6, 10005, 1}).End().list);
    // Page 2 depends on switch 50, which is off. A call names its page directly and runs it
    // without regard to that condition.
    second.Condition.Flags = TQelEventCondition::cfSwitchA;
    second.Condition.SwitchA = 50;
    Enter(3, 3);
    QelgSystem->SetVariable(3, 2);
    QelgSystem->SetVariable(4, 2);
    // The first call runs page 1, which calls page 2 (+10) and then adds 1. The second, in mode 2,
    // takes the event and page numbers from variables 3 and 4, both 2, and adds another 10. Run
    // starts without an event, so 10005 resolves through the called frame, giving event 2's x of
    // 6.
    Run(Script().Line(12330, {1, 2, 1}).Line(12330, {2, 3, 4}).End());
    EXPECT_EQ(Var(1), 10 + 1 + 10);
    EXPECT_EQ(Var(2), 6);
    main.Start(0, Script().Line(12330, {1, 2, 9}).End().list);
    try {
        main.Update();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Event script referenced an event page that does not exist.");
    }
}

TEST_F(WorldCommands, AMapChangeMadeOutsideTheMainPassDetachesItsFramesButALoadDoesNot)
{
    EventWith(2, 6, 4, Script().End());
    Enter(3, 3);
    // The wait keeps the frame on the stack over the map change. The bytes are taken before it,
    // while the frame still belongs to event 2.
    main.Start(2, Script().Line(11410, {1}).End().list);
    main.Update();
    const auto saved = main.SaveToBytes();
    party->MapId = 5;  // the field carried out a queued teleport
    main.Update();
    EXPECT_EQ(main.TopFrame().EventId, 0);

    TQelgScripter loaded;
    // The party is on map 5 by now, but the fresh interpreter has made no pass on another map, so
    // its first Update sees no change and keeps the event.
    loaded.LoadFromBytes(saved);
    loaded.Update();
    EXPECT_EQ(loaded.TopFrame().EventId, 2) << "the save's frames belong to the map it loads";
}

TEST_F(WorldCommands, APassReenteredFromTheDefeatCheckDoesNothing)
{
    Enter(3, 3);
    int nested = 0;
    // The hook runs while the outer Update is still inside the party command. If the nested pass
    // ran commands, Add would execute here and again in the outer pass.
    recorder->OnDefeatCheck = [&] {
        ++nested;
        main.Update();
        EXPECT_EQ(Var(1), 0) << "the nested pass ran no command";
    };
    Run(Script().Line(10330, {1, 0, 1}).Add(1, 1).End());
    // A nested pass that repeated the party command would call the hook again and count higher.
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(Var(1), 1);
}

TEST_F(WorldCommands, AMapAnimationOnTheOwnEventNeedsTheEventAndWaitsTwiceItsFrames)
{
    // The fixture makes no screen record of its own, so the test creates one and frees it at the
    // end.
    CreateScreenRecord();
    TQelDatabaseRoot::ResetList(*QelAnimation, 1);
    QelAnimation->AnimationById(1)->Frames.SetCount(5);
    EventWith(2, 6, 4, Script().End());
    Enter(3, 3);
    // The third parameter asks the script to wait. The animation has 5 frames and each lasts two
    // passes, which makes 10.
    main.Start(2, Script().Line(11210, {1, 10005, 1, 0}).End().list);
    main.Update();
    EXPECT_EQ(QelgScreen->AnimationTarget, 2);
    EXPECT_EQ(main.WaitCount, 9) << "10 frames, one counted down already";
    // Without an owner 10005 finds no event, and the command throws even though no wait is asked
    // for.
    main.Start(0, Script().Line(11210, {1, 10005, 0, 0}).End().list);
    EXPECT_THROW(main.Update(), Exception);
    FreeScreenRecord();
}

TEST_F(WorldCommands, VehiclesPlacesAndThePanFollowTheirParameters)
{
    Enter(3, 3);
    QelgSystem->SetVariable(1, 1);
    QelgSystem->SetVariable(2, 7);
    QelgSystem->SetVariable(3, 8);
    // The second parameter says whether map, x and y are constants or variable numbers: the ship
    // reads variables 1 to 3 and lands on map 1 at (7, 8). A sixth parameter gives the direction,
    // again one higher than stored.
    Run(Script().Line(10850, {0, 0, 1, 4, 5, 4}).Line(10850, {1, 1, 1, 2, 3}).Line(10850, {3, 0, 1, 9, 9}).End());
    EXPECT_EQ(boat->X, 4);
    EXPECT_EQ(boat->Y, 5);
    EXPECT_EQ(boat->Direction, 3);
    EXPECT_EQ(ship->MapId, 1);
    EXPECT_EQ(ship->X, 7);
    EXPECT_EQ(ship->Y, 8);
    EXPECT_NE(airship->X, 9) << "vehicle 3 is no vehicle";
    party->VehicleKind = 1;
    Run(Script().Line(10850, {0, 0, 1, 6, 6}).End());
    EXPECT_EQ(party->X, 6) << "the boat the party rides: the party moves";
    party->VehicleKind = 0;

    // The place (1, 6, 6) is stored in variables 11 to 13 before the party is moved away; the
    // recall then teleports to the stored place and not to (9, 9).
    Run(Script().Line(10820, {11, 12, 13}).End());
    party->SetPosition(1, 9, 9);
    recorder->Calls.clear();
    Run(Script().Line(10830, {11, 12, 13, 3}).End());
    EXPECT_EQ(recorder->Calls, (std::vector<std::string>{"QueueTeleport 1 6 6 3", "PerformTeleport"}));

    Run(Script().Line(11060, {0}).End());
    EXPECT_FALSE(party->CameraFollows);
    Run(Script().Line(11060, {1}).End());
    EXPECT_TRUE(party->CameraFollows);
    // Mode 3 returns the camera to the party. It is already there, so asking to wait adds no
    // delay.
    main.Start(0, Script().Line(11060, {3, 0, 0, 4, 1}).End().list);
    main.Update();
    EXPECT_EQ(main.WaitCount, 0) << "a pan already at its target does not wait";
    main.Start(0, Script().Line(11060, {2, 2, 3, 4, 1}).End().list);
    main.Update();
    EXPECT_GT(main.WaitCount, 0);
    // The pass that starts the pan counts one frame off the wait, while the pan itself has not
    // moved yet, hence the difference of 1.
    EXPECT_EQ(main.WaitCount + 1, party->PanFramesLeft());
}

TEST_F(WorldCommands, NamesLooksMapSettingsAndDestinations)
{
    Enter(3, 3);
    Run(Script()
            .Line(10610, {1}, 0, "Zed")
            .Line(10620, {1}, 0, "Knight")
            .Line(10630, {1, 2, 1}, 0, "Hero2")
            .Line(10650, {1, 3}, 0, "Junk")
            .End());
    EXPECT_EQ(Hero(1).GetName(), "Zed");
    EXPECT_EQ(Hero(1).GetTitle(), "Knight");
    EXPECT_EQ(Hero(1).GetCharSetName(), "Hero2");
    EXPECT_EQ(Hero(1).GetCharSetIndex(), 2);
    EXPECT_EQ(ship->GetGraphicName(), "Junk");
    EXPECT_EQ(ship->GetGraphicIndex(), 3);

    // The tile replacement comes before command 11710 and must still hold after it: lower tile 0
    // is drawn as 2, the water tile.
    Run(Script().Line(11740, {40}).Line(11750, {0, 0, 2}).Line(11710, {1}).End());
    EXPECT_EQ(map->GetEncounterSteps(), 40);
    EXPECT_EQ(map->LowerTileAt(0, 0), worldtest::kWater);

    // Destinations are keyed by map id. The one for map 2 is added and then removed again in the
    // same script, so only map 1's is left.
    Run(Script().Line(11810, {0, 1, 4, 5, 1, 9}).Line(11810, {0, 2, 1, 1, 0, 0}).Line(11810, {1, 2}).End());
    ASSERT_NE(teleport->FindById(1), nullptr);
    EXPECT_EQ(teleport->FindById(1)->X, 4);
    EXPECT_TRUE(teleport->FindById(1)->SwitchOn);
    EXPECT_EQ(teleport->FindById(1)->SwitchId, 9);
    EXPECT_EQ(teleport->FindById(2), nullptr);
    Run(Script().Line(11830, {1, 2, 3, 1, 6}).End());
    EXPECT_EQ(teleport->GetEscapePoint().MapId, 1);
    EXPECT_EQ(teleport->GetEscapePoint().Y, 3);
    EXPECT_EQ(teleport->GetEscapePoint().SwitchId, 6);
}

// ------------------------------------------------------------ the inn

TEST_F(WorldCommands, AnInnOfPrice0RestsAtOnceAndRunsTheStayCase)
{
    Enter(3, 3);
    Script s;
    // Case 20730 is the stay branch and 20731 the cancel branch; each sets variable 1 differently,
    // which shows the one taken.
    s.Line(10730, {0, 0}).Line(20730).Set(1, 1, 1).Blk(1).Line(20731).Set(1, 2, 1).Blk(1).Line(20732).End();
    Run(s);
    EXPECT_EQ(Var(1), 1);
    EXPECT_EQ(recorder->Calls, std::vector<std::string>{"RestAtInn"});
    EXPECT_FALSE(message->IsVisible());
}

TEST_F(WorldCommands, AnInnAsksPaysAndRestsOnStay)
{
    Enter(3, 3);
    partyInfo->Gold = 30;
    Script s;
    s.Line(10730, {7, 50}).Line(20730).Set(1, 1, 1).Blk(1).Line(20731).Set(1, 2, 1).Blk(1).Line(20732).End();
    main.Start(0, s.list);
    main.Update();
    ASSERT_TRUE(message->IsVisible());
    // The literal is split after \x01 because a hex escape takes all hex digits that follow and
    // would swallow the 50.
    EXPECT_EQ(message->Lines,
              (std::vector<std::string>{"\\$A night costs \x01" "50G.", "Stay?", "  \\C[3]Stay", "  \\C[0]Leave"}))
        << "style 7 uses the first term set; too little gold shows the stay choice in colour 3";
    // CancelChoice counts from 1, so 2 is Leave, while the answers written to ChoiceResult count
    // from 0.
    EXPECT_EQ(message->CancelChoice, 2);
    EXPECT_TRUE(message->InnMode);
    // The gold is raised after the question appeared: the price is taken when the answer is
    // handled, 80 - 50 = 30.
    partyInfo->Gold = 80;
    // The answer is written before the window closes, because closing is what lets the script go
    // on and use it.
    message->ChoiceResult.Write(0);
    message->Close();
    for (int i = 0; i < 5 && main.IsRunning(); ++i) main.Update();
    EXPECT_EQ(partyInfo->Gold, 30);
    EXPECT_EQ(recorder->Calls, std::vector<std::string>{"RestAtInn"});
    EXPECT_EQ(Var(1), 1);

    // Leaving pays nothing and runs the cancel case.
    recorder->Calls.clear();
    main.Start(0, s.list);
    main.Update();
    message->ChoiceResult.Write(1);
    message->Close();
    for (int i = 0; i < 5 && main.IsRunning(); ++i) main.Update();
    EXPECT_EQ(partyInfo->Gold, 30);
    EXPECT_TRUE(recorder->Calls.empty());
    EXPECT_EQ(Var(1), 2);

    // Without a question the choices follow the first line.
    QelVocabulary->InnTerms(0)->Question.clear();
    main.Start(0, s.list);
    main.Update();
    // The offer and two choices make three lines; an empty question takes no line of its own.
    EXPECT_EQ(message->LineCount(), 3);
    // The question is still open, so its frame is dropped here.
    main.Reset();
}

// ------------------------------------------------------------ saves

TEST_F(WorldCommands, AnInterpreterSavedOnAnotherStateOfTheMapLoadsEmpty)
{
    Enter(3, 3);
    main.Start(0, Script().Line(11410, {50}).End().list);
    main.Update();
    const auto bytes = main.SaveToBytes();
    TQelgScripter copy;
    copy.LoadFromBytes(bytes);
    EXPECT_TRUE(copy.IsRunning());
    // The save was made under a different counter from the one now set. Such a load does not
    // throw, but it yields no frames.
    party->MapSaveCounter = QelMap->MapSaveCount + 1;
    // Loaded into the copy that is already running, so the check also shows that its earlier
    // frames and wait are thrown away.
    copy.LoadFromBytes(bytes);
    EXPECT_FALSE(copy.IsRunning());
    EXPECT_EQ(copy.WaitCount, 0);
}

TEST_F(WorldCommands, LiveEventsRunTheirParallelPagesThroughTheirOwnInterpreter)
{
    TQelEventPageItem& page = AddEvent(2, 6, 4);
    page.Trigger = TQelgEventItem::trParallel;
    page.Script.Assign(Script().Add(1, 1).End().list);
    Enter(3, 3);
    // The event gets its own interpreter on entering the map, because its page has the parallel
    // trigger.
    ASSERT_NE(Event(2).Scripter, nullptr);
    // The main interpreter is not stepped here. The script ends within each frame and starts over
    // in the next, so three frames add 3.
    Frames(3);
    EXPECT_EQ(Var(1), 3) << "once per frame";
}

}  // namespace
