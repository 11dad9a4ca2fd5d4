// Messages, choices and number input through the interpreter: what the
// window receives, the two gates by command code, the main pass holding
// while a message shows, answers written back by frame and indent, and the
// message pool shown between two commands.
#include <gtest/gtest.h>

#include "tests/interpreter/ScripterRig.h"

using scripttest::Script;

namespace {

// Each test starts a script in `main`, steps it with Update and then checks the window and the
// script variables. The window moves on only when a test closes it or calls its Update, so
// showing, closing and gone can be held as three separate states between two passes of the
// interpreter. Choice answers go in through w.ChoiceResult before the window is closed, and the
// next pass acts on them.
class Messages : public ::testing::Test {
protected:
    // Must stay declared before `w`: members are initialised in order, and `w` is bound to the
    // window that the rig holds.
    scripttest::Rig rig;
    TQelgScripter main;
    TQelMessageWindow& w = *rig.window;

    // Lets the window finish closing (its closing animation).
    void CloseWindow()
    {
        w.StartClosing();
        // The bound keeps a window that never finishes from hanging the test. The ASSERT below
        // then reports it, but it leaves only this helper, not the calling test.
        for (int i = 0; i < 10 && w.IsVisible(); ++i) w.Update();
        ASSERT_FALSE(w.IsVisible());
    }
};

// Message of `lines` lines, then choices with `choices` choice lines (and
// the cancel case when cancelMode is 5), each setting var 10 to its number + 1.
Script MessageWithChoices(int lines, int choices, int cancelMode)
{
    Script s;
    s.Line(10110, {}, 0, "line 1");
    // Code 10110 opens the message with its first line and each further line is a 20110, so the
    // loop starts at 2.
    for (int i = 2; i <= lines; ++i) s.Line(20110, {}, 0, "line " + std::to_string(i));
    s.Line(10140, {cancelMode});
    // The value is i + 1 and not i, so that answer 0 leaves 1 in variable 10 and differs from no
    // case having run.
    for (int i = 0; i < choices; ++i) s.Line(20140, {i}, 0, "choice " + std::to_string(i)).Set(10, i + 1, 1).Blk(1);
    // The cancel case carries the number 4, whatever the number of choices, and 99 cannot be
    // mistaken for a normal answer.
    if (cancelMode == 5) s.Line(20140, {4}, 0).Set(10, 99, 1).Blk(1);
    s.Line(20141).Set(11, 1);
    return s.End();
}

TEST_F(Messages, ChoicesJoinTheMessageWhenTheyFitInItsFourLines)
{
    // The sum of message lines and choices decides: 2 + 2 = 4 still joins, 2 + 3 = 5 and 4 + 1 = 5
    // do not. The cancel case takes no line, so the second row joins as well.
    struct Case {
        const char* name;
        int lines, choices, cancelMode;
        bool joined;
    } cases[] = {
        {"two lines and two choices", 2, 2, 0, true},
        {"two lines, two choices and a cancel case", 2, 2, 5, true},
        {"one line and three choices", 1, 3, 0, true},
        {"two lines and three choices", 2, 3, 0, false},
        {"four lines and one choice", 4, 1, 0, false},
    };
    for (const Case& c : cases) {
        // The previous case leaves its message showing, which would hold back the first command of
        // the next script.
        w.Close();
        main.Start(0, MessageWithChoices(c.lines, c.choices, c.cancelMode).list);
        main.Update();
        EXPECT_TRUE(w.IsVisible()) << c.name;
        EXPECT_TRUE(main.MessageWait) << c.name;
        if (c.joined) {
            EXPECT_EQ(w.ItemCount, c.choices) << c.name;
            EXPECT_EQ(w.LineCount(), c.lines + c.choices) << c.name;
            EXPECT_EQ(w.Lines.back(), "  choice " + std::to_string(c.choices - 1)) << c.name;
            // The choices begin below the text, at 16 for each message line plus 8: two lines give
            // 40.
            EXPECT_EQ(w.OriginY, c.lines * 16 + 8) << c.name;
            EXPECT_EQ(w.CancelChoice, c.cancelMode) << c.name;
            EXPECT_TRUE(w.ChoiceResult.IsLive()) << c.name;
        } else {
            EXPECT_EQ(w.ItemCount, 0) << c.name;
            EXPECT_EQ(w.LineCount(), c.lines) << c.name;
            // The interpreter has stopped on the choice command itself, so a later pass will run
            // it.
            EXPECT_EQ(main.TopFrame().LineAt(main.TopFrame().LineIndex)->Code, 10140) << c.name;
        }
    }
}

TEST_F(Messages, TheChosenAnswerRunsItsCaseAndTheCancelCaseTakesFour)
{
    struct Case {
        int answer;
        int expected;
    } cases[] = {{0, 1}, {1, 2}, {4, 99}};
    for (const Case& c : cases) {
        // Clears variables 10 and 11, so a value left by the previous answer cannot satisfy the
        // checks.
        QelgSystem->SetVariableCount(0);
        w.Close();
        main.Start(0, MessageWithChoices(2, 2, 5).list);
        main.Update();
        // Answer 4 is written although only two choices show; it selects the cancel case and gives
        // 99.
        ASSERT_TRUE(w.ChoiceResult.Write(uint8_t(c.answer)));
        CloseWindow();
        rig.RunMain(main);
        EXPECT_EQ(rig.Var(10), c.expected) << "answer " << c.answer;
        EXPECT_EQ(rig.Var(11), 1) << "the line after the choices runs";
    }
}

TEST_F(Messages, ChoicesThatDoNotFitOpenTheirOwnWindowAfterTheMessage)
{
    main.Start(0, MessageWithChoices(2, 3, 0).list);
    main.Update();
    EXPECT_EQ(w.ItemCount, 0);
    // A second pass with the window still open must leave the choices waiting.
    main.Update();
    EXPECT_EQ(w.ItemCount, 0) << "the choices wait while the message shows";
    CloseWindow();
    main.Update();
    EXPECT_TRUE(w.IsVisible());
    EXPECT_EQ(w.ItemCount, 3);
    EXPECT_EQ(w.LineCount(), 3);
    // With no message lines above the choices the origin is 0 * 16 + 8.
    EXPECT_EQ(w.OriginY, 8);
    w.ChoiceResult.Write(2);
    CloseWindow();
    rig.RunMain(main);
    EXPECT_EQ(rig.Var(10), 3);
}

TEST_F(Messages, AMessageFollowingAClosingMessageReusesTheWindow)
{
    main.Start(0, Script().Line(10110, {}, 0, "first").Line(10110, {}, 0, "second").Set(1, 1).End().list);
    main.Update();
    EXPECT_TRUE(w.IsVisible());
    EXPECT_EQ(w.OpenStep, 1) << "the first message opens with the animation";
    // Takes the opening animation from step 1 to its end, so the reuse below starts from a fully
    // open window.
    for (int i = 0; i < 8; ++i) w.Update();
    main.Update();
    EXPECT_EQ(w.Lines, std::vector<std::string>{"first"}) << "waits while the message shows";
    // No window update follows, so the window is closing but still visible when the next pass
    // runs.
    w.StartClosing();
    main.Update();
    EXPECT_EQ(w.Lines, std::vector<std::string>{"second"}) << "goes on while the window closes";
    EXPECT_EQ(w.OpenStep, 8) << "without the opening animation";
    EXPECT_EQ(w.CloseStep, 0);
    EXPECT_EQ(rig.Var(1), 0) << "the pass holds while the message shows";
}

TEST_F(Messages, CommandsOfTheSecondGroupWaitUntilTheWindowHasGone)
{
    main.Start(0, Script().Line(10110, {}, 0, "text").Line(11950).Set(1, 1).End().list);
    main.Update();
    w.StartClosing();
    // The closing window would be enough for another message, but command 11950 needs it gone.
    main.Update();
    EXPECT_EQ(QelgSystem->SceneId, 0) << "the menu waits while the window closes";
    CloseWindow();
    main.Update();
    EXPECT_EQ(QelgSystem->SceneId, 1);
}

TEST_F(Messages, OtherCommandsRunOnceTheWindowIsClosingAndTheParallelPassWaitsForIt)
{
    main.Start(0, Script().Line(10110, {}, 0, "text").Set(1, 1).End().list);
    main.Update();
    main.Update();
    EXPECT_EQ(rig.Var(1), 0);
    w.StartClosing();
    main.Update();
    EXPECT_EQ(rig.Var(1), 1) << "the main pass goes on while the window closes";

    // The parallel interpreter shares the window with `main`, so it must start without the first
    // message.
    w.Close();
    TQelgRegularScripter parallel;
    parallel.Start(0, Script().Line(10110, {}, 0, "text").Set(2, 1).End().list);
    parallel.Update();
    EXPECT_TRUE(parallel.MessageWait);
    parallel.Update();
    // The same state that let the main pass go on above; here it must not.
    w.StartClosing();
    parallel.Update();
    EXPECT_EQ(rig.Var(2), 0) << "the parallel pass waits while the window is visible";
    CloseWindow();
    parallel.Update();
    EXPECT_EQ(rig.Var(2), 1);
    EXPECT_FALSE(parallel.MessageWait);
}

TEST_F(Messages, InputNumberJoinsAMessageOfFewerThanFourLines)
{
    main.Start(0, Script().Line(10110, {}, 0, "a").Line(20110, {}, 0, "b").Line(10150, {3, 7}).End().list);
    main.Update();
    EXPECT_EQ(w.NumberDigits, 3);
    EXPECT_EQ(w.NumberVariable, 7);
    // The number input adds no text line, so the count stays at the two message lines.
    EXPECT_EQ(w.LineCount(), 2);

    w.Close();
    Script full;
    full.Line(10110, {}, 0, "a").Line(20110, {}, 0, "b").Line(20110, {}, 0, "c").Line(20110, {}, 0, "d");
    main.Start(0, full.Line(10150, {2, 8}).End().list);
    main.Update();
    EXPECT_EQ(w.NumberDigits, 0) << "a full window takes no number input";
    CloseWindow();
    main.Update();
    EXPECT_EQ(w.NumberDigits, 2);
    // The number input now has a window of its own without any text.
    EXPECT_EQ(w.LineCount(), 0);
}

TEST_F(Messages, MessageOptionsAndFaceGoToTheSystemRecord)
{
    // No message shows between the two commands, so a single pass runs both.
    main.Start(0, Script().Line(10120, {1, 0, 0, 1}).Line(10130, {5, 1, 1}, 0, "").End().list);
    main.Update();
    EXPECT_EQ(QelgSystem->MessageTransparent, 1);
    EXPECT_EQ(QelgSystem->MessagePosition, 0);
    EXPECT_FALSE(QelgSystem->MessageAvoidHero);
    EXPECT_TRUE(QelgSystem->EventsMoveDuringMessage);
    EXPECT_EQ(QelgSystem->FaceIndex, 5);
    EXPECT_EQ(QelgSystem->FaceOnRight, 1);
    EXPECT_TRUE(QelgSystem->FaceMirrored);
    EXPECT_TRUE(QelgSystem->FaceName.empty());
}

TEST_F(Messages, PooledLinesShowPageByPageBetweenTwoCommands)
{
    // An empty entry ends a page, so these five entries give a page of two lines, an empty page
    // and a page of one line.
    rig.pool->Add("level up");
    rig.pool->Add("skill learned");
    rig.pool->Add("");
    rig.pool->Add("");
    rig.pool->Add("second page");
    main.Start(0, Script().Set(1, 1).End().list);
    // Set beforehand so that the check below proves the pooled message clears it.
    QelgSystem->MessageFromEvent = true;
    main.Update();
    EXPECT_EQ(w.Lines, (std::vector<std::string>{"level up", "skill learned"}));
    EXPECT_FALSE(QelgSystem->MessageFromEvent) << "no face on pooled lines";
    EXPECT_EQ(rig.Var(1), 0);
    main.Update();
    EXPECT_EQ(w.Lines.size(), 2u) << "the next page waits while the window shows";
    w.StartClosing();
    w.Update();  // the first closing frame has passed
    // Unlike a message command, the next page does not reuse a closing window.
    main.Update();
    EXPECT_EQ(w.Lines.size(), 2u);
    CloseWindow();
    main.Update();
    EXPECT_EQ(w.Lines, std::vector<std::string>{"second page"}) << "the empty page was dropped";
    CloseWindow();
    main.Update();
    EXPECT_EQ(rig.Var(1), 1);
}

TEST_F(Messages, AnAnswerForAFrameThatHasEndedIsDropped)
{
    main.Start(0, MessageWithChoices(1, 2, 0).list);
    main.Update();
    // A copy, taken while the frame lives, shows that the target itself notices the end of its
    // frame.
    TQelgBranchTarget target = w.ChoiceResult;
    ASSERT_TRUE(target.IsLive());
    main.Reset();
    EXPECT_FALSE(target.IsLive());
    EXPECT_FALSE(target.Write(1));
    EXPECT_FALSE(target.Read().has_value());
}

}  // namespace
