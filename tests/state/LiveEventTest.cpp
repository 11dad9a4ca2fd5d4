// Live events: page selection by every condition kind and what applying a
// page changes, start requests and the triggers, the move types of a page,
// the saved chunk list; the live common events' start test and save gate.
#include "state/QGD_Event.h"

#include <gtest/gtest.h>

#include <functional>

#include "interpreter/QGD_Scripter.h"
#include "tests/state/WorldFixture.h"

namespace {

using namespace worldtest;

// Tests build pages in the map file's data first and call Enter before they read the live event,
// so a page edited after Enter needs another Enter or a refresh.
class LiveEvents : public World {
protected:
    // Event 1 at (5, 5): page 1 without conditions, page 2 with `flags`.
    TQelEventPageItem& TwoPages(uint8_t flags)
    {
        // Page 1 is the fallback when page 2's condition fails. The different facings, 3 and 1,
        // make a page change visible on the live event.
        TQelEventPageItem& p1 = AddEvent(1, 5, 5);
        p1.Facing = 3;
        TQelEventPageItem& p2 = *file->MapEvents.FindById(1)->Pages.GetOrCreate(2);
        p2.Condition.Flags = flags;
        p2.Facing = 1;
        // Code 0 is the closing line, so page 2 has nothing to run and cannot request a start by
        // itself.
        p2.Script.Add(0, 0);
        return p2;
    }
};

TEST_F(LiveEvents, PagesAreChosenFromTheHighestByEveryConditionKind)
{
    using C = TQelEventCondition;
    // setUp does two jobs: it fills in the condition's operands and puts switches, items or timers
    // into the state to test. holds says whether page 2 must win.
    struct Case {
        const char* what;
        uint8_t flags;
        std::function<void(TQelEventCondition&)> setUp;
        bool holds;
    };
    // Only sets the switch; the case has to store the switch id in the condition. Capturing by
    // value matters, because the returned function outlives this call's parameters.
    auto sw = [](int id, bool on) { return [=](TQelEventCondition&) { QelgSystem->SetSwitch(id, on); }; };
    // Compares variable 4, currently `variable`, with the constant `value`. For example var(2, 3,
    // 4) asks whether 4 <= 3, which fails, so page 1 stays.
    auto var = [](int op, int value, int variable) {
        return [=](TQelEventCondition& c) {
            c.VariableId = 4;
            c.CompareOp = op;
            c.VariableValue = value;
            QelgSystem->SetVariable(4, variable);
        };
    };
    // Operators 0 to 5 each get one holding and one failing case; 9 is no known operator and must
    // fail even though 3 equals 3. A timer condition holds once the time left is at or below its
    // limit: 90 against 90 passes, 90 against 89 does not. The last case leaves timer 2 at its
    // reset value while timer 1 is at 60, so reading the wrong timer would fail it.
    const Case cases[] = {
        {"switch A on", C::cfSwitchA, [](TQelEventCondition& c) { c.SwitchA = 5; QelgSystem->SetSwitch(5, true); }, true},
        {"switch A off", C::cfSwitchA, [](TQelEventCondition& c) { c.SwitchA = 5; }, false},
        {"switch B on", C::cfSwitchB, [](TQelEventCondition& c) { c.SwitchB = 6; QelgSystem->SetSwitch(6, true); }, true},
        {"both, B off", C::cfSwitchA | C::cfSwitchB,
         [&](TQelEventCondition& c) { c.SwitchA = 5; c.SwitchB = 6; sw(5, true)(c); }, false},
        {"var = 3", C::cfVariable, var(0, 3, 3), true},
        {"var = 3 (2)", C::cfVariable, var(0, 3, 2), false},
        {"var >= 3", C::cfVariable, var(1, 3, 3), true},
        {"var >= 3 (2)", C::cfVariable, var(1, 3, 2), false},
        {"var <= 3", C::cfVariable, var(2, 3, 3), true},
        {"var <= 3 (4)", C::cfVariable, var(2, 3, 4), false},
        {"var > 3", C::cfVariable, var(3, 3, 4), true},
        {"var > 3 (3)", C::cfVariable, var(3, 3, 3), false},
        {"var < 3", C::cfVariable, var(4, 3, 2), true},
        {"var < 3 (3)", C::cfVariable, var(4, 3, 3), false},
        {"var != 3", C::cfVariable, var(5, 3, 2), true},
        {"var != 3 (3)", C::cfVariable, var(5, 3, 3), false},
        {"var op 9", C::cfVariable, var(9, 3, 3), false},
        {"item held", C::cfItem, [](TQelEventCondition& c) { c.ItemId = 2; QelgPartyInfo->AddItems(2, 1); }, true},
        {"item not held", C::cfItem, [](TQelEventCondition& c) { c.ItemId = 2; QelgPartyInfo->AddItems(3, 1); }, false},
        {"hero in party", C::cfHero, [](TQelEventCondition& c) { c.HeroId = 1; }, true},
        {"hero not in party", C::cfHero, [](TQelEventCondition& c) { c.HeroId = 2; }, false},
        {"timer 1 within", C::cfTimer1, [](TQelEventCondition& c) { c.Timer1Seconds = 90; QelgPartyInfo->SetTimer(0, 90); }, true},
        {"timer 1 past", C::cfTimer1, [](TQelEventCondition& c) { c.Timer1Seconds = 89; QelgPartyInfo->SetTimer(0, 90); }, false},
        {"timer 2 within", C::cfTimer2, [](TQelEventCondition& c) { c.Timer2Seconds = 5; QelgPartyInfo->SetTimer(1, 4); }, true},
        {"timer 2 past", C::cfTimer2, [](TQelEventCondition& c) { c.Timer2Seconds = 5; QelgPartyInfo->SetTimer(1, 6); }, false},
        {"timer 1 set, timer 2 checked", C::cfTimer2, [](TQelEventCondition& c) { c.Timer2Seconds = 5; QelgPartyInfo->SetTimer(0, 60); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without these resets a case would inherit state: "switch A off" would find switch 5
        // still on from the case before it.
        QelgSystem->Reset();
        QelgPartyInfo->Reset();
        NewMap(20, 15);
        TQelEventPageItem& p2 = TwoPages(c.flags);
        // Has to come before Enter, which chooses the page here; no refresh follows to pick up a
        // later change.
        c.setUp(p2.Condition);
        Enter(0, 0);
        EXPECT_EQ(Event(1).ActivePageId(), c.holds ? 2 : 1);
    }
}

// Drives one event from page 1 to page 2, back again and finally to no page, checking at each stop
// which values the page overwrites.
TEST_F(LiveEvents, AChangedPageIsAppliedAndTheOldOneComesBack)
{
    TQelEventPageItem& p2 = TwoPages(TQelEventCondition::cfSwitchA);
    p2.Condition.SwitchA = 5;
    p2.GraphicName = "Guard";
    p2.GraphicIndex = 2;
    p2.Transparent = 1;
    p2.MoveFrequency = 8;
    p2.MoveSpeed = 5;
    p2.Layer = 2;
    p2.AnimationType = 4;
    p2.Pattern = 0;
    p2.Trigger = 3;
    Enter(0, 0);
    TQelgEventItem& e = Event(1);
    EXPECT_EQ(e.Facing, 3);
    QelgSystem->SetSwitch(5, true);
    map->Events.RefreshPages();
    EXPECT_EQ(e.ActivePageId(), 2);
    EXPECT_EQ(e.SheetName, "Guard");
    EXPECT_EQ(e.SheetIndex, 2);
    // The page holds a flag of 1, while the live event holds a transparency level, which becomes
    // 3.
    EXPECT_EQ(e.Transparency, 3);
    EXPECT_EQ(e.Speed, 5);
    EXPECT_EQ(e.Layer, 2);
    EXPECT_EQ(e.Pattern, 0);
    // Follows from animation type 4 on page 2.
    EXPECT_TRUE(e.FacingLocked);
    EXPECT_EQ(e.Facing, 1);
    EXPECT_EQ(e.GetTrigger(), 3);
    // The same page again changes nothing.
    e.Facing = 0;
    // Facing was just set to 0 by hand; applying page 2 again would put it back to 1.
    map->Events.RefreshPages();
    EXPECT_EQ(e.Facing, 0);
    QelgSystem->SetSwitch(5, false);
    map->Events.RefreshPages();
    EXPECT_EQ(e.ActivePageId(), 1);
    // Facing was 0 before this refresh, so the 3 can only have come from page 1.
    EXPECT_EQ(e.Facing, 3) << "page 1's direction differs, so it is taken";
    EXPECT_EQ(e.Direction, 3);
    // No page at all: neither moves, starts nor blocks.
    file->MapEvents.FindById(1)->Pages.FindById(1)->Condition.Flags = TQelEventCondition::cfSwitchB;
    // Both pages now fail: page 1 waits for a switch B that is off, and page 2 for switch 5, which
    // was turned off above.
    Enter(0, 0);
    EXPECT_EQ(Event(1).ActivePageId(), 0);
    EXPECT_TRUE(Event(1).Through);
    // With no page the trigger reads 5, a value that no test here assigns to a page.
    EXPECT_EQ(Event(1).GetTrigger(), 5);
}

TEST_F(LiveEvents, OnlyAPageWithAScriptRequestsAStartAndTurnsToTheParty)
{
    TQelEventPageItem& p = AddEvent(1, 5, 5);
    p.Trigger = 3;
    TQelEventPageItem& empty = AddEvent(2, 8, 8);
    empty.Trigger = 3;
    // AddEvent supplies a script, so it is cleared down to the closing line to leave nothing to
    // run.
    empty.Script.Clear();
    empty.Script.Add(0, 0);
    TQelEventPageItem& spin = AddEvent(3, 3, 5);
    spin.AnimationType = 5;
    Enter(5, 7);
    Frame();
    EXPECT_TRUE(Event(1).StartRequest) << "automatic: requested by the idle frame";
    EXPECT_TRUE(Event(1).Locked);
    EXPECT_EQ(Event(1).Facing, 2) << "turned toward the party below";
    EXPECT_FALSE(Event(2).StartRequest) << "only the closing line";
    // The decision-key page turns its facing but keeps its direction.
    TQelgEventItem& e = Event(1);
    e.StartRequest = false;
    // The party is moved to the right of the event, where a turn would give facing 1, so a facing
    // that stays 0 proves there was none.
    e.Facing = e.Direction = 0;
    party->X = 7;
    party->Y = 5;
    e.RequestStart();
    EXPECT_EQ(e.Facing, 0) << "automatic pages do not turn";
    e.StartRequest = false;
    file->MapEvents.FindById(1)->Pages.FindById(1)->Trigger = 0;
    Enter(7, 5);
    Event(1).Direction = Event(1).Facing = 0;
    Event(1).RequestStart();
    // The event at (5, 5) looks right, direction 1, at the party on (7, 5), while Direction keeps
    // the 0 set above.
    EXPECT_EQ(Event(1).Facing, 1);
    EXPECT_EQ(Event(1).Direction, 0);
    Event(3).Facing = 0;
    Event(3).RequestStart();
    EXPECT_TRUE(Event(3).StartRequest);
    EXPECT_EQ(Event(3).Facing, 0) << "a spinning event does not turn";
}

TEST_F(LiveEvents, TouchTriggersStartByLayer)
{
    TQelEventPageItem& below = AddEvent(1, 5, 6);
    below.Layer = 0;
    below.Trigger = 2;
    TQelEventPageItem& walker = AddEvent(2, 10, 5);
    walker.Trigger = 2;
    walker.MoveType = 3;  // horizontal
    walker.MoveFrequency = 8;
    Enter(5, 5);
    // The party steps onto the below-layer event.
    Hold(2);
    // Enough frames for one step down from (5, 5); the key is then released so that the party
    // stays on the event's tile.
    Frames(17);
    Hold(0);
    ASSERT_EQ(party->Y, 6);
    EXPECT_TRUE(Event(1).StartRequest);
    EXPECT_FALSE(Event(1).StartedByKey);
    // The party-layer event walks into the party.
    party->SetPosition(1, 12, 5);
    // The walker has been moving during the earlier frames. Resetting its column and ending any
    // step under way gives a known start: one free tile at 11, then the party at 12.
    Event(2).X = 10;
    Event(2).MoveRemaining = 0;
    Event(2).Direction = 1;
    Frames(20);
    EXPECT_EQ(Event(2).X, 11);
    EXPECT_TRUE(Event(2).StartRequest);
    // Not while the party follows a forced route.
    Enter(5, 5);
    TQelMoveRouteItem down;
    down.Code = 2;
    // Two steps down lead from (5, 5) across the event at (5, 6) to (5, 7). The row check below
    // proves the event was really crossed, so the missing request means something.
    party->StartForcedRoute({down, down}, 8, false, false);
    Frames(40);
    ASSERT_EQ(party->Y, 7) << "over the event";
    EXPECT_FALSE(Event(1).StartRequest);
}

TEST_F(LiveEvents, ARandomWalkerTurnsBackWhenBlockedUntilItHasStoodLong)
{
    TQelEventPageItem& p = AddEvent(1, 1, 1);
    p.MoveType = 1;
    p.MoveFrequency = 8;  // wait 0
    // Walls on all eight tiles around (1, 1) make every step fail, so only the direction can
    // change.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            if (x != 1 || y != 1) Lower(x, y, kWall);
    Enter(10, 10);
    TQelgEventItem& e = Event(1);
    int kept = 0, turnedBack = 0;
    for (int i = 0; i < 200; ++i) {
        const uint8_t before = e.Direction;
        e.StopCount = 59;
        // Update acts once per frame, so the flag is cleared to let each pass of the loop count as
        // a new frame.
        e.UpdatedThisFrame = false;
        e.Update();
        if (e.Direction == before && e.Facing == before) ++turnedBack;
    }
    EXPECT_EQ(turnedBack, 200) << "a blocked walker keeps its old direction";
    for (int i = 0; i < 200; ++i) {
        const uint8_t before = e.Direction;
        // The first value that counts as long standing: the wait for frequency 8 is 0, plus 60.
        // The loop above stays one below it.
        e.StopCount = 60;  // FrequencyWait(8) + 60
        e.UpdatedThisFrame = false;
        e.Update();
        if (e.Direction != before) ++kept;
    }
    // The walker picks at random and may pick its present direction again, so the count is only
    // bounded loosely, at more than 20 of 200.
    EXPECT_GT(kept, 20) << "after standing long it keeps the new direction";
    EXPECT_EQ(e.X, 1);
}

TEST_F(LiveEvents, ThePauseBeforeTheFirstMoveDependsOnTheMoveType)
{
    for (int type = 0; type <= 6; ++type) AddEvent(type + 1, type + 1, 1).MoveType = uint8_t(type);
    for (TQelEventItem& e : file->MapEvents) e.Pages.FindById(1)->MoveFrequency = 4;  // wait 32
    Enter(10, 10);
    for (int type = 0; type <= 6; ++type) {
        const int limit = Event(type + 1).WaitLimit;
        if (type == 1) {
            // A random walker draws its pause from a range around the wait of 32: in whole numbers
            // 3 * 32 / 5 = 19 up to 6 * 32 / 5 = 38. A route walker, type 6, waits half, 16, and
            // the others the full 32.
            EXPECT_GE(limit, 3 * 32 / 5);
            EXPECT_LE(limit, 6 * 32 / 5);
        } else {
            EXPECT_EQ(limit, type == 6 ? 16 : 32) << type;
        }
    }
}

TEST_F(LiveEvents, MoveTypesWalkTheirWay)
{
    TQelEventPageItem& v = AddEvent(1, 5, 5);
    v.MoveType = 2;
    v.MoveFrequency = 8;
    v.MoveSpeed = 6;
    TQelEventPageItem& toward = AddEvent(2, 15, 5);
    toward.MoveType = 4;
    toward.MoveFrequency = 8;
    toward.MoveSpeed = 6;
    TQelEventPageItem& route = AddEvent(3, 5, 10);
    route.MoveType = 6;
    route.MoveFrequency = 8;
    route.MoveSpeed = 6;
    route.MoveRoute.Commands = {TQelMoveRouteItem{}, TQelMoveRouteItem{}};
    route.MoveRoute.Commands[0].Code = 1;
    route.MoveRoute.Commands[1].Code = 3;
    // Encoding comes after the command list is complete, because it works from the commands
    // present at that moment.
    route.MoveRoute.EncodeCommands();
    // Stops the vertical walker in column 5 above row 8, so it cannot run into the route event at
    // (5, 10).
    Lower(5, 8, kWall);
    Enter(10, 5);
    Frames(40);
    EXPECT_EQ(Event(1).X, 5) << "vertical walkers stay in their column";
    EXPECT_LT(Event(2).X, 15) << "toward the party";
    // The route is one step right and one left, so the event is at 5 or 6 depending on where frame
    // 40 falls.
    EXPECT_TRUE(Event(3).X == 5 || Event(3).X == 6) << "back and forth on its route";
    EXPECT_EQ(Event(3).Y, 10);
}

TEST_F(LiveEvents, SavedEventsComeBackOnTheirPageWithTheirState)
{
    TQelEventPageItem& p = AddEvent(1, 5, 5);
    p.MoveType = 6;
    Enter(0, 0);
    TQelgEventItem& e = Event(1);
    // These values differ from the page's own, so a load that applied the page afresh would be
    // noticed: X would be 5, not 7.
    e.X = 7;
    e.Facing = 0;
    e.StartedByKey = true;
    e.PageRouteIndex = 0;
    const std::vector<uint8_t> bytes = e.SaveToBytes();
    TQelgEventItem back(1);
    back.LoadFromBytes(bytes);
    // Saving the loaded event again covers the saved fields that are not compared one by one
    // below.
    EXPECT_EQ(back.SaveToBytes(), bytes);
    EXPECT_EQ(back.X, 7);
    EXPECT_EQ(back.Facing, 0) << "the page found is the one applied: saved values stay";
    EXPECT_EQ(back.ActivePageId(), 1);
    // A page route index past the route starts it again.
    back.PageRouteIndex = 40;
    TQelgEventItem again(1);
    again.LoadFromBytes(back.SaveToBytes());
    EXPECT_EQ(again.PageRouteIndex, 0);
    EXPECT_THROW(map->Events.EventAt(3), Exception);
}

// ------------------------------------------------------ common events

class CommonEvents : public World {};

// Ids in the database list start at 1, while CommonEventAt counts from 0, so database event 3 is
// item 2 and index 3 is already out of range.
TEST_F(CommonEvents, OnlyAnAutomaticEventWithAScriptAndItsSwitchIsReady)
{
    TQelDatabaseRoot::ResetList(*QelCommonEvent, 3);
    TQelCommonEventItem& a = *QelCommonEvent->FindById(1);
    a.Trigger = 3;
    a.Script.Add(10110, 0, "x");
    a.Script.Add(0, 0);
    TQelCommonEventItem& b = *QelCommonEvent->FindById(2);
    b.Trigger = 3;  // the empty script
    TQelCommonEventItem& c = *QelCommonEvent->FindById(3);
    c.Trigger = 3;
    c.Script.Add(10110, 0, "y");
    c.SwitchCondition = true;
    c.SwitchId = 3;
    // The live items are made from the database list, so this must follow every change to it.
    common->Reset();
    ASSERT_EQ(common->Count(), 3);
    EXPECT_TRUE(common->CommonEventAt(0)->IsAutoStartReady());
    EXPECT_FALSE(common->CommonEventAt(1)->IsAutoStartReady());
    EXPECT_FALSE(common->CommonEventAt(2)->IsAutoStartReady());
    QelgSystem->SetSwitch(3, true);
    EXPECT_TRUE(common->CommonEventAt(2)->IsAutoStartReady());
    EXPECT_THROW(common->CommonEventAt(3), Exception);
    // Read back only under the database's save count; the items always exist.
    const std::vector<uint8_t> bytes = common->SaveToBytes();
    // First load with a counter that does not match the database, then with one that does. The
    // bytes hold three events and the list now has four; both loads must end with four, since the
    // count comes from the database and not from the save.
    party->DatabaseSaveCounter = QelSystem->SaveCount + 1;
    TQelDatabaseRoot::ResetList(*QelCommonEvent, 4);
    common->LoadFromBytes(bytes);
    EXPECT_EQ(common->Count(), 4);
    party->DatabaseSaveCounter = QelSystem->SaveCount;
    common->LoadFromBytes(bytes);
    EXPECT_EQ(common->Count(), 4);
}



// ----------------------------------------------- with the interpreter

class Interpreted : public World {
protected:
    TQelgScripter main;
    void SetUp() override
    {
        World::SetUp();
        QelgScripter = &main;
    }
    void TearDown() override
    {
        // Cleared before the base teardown so that the global never outlives the interpreter,
        // which is a member of this fixture.
        QelgScripter = nullptr;
        World::TearDown();
    }
    // var `id` += 1.
    static void AddOne(TQelEventScriptList& s, int id) { s.Add(10220, 0, "", {0, id, id, 1, 0, 1, 0}); }
};

TEST_F(Interpreted, AParallelPageRunsItsScriptOncePerFrame)
{
    TQelEventPageItem& p = AddEvent(1, 3, 3);
    p.Trigger = 4;
    p.Script.Clear();
    AddOne(p.Script, 1);
    p.Script.Add(0, 0);
    Enter(10, 10);
    Frames(3);
    EXPECT_EQ(QelgSystem->GetVariable(1), 3);
    // Updated again in the same frame (as an occupant a mover looks at):
    // the script does not run twice.
    Event(1).Update();
    // Unlike the random walker test, this one leaves UpdatedThisFrame alone, so the second call in
    // the same frame must not add a fourth.
    EXPECT_EQ(QelgSystem->GetVariable(1), 3);
}

TEST_F(Interpreted, TouchesDoNotStartWhileTheMainInterpreterRuns)
{
    TQelEventPageItem& p = AddEvent(1, 5, 6);
    p.Layer = 0;
    p.Trigger = 2;
    Enter(5, 5);
    TQelEventScriptList busy;
    busy.Add(11410, 0, "", {100, 0});  // a long wait
    busy.Add(0, 0);
    // Nothing updates the interpreter in this test, so it stays in its wait and counts as running
    // until Reset.
    main.Start(0, busy);
    // The party is placed on the event without a step, and the touch check is called by hand. Only
    // the interpreter's state differs between the two checks.
    party->Y = 6;
    EXPECT_FALSE(Event(1).CheckTouchHero());
    main.Reset();
    EXPECT_TRUE(Event(1).CheckTouchHero());
}

TEST_F(Interpreted, AParallelCommonEventStopsWithItsSwitchAndResumesWhereItWas)
{
    TQelDatabaseRoot::ResetList(*QelCommonEvent, 1);
    TQelCommonEventItem& c = *QelCommonEvent->FindById(1);
    c.Trigger = 4;
    c.SwitchCondition = true;
    c.SwitchId = 3;
    c.Script.Clear();
    AddOne(c.Script, 1);
    c.Script.Add(11410, 0, "", {1, 0});  // a tenth of a second
    AddOne(c.Script, 2);
    c.Script.Add(0, 0);
    common->Reset();
    Enter(5, 5);
    common->UpdateParallel();
    EXPECT_EQ(QelgSystem->GetVariable(1), 0) << "switch 3 is off";
    QelgSystem->SetSwitch(3, true);
    common->UpdateParallel();
    EXPECT_EQ(QelgSystem->GetVariable(1), 1);
    QelgSystem->SetSwitch(3, false);
    // Far more updates than the wait needs, as the limit of 10 in the next loop shows, so a wait
    // that ran on with the switch off would already have raised variable 2.
    for (int i = 0; i < 30; ++i) common->UpdateParallel();
    EXPECT_EQ(QelgSystem->GetVariable(2), 0);
    QelgSystem->SetSwitch(3, true);
    // Stops at the first update that raises variable 2, before the script can start over and spoil
    // the check of variable 1.
    for (int i = 0; i < 10 && QelgSystem->GetVariable(2) == 0; ++i) common->UpdateParallel();
    EXPECT_EQ(QelgSystem->GetVariable(2), 1);
    EXPECT_EQ(QelgSystem->GetVariable(1), 1) << "resumed after the wait, not started again";
    // Finished, it starts again at a later frame.
    for (int i = 0; i < 3; ++i) common->UpdateParallel();
    // The new run adds one to variable 1 and then meets the wait again, so three updates give
    // exactly 2.
    EXPECT_EQ(QelgSystem->GetVariable(1), 2);
}

}  // namespace
