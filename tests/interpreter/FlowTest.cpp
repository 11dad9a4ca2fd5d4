// The interpreter's flow: switches and variables, conditional branches and
// their else cases, loops with their breaks, labels, calls and the stack
// limit, waits, the per-frame budget, the parallel pass and the dispatch
// table.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/SysUtils.h"
#include "tests/interpreter/ScripterRig.h"

using scripttest::Script;

namespace {

// Builds small scripts, runs them on the main interpreter and judges the path taken by the
// variables and switches that were set along the way. Run is for scripts that end; tests about
// waits, budgets or errors call Start and then Update, where one Update is one frame. Variables
// and switches live in the shared QelgSystem, so tables of cases empty them before each case. The
// dispatch test at the end uses no fixture, since it reads just the static table.
class Flow : public ::testing::Test {
protected:
    scripttest::Rig rig;
    TQelgScripter main;

    // Runs the script on the main interpreter to its end.
    void Run(const Script& s)
    {
        main.Start(0, s.list);
        rig.RunMain(main);
        // A failure here leaves Run but not the calling test.
        ASSERT_FALSE(main.IsRunning()) << "the script did not end";
    }
};

// ------------------------------------------------------------ variables

struct VariableCase {
    const char* name;
    std::vector<std::vector<int32_t>> commands;  // Control Variables parameter lists
    // The variable that is read after all commands of the case have run.
    int id;
    int expected;
};

TEST_F(Flow, ControlVariablesComputesIn64BitsClampsAndGuardsDivision)
{
    // The parameters are target mode, first and last id, operation, operand source and operands.
    // Target mode 0 is one id, 1 a range, 2 the id held by a variable. Operations 0 to 5 are set,
    // add, subtract, multiply, divide and remainder. Results are limited to plus or minus 9999999:
    // 3000000 times 3000000 is 9000000000000, which would not fit in 32 bits, and ends at the
    // limit. For the variable of a variable, variable 2 holds 3 and variable 3 holds 11, so the
    // target gets 11.
    const VariableCase cases[] = {
        {"set", {{0, 1, 0, 0, 0, 42}}, 1, 42},
        {"add", {{0, 1, 0, 0, 0, 5}, {0, 1, 0, 1, 0, 3}}, 1, 8},
        {"subtract", {{0, 1, 0, 0, 0, 5}, {0, 1, 0, 2, 0, 8}}, 1, -3},
        {"multiply", {{0, 1, 0, 0, 0, 5}, {0, 1, 0, 3, 0, -4}}, 1, -20},
        {"divide truncates toward zero", {{0, 1, 0, 0, 0, -7}, {0, 1, 0, 4, 0, 2}}, 1, -3},
        {"remainder takes the dividend's sign", {{0, 1, 0, 0, 0, -7}, {0, 1, 0, 5, 0, 3}}, 1, -1},
        {"divide by 0 divides by 1", {{0, 1, 0, 0, 0, 9}, {0, 1, 0, 4, 0, 0}}, 1, 9},
        {"remainder by 0 gives 0", {{0, 1, 0, 0, 0, 9}, {0, 1, 0, 5, 0, 0}}, 1, 0},
        {"multiply by 0 stays 0", {{0, 1, 0, 0, 0, 9}, {0, 1, 0, 3, 0, 0}}, 1, 0},
        {"unknown operation leaves the value", {{0, 1, 0, 0, 0, 9}, {0, 1, 0, 6, 0, 4}}, 1, 9},
        {"the top of the range", {{0, 1, 0, 0, 0, 9999999}, {0, 1, 0, 1, 0, 1}}, 1, 9999999},
        {"the bottom of the range", {{0, 1, 0, 0, 0, -9999999}, {0, 1, 0, 3, 0, 10}}, 1, -9999999},
        {"a set above the range", {{0, 1, 0, 0, 0, 2000000000}}, 1, 9999999},
        {"64-bit product", {{0, 1, 0, 0, 0, 3000000}, {0, 1, 0, 3, 0, 3000000}}, 1, 9999999},
        {"variable operand", {{0, 2, 0, 0, 0, 7}, {0, 1, 0, 0, 1, 2}}, 1, 7},
        {"variable of a variable", {{0, 2, 0, 0, 0, 3}, {0, 3, 0, 0, 0, 11}, {0, 1, 0, 0, 2, 2}}, 1, 11},
        {"range of targets", {{1, 2, 4, 0, 0, 6}}, 4, 6},
        {"reversed range touches nothing", {{1, 4, 2, 0, 0, 6}}, 4, 0},
        {"target through a variable", {{0, 9, 0, 0, 0, 5}, {2, 9, 0, 0, 0, 77}}, 5, 77},
        {"target variable 0 is ignored", {{2, 9, 0, 0, 0, 77}}, 9, 0},
        {"unknown operand source gives 0", {{0, 1, 0, 0, 0, 5}, {0, 1, 0, 0, 99, 3}}, 1, 0},
        {"the save count", {{0, 1, 0, 0, 7, 3}}, 1, 4},
        {"a monster that is not there", {{0, 1, 0, 0, 0, 5}, {0, 1, 0, 0, 8, 0, 0}}, 1, 0},
    };
    for (const VariableCase& c : cases) {
        // Emptying the record makes each variable read 0 again; several cases rely on an untouched
        // target being 0.
        QelgSystem->SetVariableCount(0);
        QelgSystem->SaveCount = 4;
        Script s;
        // The commands of a case share one script, so each works on the result of the one before.
        for (const auto& p : c.commands) s.Line(10220, p);
        Run(s.End());
        EXPECT_EQ(rig.Var(c.id), c.expected) << c.name;
    }
}

TEST_F(Flow, ARandomOperandIsDrawnAnewForEveryTargetWithinBothBounds)
{
    // A fixed seed makes the draws repeatable, so the check that all eight values appear cannot
    // fail by chance.
    testsupport::seedRandom(7);
    // Operand source 3 draws between the two operands, given here as 9 and 2 to show that their
    // order does not matter.
    Run(Script().Line(10220, {1, 1, 40, 0, 3, 9, 2}).End());  // 40 variables, 2..9 in reversed order
    std::set<int> seen;
    for (int id = 1; id <= 40; ++id) {
        EXPECT_GE(rig.Var(id), 2);
        EXPECT_LE(rig.Var(id), 9);
        seen.insert(rig.Var(id));
    }
    // One draw shared by all targets would leave a single value in the set.
    EXPECT_EQ(seen.size(), 8u) << "every value of 2..9 turns up in 40 draws";
    // Equal bounds leave just one possible value.
    Run(Script().Line(10220, {0, 50, 0, 0, 3, 6, 6}).End());
    EXPECT_EQ(rig.Var(50), 6);
}

TEST_F(Flow, ARangeUpToTheLargestIdStopsAtTheRecordsCap)
{
    // The last id is the largest 32-bit integer, so a loop that counted up to it could run for
    // billions of steps or overflow its counter. The range starts one below the cap, so two
    // switches are set and the record must not grow past the cap.
    Run(Script().Line(10210, {1, TQelgSystem::MaxSwitchId - 1, 2147483647, 0}).End());
    EXPECT_TRUE(rig.Switch(TQelgSystem::MaxSwitchId));
    EXPECT_EQ(QelgSystem->SwitchCount, TQelgSystem::MaxSwitchId);
}

struct SwitchCase {
    const char* name;
    std::vector<std::vector<int32_t>> commands;
    std::vector<int> on;  // switches 1..6 that end on
};

TEST_F(Flow, ControlSwitchesSetsClearsAndTogglesOneARangeOrAnIndirectId)
{
    // The parameters are target mode, first id, last id and operation, where 0 turns on, 1 turns
    // off and 2 toggles. In the toggled range, switch 3 was on and goes off while 2 and 4 come on.
    const SwitchCase cases[] = {
        {"one on", {{0, 2, 0, 0}}, {2}},
        {"on then off", {{0, 2, 0, 0}, {0, 2, 0, 1}}, {}},
        {"range on", {{1, 2, 4, 0}}, {2, 3, 4}},
        {"toggle a range", {{0, 3, 0, 0}, {1, 2, 4, 2}}, {2, 4}},
        {"unknown operation leaves it", {{0, 3, 0, 0}, {0, 3, 0, 3}}, {3}},
        {"reversed range touches nothing", {{1, 4, 2, 0}}, {}},
        {"through a variable", {{2, 1, 0, 0}}, {5}},
        {"through a variable holding 0 touches nothing", {{2, 2, 0, 0}}, {}},
    };
    for (const SwitchCase& c : cases) {
        QelgSystem->SetSwitchCount(0);
        QelgSystem->SetVariableCount(0);
        // Variable 1 leads to switch 5. Variable 2 stays unset and gives the id 0, which must be
        // ignored.
        QelgSystem->SetVariable(1, 5);
        Script s;
        for (const auto& p : c.commands) s.Line(10210, p);
        Run(s.End());
        std::vector<int> on;
        // Id 0 is read as well, so a switch reported on there would spoil the comparison.
        for (int id = 0; id <= 6; ++id)
            if (rig.Switch(id)) on.push_back(id);
        EXPECT_EQ(on, c.on) << c.name;
    }
}

// ------------------------------------------------------------ branches

// A branch whose body sets var 1 to 1 and whose else sets it to 2.
Script Branch(std::vector<int32_t> condition, std::string text = {})
{
    Script s;
    s.Line(12010, std::move(condition), 0, std::move(text));
    // The third argument of Set is the indent. The body sits one level deeper than the branch, its
    // else (22010) and its end (22011).
    s.Set(1, 1, 1).Blk(1);
    s.Line(22010).Set(1, 2, 1).Blk(1);
    s.Line(22011).Set(2, 9);  // after the block
    return s.End();
}

TEST_F(Flow, ConditionalBranchesOnSwitchesAndVariablesEnterTheBodyOrTheElse)
{
    struct Case {
        const char* name;
        std::vector<int32_t> condition;
        // A switch condition is 0, id, and 0 for on or 1 for off. A variable condition is 1, id,
        // operand source, operand and comparison, with 0 to 5 for equal, at least, at most,
        // greater, less and not equal. Variable 5 holds 10, so "at most 9" fails and takes the
        // else.
        int expected;
    } cases[] = {
        {"switch on holds", {0, 3, 0}, 1},
        {"switch on fails", {0, 4, 0}, 2},
        {"switch off holds", {0, 4, 1}, 1},
        {"equal", {1, 5, 0, 10, 0}, 1},
        {"not equal fails", {1, 5, 0, 10, 5}, 2},
        {"at least", {1, 5, 0, 10, 1}, 1},
        {"at most", {1, 5, 0, 9, 2}, 2},
        {"greater fails", {1, 5, 0, 10, 3}, 2},
        {"greater holds", {1, 5, 0, 9, 3}, 1},
        {"less", {1, 5, 0, 11, 4}, 1},
        {"against a variable", {1, 5, 1, 6, 0}, 1},
        {"unknown comparison is false", {1, 5, 0, 10, 6}, 2},
        {"unknown condition is false", {99, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        // Variables 1 and 2 carry the outcome, so values left by the previous case must be gone.
        QelgSystem->SetVariableCount(0);
        QelgSystem->SetSwitchCount(0);
        QelgSystem->SetSwitch(3, true);
        QelgSystem->SetVariable(5, 10);
        QelgSystem->SetVariable(6, 10);
        Run(Branch(c.condition));
        EXPECT_EQ(rig.Var(1), c.expected) << c.name;
        EXPECT_EQ(rig.Var(2), 9) << c.name << ": the line after the block runs";
    }
}

TEST_F(Flow, NestedBranchesKeepOneResultPerIndent)
{
    Script s;
    s.Line(12010, {0, 1, 0});          // switch 1 on: holds
    // This inner failure must not overwrite the outer success. With a single shared result, the
    // outer else at the end would run and set variable 4.
    s.Line(12010, {0, 2, 0}, 1);       //   switch 2 on: fails
    s.Set(1, 1, 2).Blk(2);
    s.Line(22010, {}, 1).Set(2, 1, 2).Blk(2);
    s.Line(22011, {}, 1).Set(3, 1, 1).Blk(1);
    s.Line(22010).Set(4, 1, 1).Blk(1);
    s.Line(22011).End();
    QelgSystem->SetSwitch(1, true);
    Run(s);
    EXPECT_EQ(rig.Var(1), 0);
    EXPECT_EQ(rig.Var(2), 1);
    EXPECT_EQ(rig.Var(3), 1);
    EXPECT_EQ(rig.Var(4), 0) << "the outer else is skipped after its body ran";
}

TEST_F(Flow, AnEnteredBlockLeaves255SoThatNoOtherCaseOfItsIndentRuns)
{
    // Cases out of their usual order: the answer 1 enters its case only.
    main.Start(0, Script().Line(20140, {1}).Set(1, 1, 1).Line(20140, {0}).Set(2, 1, 1).End().list);
    // The byte for indent 0 has to exist before it can be written. The test puts the answer 1
    // there itself, in place of a choice command.
    main.TopFrame().EnsureBranchBytes(1);
    main.TopFrame().Branch(0) = 1;
    rig.RunMain(main);
    EXPECT_EQ(rig.Var(1), 1);
    EXPECT_EQ(rig.Var(2), 0);
    // A branch that held leaves no 0 behind for a case of value 0.
    Run(Script().Line(12010, {0, 1, 1}).Set(3, 1, 1).Line(20140, {0}).Set(4, 1, 1).End());
    EXPECT_EQ(rig.Var(3), 1);
    EXPECT_EQ(rig.Var(4), 0);
}

TEST_F(Flow, ASkippedBodyPassesLinesOfAnyOtherIndentUntilOneOfItsOwn)
{
    Script s;
    // Condition 99 is unknown and fails. The skip compares for the same indent, 1, so it passes
    // the lines at 2 and at 0 and stops on the else.
    s.Line(12010, {99}, 1).Set(1, 1, 2).Set(2, 1, 0).Line(22010, {}, 1).Set(3, 1, 2).End();
    Run(s);
    EXPECT_EQ(rig.Var(1), 0);
    EXPECT_EQ(rig.Var(2), 0) << "a line of a lower indent is skipped too";
    EXPECT_EQ(rig.Var(3), 1);
}

TEST_F(Flow, ACaseWithoutAHeadReadsAZeroByte)
{
    // A choice case 0 at indent 3 with nothing before it: its byte is 0.
    Run(Script().Line(20140, {0}, 3).Set(1, 1, 4).Line(20140, {1}, 3).Set(2, 1, 4).End());
    EXPECT_EQ(rig.Var(1), 1);
    EXPECT_EQ(rig.Var(2), 0);
}

// ------------------------------------------------------------ loops, labels

TEST_F(Flow, LoopsRepeatAndBreakLeavesAtTheNextLoopEndOfAnyIndent)
{
    // loop { var1 += 1; if var1 >= 3 { break } }; var2 := var1
    Script a;
    a.Line(12210).Add(1, 1, 1);
    // Variable 1 counts 1, 2, 3; at 3 the condition holds and the break goes to the loop end,
    // after which variable 2 copies the count.
    a.Line(12010, {1, 1, 0, 3, 1}, 1).Line(12220, {}, 2).Blk(2).Line(22011, {}, 1);
    a.Line(22210).Line(10220, {0, 2, 0, 0, 1, 1}).End();
    Run(a);
    EXPECT_EQ(rig.Var(1), 3);
    EXPECT_EQ(rig.Var(2), 3);

    // A break before an inner loop's end leaves through that inner end and
    // goes on in the outer loop, which runs again.
    QelgSystem->SetVariableCount(0);
    Script b;
    b.Line(12210).Add(1, 1, 1);                        // outer
    b.Line(12010, {1, 1, 0, 2, 1}, 1).Line(12220, {}, 2).Blk(2).Line(22011, {}, 1);  // break once var1 >= 2
    b.Line(12210, {}, 1).Add(3, 1, 2).Line(22210, {}, 1);  // an inner loop after the break
    b.Line(22210).Set(2, 1).End();
    main.Start(0, b.list);
    // Update instead of Run, since this script does not end. On the first round variable 1 is 1,
    // so the break is passed over and the inner loop keeps adding to variable 3 until the frame's
    // commands are used up.
    main.Update();  // the budget ends the endless inner loop
    EXPECT_EQ(rig.Var(1), 1) << "the inner loop never ends on its own";
    EXPECT_GT(rig.Var(3), 1000);
}

TEST_F(Flow, ALoopEndReturnsToTheHeadOfItsOwnIndent)
{
    // outer { var1 += 1; inner { break }; if var1 >= 3 { break } }
    Script s;
    s.Line(12210).Add(1, 1, 1);
    // The break looks for the next loop end, which is the inner one at indent 1, so the outer body
    // goes on below it.
    s.Line(12210, {}, 1).Line(12220, {}, 2).Line(22210, {}, 1);
    s.Line(12010, {1, 1, 0, 3, 1}, 1).Line(12220, {}, 2).Blk(2).Line(22011, {}, 1);
    // The loop end at indent 0 must go back to the head at indent 0, not to the nearer head at
    // indent 1. Going to the inner one would skip the add, and variable 1 would never reach 3.
    s.Line(22210).Set(2, 1).End();
    Run(s);
    EXPECT_EQ(rig.Var(1), 3);
    EXPECT_EQ(rig.Var(2), 1);
}

TEST_F(Flow, BreakOutsideALoopStopsOnTheEndOfTheScript)
{
    // With no loop end to find, the search passes the Set line and stops on the closing line.
    Run(Script().Line(12220).Set(1, 1).End());
    EXPECT_EQ(rig.Var(1), 0) << "the lines up to the end of the script are passed, the end is run";
    EXPECT_FALSE(main.IsRunning());
    // Without a closing line the search has to stop at the end of the list instead.
    main.Start(0, Script().Line(12220).Set(1, 2).list);  // no closing line at all
    rig.RunMain(main, 3);
    EXPECT_FALSE(main.IsRunning());
}

TEST_F(Flow, JumpToLabelScansFromTheFirstLineAtAnyIndent)
{
    Script s;
    // The branch fails on the first pass, so its add is reached by the jump alone. Jumps are taken
    // while variable 1 is 0, 1 and 2, which gives three adds.
    s.Line(12010, {99}).Line(12110, {4}, 1).Add(1, 1, 1).Blk(1).Line(22011);  // label 4 inside a skipped branch
    s.Line(12010, {1, 1, 0, 3, 4}).Line(12120, {4}, 1).Blk(1).Line(22011);    // back while var1 < 3
    s.Line(12120, {77});                                                       // no such label: goes on
    s.Set(2, 1).End();
    Run(s);
    EXPECT_EQ(rig.Var(1), 3);
    EXPECT_EQ(rig.Var(2), 1);
}

TEST_F(Flow, CommentsSkipTheirContinuationLines)
{
    // 22410 has no handler of its own, so the stray one after the Set is passed over without
    // effect too.
    Run(Script().Line(12410).Line(22410).Line(22410).Set(1, 1).Line(22410).End());
    EXPECT_EQ(rig.Var(1), 1);
}

// ------------------------------------------------------------ calls

TEST_F(Flow, CalledCommonEventsRunOnTopAndTheCallerGoesOnAfterTheCall)
{
    Script inner;
    // The jump skips the Set and lands on the label inside the same common event. The caller also
    // has a label 1, so the two must not be mixed up.
    inner.Line(12120, {1}).Set(2, 5).Line(12110, {1}).Add(1, 10).End();  // its own label 1
    rig.CommonEvent(3, inner);
    Script s;
    s.Set(1, 1).Line(1005, {3}).Add(1, 100);
    // 12330 with mode 0 calls the same common event as 1005, so its 10 is added twice and the
    // total is 1121.
    s.Line(12330, {0, 3}).Line(12110, {1}).Add(1, 1000).End();
    main.Start(0, s.list);
    main.Update();
    EXPECT_FALSE(main.IsRunning());
    EXPECT_EQ(rig.Var(1), 1 + 10 + 100 + 10 + 1000);
    EXPECT_EQ(rig.Var(2), 0) << "the jump searched the common event only";
}

TEST_F(Flow, EndEventProcessingEndsOnlyTheTopFrame)
{
    // The second Set would turn variable 1 into 2 if processing went on after 12310.
    rig.CommonEvent(1, Script().Set(1, 1).Line(12310).Set(1, 2).End());
    Run(Script().Line(1005, {1}).Set(2, 1).End());
    EXPECT_EQ(rig.Var(1), 1);
    EXPECT_EQ(rig.Var(2), 1);
}

TEST_F(Flow, AMissingCommonEventRaisesItsMessage)
{
    main.Start(0, Script().Line(1005, {42}).End().list);
    try {
        main.Update();
        // FAIL returns from the test, so a missing exception is not mistaken for the expected one.
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Event script referenced a common event that does not exist.");
    }
}

TEST_F(Flow, TheStackHoldsAtMost1001FramesThenOverflows)
{
    // The event calls itself without end. Each level takes two commands, so the stack fills up
    // within one frame, well before the budget of 10000 commands is spent.
    rig.CommonEvent(1, Script().Add(1, 1).Line(1005, {1}).End());
    main.Start(0, Script().Line(1005, {1}).End().list);
    try {
        main.Update();
        FAIL() << "no overflow";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Event call stack overflow.");
    }
    EXPECT_EQ(main.Frames.Count(), 1001);
    // One of the 1001 frames is the starting script, which adds nothing; the other 1000 each added
    // 1 before the refused call.
    EXPECT_EQ(rig.Var(1), 1000);
    main.Reset();
    TQelgBaseScripter* base = &main;
    // After the reset the stack is empty: 1000 pushes and one more reach the limit of 1001, and
    // the next one must throw.
    for (int i = 0; i < 1000; ++i) base->PushCommonEvent(1);
    EXPECT_NO_THROW(base->PushCommonEvent(1));
    EXPECT_THROW(base->PushCommonEvent(1), Exception);
}

// ------------------------------------------------------------ waits, budget

// The frame (main pass) in which var 1 becomes 1 after a wait line.
int FramesUntilSet(scripttest::Rig& rig, TQelgScripter& main, std::vector<int32_t> waitParams, int waitCode = 11410)
{
    main.Start(0, Script().Line(waitCode, std::move(waitParams)).Set(1, 1).End().list);
    for (int frame = 1; frame <= 100; ++frame) {
        main.Update();
        if (rig.Var(1) == 1) return frame;
    }
    // Not reached within 100 frames; -1 matches no expected frame.
    return -1;
}

TEST_F(Flow, AWaitCountsDownOnePerFrameAndLastsAtLeastOneFrame)
{
    struct Case {
        const char* name;
        int code;
        std::vector<int32_t> params;
        int frame;
    } cases[] = {
        {"a second", 11410, {10}, 61},
        {"a tenth", 11410, {1}, 7},
        {"no time still waits one frame", 11410, {0}, 2},
        {"a negative time waits one frame", 11410, {-5}, 2},
        {"a tint with its wait flag", 11030, {100, 100, 100, 100, 2, 1}, 13},
        {"a 0-tenths tint with its wait flag waits one frame", 11030, {50, 50, 50, 50, 0, 1}, 2},
        {"a tint without its wait flag", 11030, {50, 50, 50, 50, 5, 0}, 1},
        {"a flash with its wait flag", 11040, {31, 31, 31, 31, 1, 1}, 7},
        {"a repeating flash never waits", 11040, {31, 31, 31, 31, 1, 1, 1}, 1},
        {"a shake with its wait flag", 11050, {3, 3, 1, 1}, 7},
        {"a continuous shake never waits", 11050, {3, 3, 1, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        // FramesUntilSet watches for variable 1 to become 1, so a 1 left from the case before
        // would report frame 1 at once.
        QelgSystem->SetVariableCount(0);
        EXPECT_EQ(FramesUntilSet(rig, main, c.params, c.code), c.frame) << c.name;
    }
}

TEST_F(Flow, AnEndlessLoopCostsOneBudgetPerFrameAndTheFrameGoesOn)
{
    // loop { var1 += 1 }: head, then add and end in turn.
    main.Start(0, Script().Line(12210).Add(1, 1, 1).Line(22210).End().list);
    // The first frame runs the head, 5000 adds and 4999 loop ends. The second starts on the
    // pending loop end and runs 5000 of each, which brings the count to exactly 10000.
    main.Update();
    EXPECT_EQ(rig.Var(1), 5000) << "10000 commands: the head and 4999.5 rounds";
    main.Update();
    EXPECT_EQ(rig.Var(1), 10000);
    EXPECT_TRUE(main.IsRunning());
}

TEST_F(Flow, AParallelScriptRunsFromItsStartToItsEndOncePerFrame)
{
    TQelgRegularScripter parallel;
    parallel.Start(0, Script().Add(1, 1).Add(2, 1).End().list);
    for (int frame = 1; frame <= 3; ++frame) {
        parallel.Update();
        EXPECT_EQ(rig.Var(1), frame);
        EXPECT_EQ(rig.Var(2), frame);
        EXPECT_TRUE(parallel.IsRunning()) << "the only frame is rewound, not ended";
        EXPECT_EQ(parallel.TopFrame().LineIndex, 0);
    }
    // A parallel script that waits resumes after its wait.
    TQelgRegularScripter waiting;
    waiting.Start(0, Script().Add(3, 1).Line(11410, {1}).Add(4, 1).End().list);
    int frames = 0;
    // The limit of 20 keeps a wait that never ends from hanging the test.
    while (rig.Var(4) == 0 && frames < 20) {
        waiting.Update();
        ++frames;
    }
    EXPECT_EQ(frames, 7);
    // Still 1 after seven frames: the wait keeps its place in the script, and the rewind happens
    // at the end alone.
    EXPECT_EQ(rig.Var(3), 1);
}

TEST_F(Flow, AParallelCallEndsItsCalledFrameNormally)
{
    rig.CommonEvent(2, Script().Add(2, 1).End());
    TQelgRegularScripter parallel;
    parallel.Start(0, Script().Line(1005, {2}).Add(1, 1).End().list);
    parallel.Update();
    EXPECT_EQ(rig.Var(1), 1);
    EXPECT_EQ(rig.Var(2), 1);
    // The called frame is gone while the bottom frame stays for the next pass.
    EXPECT_EQ(parallel.Frames.Count(), 1);
}

TEST_F(Flow, TheMainPassWaitsWhileTheBattleSceneMayNotAct)
{
    main.Start(0, Script().Set(1, 1).End().list);
    // A main pass held back this way must keep its place, so the same script runs once the flag is
    // set again.
    rig.battle->MayAct = false;
    main.Update();
    EXPECT_EQ(rig.Var(1), 0);
    rig.battle->MayAct = true;
    main.Update();
    EXPECT_EQ(rig.Var(1), 1);
}

TEST_F(Flow, TheMainPassStopsWhenACommandChangesTheScene)
{
    main.Start(0, Script().Line(11950).Set(1, 1).End().list);
    main.Update();
    EXPECT_EQ(QelgSystem->SceneId, 1);
    EXPECT_EQ(rig.Var(1), 0);
    // The test stands in for the scene's return by setting the id back to 0.
    QelgSystem->SceneId = 0;
    main.Update();
    EXPECT_EQ(rig.Var(1), 1) << "the frame resumes after the command";
}

TEST_F(Flow, ALineIndexPastTheScriptReadsAsTheEnd)
{
    main.Start(0, Script().Set(1, 1).list);  // no closing line
    main.Update();
    EXPECT_EQ(rig.Var(1), 1);
    EXPECT_FALSE(main.IsRunning());
    main.Start(0, Script().Set(1, 2).End().list);
    // The script has two lines, so index 50 is far past them. Variable 1 keeps the 1 of the first
    // script because the new Set is not reached.
    main.TopFrame().LineIndex = 50;
    main.Update();
    EXPECT_FALSE(main.IsRunning());
    EXPECT_EQ(rig.Var(1), 1);
}

TEST_F(Flow, InTestPlayF10EndsOneFramePerFrame)
{
    rig.CommonEvent(1, Script().Line(11410, {100}).End());
    main.Start(0, Script().Line(1005, {1}).Line(11410, {100}).End().list);
    main.Update();
    ASSERT_EQ(main.Frames.Count(), 2);
    // The running wait is cleared so that the next Update does not merely count it down.
    main.WaitCount = 0;
    TestPlayMode = true;
    testsupport::pushKeyDown(VK_F10);
    testsupport::pumpEvents();
    main.Update();
    EXPECT_EQ(main.Frames.Count(), 1);
    // The second frame shows the effect of the key: the caller's own long wait would otherwise
    // keep it on the stack.
    main.Update();
    EXPECT_EQ(main.Frames.Count(), 0);
    // The key state and the test play flag outlive this test, so both are put back.
    testsupport::pushKeyUp(VK_F10);
    testsupport::pumpEvents();
    TestPlayMode = false;
}

TEST_F(Flow, AnEscapeFromABattleThatEndsTheEventEndsTheFrameAtTheNextStep)
{
    for (uint8_t result : {uint8_t(1), uint8_t(0), uint8_t(2)}) {
        QelgSystem->SetVariable(1, 0);
        // The zero wait ends the first Update between two commands, which gives the test a running
        // frame to attach a battle result to.
        main.Start(0, Script().Line(11410, {0}).Set(1, 1).End().list);
        main.Update();
        main.EndOnEscape = true;
        main.BattleResult = main.TopFrame().BranchTarget(0);
        // Result 1 is the escape and ends the frame before the Set; 0 and 2 let the script go on.
        // In all three cases EndOnEscape must be cleared, or it would affect a later battle.
        main.BattleResult.Write(result);
        rig.RunMain(main);
        EXPECT_EQ(rig.Var(1), result == 1 ? 0 : 1) << int(result);
        EXPECT_FALSE(main.EndOnEscape);
    }
}

TEST_F(Flow, EndBattleAndForceFleeDoNothingOutsideABattle)
{
    // Both commands run here with no battle, and the Set after them shows that the script was not
    // stopped.
    Run(Script().Line(13410).Line(1006, {0}).Set(1, 1).End());
    EXPECT_EQ(rig.Var(1), 1);
}

// ------------------------------------------------------------ dispatch

TEST(Dispatch, EveryCommandCodeHasOneEntryInCodeOrder)
{
    const auto& table = TQelgBaseScripter::DispatchTable();
    const std::set<int> expected = {
        0,     1005,  1006,  1007,  1008,  1009,  10110, 10120, 10130, 10140, 10150, 10210, 10220, 10230,
        10310, 10320, 10330, 10410, 10420, 10430, 10440, 10450, 10460, 10470, 10480, 10490, 10500, 10610,
        10620, 10630, 10640, 10650, 10660, 10670, 10680, 10690, 10710, 10720, 10730, 10740, 10810, 10820,
        10830, 10840, 10850, 10860, 10870, 10910, 10920, 11010, 11020, 11030, 11040, 11050, 11060, 11070,
        11110, 11120, 11130, 11210, 11310, 11320, 11330, 11340, 11350, 11410, 11510, 11520, 11530, 11540,
        11550, 11560, 11610, 11710, 11720, 11740, 11750, 11810, 11820, 11830, 11840, 11910, 11930, 11950,
        11960, 12010, 12110, 12120, 12210, 12220, 12310, 12320, 12330, 12410, 12420, 12510, 13110, 13120,
        13130, 13150, 13210, 13260, 13310, 13410, 20140, 20710, 20711, 20712, 20720, 20721, 20730, 20731,
        22010, 22210, 23310};
    std::set<int> codes;
    for (size_t i = 0; i < table.size(); ++i) {
        codes.insert(table[i].Code);
        EXPECT_NE(table[i].Handler, nullptr) << table[i].Code;
        if (i > 0) {
            // Strictly rising codes also rule out duplicates, which the set comparison below could
            // not see.
            EXPECT_LT(table[i - 1].Code, table[i].Code);
        }
        EXPECT_EQ(TQelgBaseScripter::HandlerOf(table[i].Code), table[i].Handler);
    }
    EXPECT_EQ(codes, expected);
    // 22410 and 22011 occur in scripts but are structure lines without a handler; the last three
    // are not commands at all. The lookup must return null for them instead of a neighboring
    // entry.
    for (int code : {20110, 22410, 22011, 1, 99999, -1}) EXPECT_EQ(TQelgBaseScripter::HandlerOf(code), nullptr);
}

}  // namespace
