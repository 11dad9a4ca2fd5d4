// The message window: expansion of variables and names, typing under every
// control code at each speed and its frame costs, instant typing, the key
// wait and the continue arrow, closing, choices and their cursor, cancel,
// number input, the inn question, the gold box, placement by the message
// position and the party's place on the screen, faces, transparency and the
// battle's window.
#include "scenes/GameWindows.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "tests/scenes/MessageWindowRig.h"
#include "tests/support/BoardImage.h"

namespace {

using messagetest::IsInk;
using scenetest::RigRgb565;

// Drives a message window directly, without a scene: page() loads text, frames() and press() step
// it, and the remaining helpers read the result back from its sheets or from the screen. The
// system, party and map it consults are the globals WindowWorld sets up.
class MessageWindow : public messagetest::WindowWorld {
protected:
    MessageWindow()
    {
        heroes->HeroById(1)->SetName("Ann");
        heroes->HeroById(2)->SetName("Bo");
    }

    // A page on an already open window (no opening animation).
    void page(const std::vector<std::string>& lines)
    {
        // This has to be set before Open, which otherwise starts at opening step 1 and lets no
        // text be typed until step 8.
        w.AlreadyOpen = true;
        w.Open();
        for (const std::string& l : lines) w.AddLine(l);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) w.Update();
    }
    // One frame with these newly pressed and repeated buttons.
    void press(uint32_t pressed, uint32_t repeated = 0)
    {
        // Cursor moves in these tests come through the repeated buttons, decision and cancel
        // through the newly pressed ones.
        rig.input->Pressed = pressed;
        rig.input->Repeated = repeated;
        w.Update();
        // Cleared right after the update, or the following frames() would answer with the same
        // press again.
        rig.input->Pressed = rig.input->Repeated = 0;
    }
    // Frames until the page is shown and the answer is taken (at most 40).
    void typeAll()
    {
        // The limit keeps a page that stops at a key wait from looping forever; such a page comes
        // back unfinished.
        for (int i = 0; i < 40 && (w.CurrentLine < w.LineCount() || w.Wait > 0); ++i) w.Update();
    }
    // Right edge (exclusive, plus the 1-pixel gap of a glyph) of the text
    // ink of line `line` in the contents, minus where text starts: the
    // pixels typed.
    int typedPixels(int line, int start = 8)
    {
        // Two single bytes from x 8 have their ink at 8 to 12 and 14 to 18, so the right edge is
        // 18 and the result 18 + 2 - 8 = 12, the same as the pen's advance. A line without ink
        // gives 0.
        int right = -1;
        for (int y = line * 16 + 10; y < line * 16 + 20; ++y)
            for (int x = 0; x < w.ContentsSheet.Width; ++x)
                if (IsInk(w.ContentsSheet.GetScanLine(y)[x])) right = std::max(right, x);
        return right < 0 ? 0 : right + 2 - start;
    }
    int inkColor(int line, int x = 8)
    {
        // Samples one pixel, by default the left edge of the first glyph, and gives -1 where there
        // is no ink. Only the first glyph's colour is seen unless another x is passed.
        const uint8_t index = w.ContentsSheet.GetScanLine(line * 16 + 12)[x];
        return IsInk(index) ? index - 10 : -1;
    }
    // The continue arrow of a window at the bottom.
    bool arrowShown()
    {
        // The screen is wiped first, so that an arrow from an earlier draw is not taken for a new
        // one.
        rig.screen().FillRect(Bounds(0, 0, 320, 240), uint32_t(0));
        w.Draw();
        return rig.screen().Pixel(160, 160 + 76) == RigRgb565(7);
    }
    bool cursorAt(int x, int y)
    {
        // The cursor's frame uses palette indices 8 and 9, which lie outside the range IsInk
        // accepts, so text is not mistaken for it.
        const uint8_t p = w.ComposedSheet.GetScanLine(y)[x];
        return p == 8 || p == 9;
    }

    // As a member of the derived class the window is built after WindowWorld has set the globals
    // and destroyed before they are cleared.
    TQelMessageWindow w;
};

TEST_F(MessageWindow, ReadBracketNumberTakesTheLongestNumberAndClampsTo32Bits)
{
    // The end is the position after the call, so each case checks how much was consumed as well as
    // the value.
    struct Case {
        std::string text;
        int32_t value;
        size_t end;
    } cases[] = {
        {"[12]x", 12, 4},
        {"[12a]x", 12, 5},
        {"[-5]", -5, 4},
        {"[]", -1, 2},
        {"[x7]", -1, 4},
        {"[99999999999]", INT32_MAX, 13},
        {"[-99999999999]", INT32_MIN, 14},
        {"[42", 42, 3},
        {"12]", -1, 0},
        {"", -1, 0},
    };
    for (const Case& c : cases) {
        size_t pos = 0;
        // Text after the number is skipped up to the bracket: "[12a]x" gives 12 and ends at 5. A
        // missing closing bracket ends at the end of the text. Without an opening bracket the
        // result is -1 and the position does not move.
        EXPECT_EQ(TQelMessageWindow::ReadBracketNumber(c.text, pos), c.value) << c.text;
        EXPECT_EQ(pos, c.end) << c.text;
    }
}

TEST_F(MessageWindow, AddLineExpandsVariablesThenNamesAndKeepsOtherCodes)
{
    // Variables out of range and a code without a number both expand to 0, which is why the case
    // with indices 0 and 11 and a bare code gives three zeros.
    QelgSystem->SetVariableCount(10);
    // Variable 1 holds 2, so the nested case turns into \N[2] and then Bo. That works only if
    // variables are expanded before names.
    QelgSystem->SetVariable(1, 2);
    QelgSystem->SetVariable(3, -42);
    // One real backslash, then a double-byte character whose second byte has the same value as a
    // backslash. Only the first may be doubled on expansion.
    heroes->HeroById(3)->SetName("C\\D\x83\x5C");
    struct Case {
        std::string in, out;
    } cases[] = {
        {"\\V[3]!", "-42!"},
        {"x\\v[3]", "x-42"},
        {"\\V[0]\\V[11]\\V", "000"},
        {"a\\_b", "a\x01" "b"},
        {"\\\\V[3]", "\\\\V[3]"},
        {"\\C[2]x\\S[3]\\.\\!", "\\C[2]x\\S[3]\\.\\!"},
        {"\\N[2] and \\n[0]", "Bo and Ann"},
        {"\\N[\\V[1]]", "Bo"},
        {"\\\\N[2]", "\\\\N[2]"},
        // 0x5C as the trail byte of a double-byte character is no code.
        {"\x83\\V[3]", "\x83\\V[3]"},
        // A name prints as typed: its backslashes are doubled, a trail byte
        // 0x5C is not.
        {"\\N[3]", "C\\\\D\x83\x5C"},
    };
    for (const Case& c : cases) {
        w.Open();
        w.AddLine(c.in);
        ASSERT_EQ(w.LineCount(), 1);
        EXPECT_EQ(w.Lines[0], c.out) << c.in;
    }
    for (const char* bad : {"\\N[9]", "\\N[-3]"}) {
        w.Open();
        try {
            w.AddLine(bad);
            // Reached only when the bad id did not throw; without it a silent success would pass.
            ADD_FAILURE() << bad;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Event script referenced a hero that does not exist.");
        }
    }
    // Index 0 means the first party member. The party holds only hero 1, so removing that hero
    // leaves nobody to name.
    partyInfo->RemoveMember(1);
    w.Open();
    EXPECT_THROW(w.AddLine("\\N[0]"), std::exception) << "no first member";
}

TEST_F(MessageWindow, AFifthLineAndAChoiceWithoutRoomAreIgnored)
{
    page({"1", "2", "3", "4", "5"});
    EXPECT_EQ(w.Lines, (std::vector<std::string>{"1", "2", "3", "4"}));
    // A choice takes a line of its own, so it needs room among the same four lines as the text.
    w.AddChoice("late");
    EXPECT_EQ(w.ItemCount, 0);
    EXPECT_EQ(w.LineCount(), 4);
}

TEST_F(MessageWindow, TypingPiecesWaitsAndCodesFrameByFrame)
{
    struct Case {
        const char* name;
        std::string line;
        int frames;
        int penX;  // also the pixels typed
        int wait;
        int color;
        int speed;
    } cases[] = {
        {"speed 1: two single bytes a frame", "abcdef", 1, 12, 0, 0, 1},
        {"two frames", "abcdef", 2, 24, 0, 0, 1},
        {"one double-byte character a frame", "\x82\xa0\x82\xa0\x82\xa0", 2, 24, 0, 0, 1},
        {"a byte before a double-byte one goes alone", "a\x82\xa0", 1, 6, 0, 0, 1},
        {"a byte before a backslash goes alone", "a\\.bc", 1, 6, 0, 0, 1},
        {"a byte before a dollar goes alone", "a$Ab", 1, 6, 0, 0, 1},
        {"dollar and a letter: one extra glyph", "$Abc", 1, 12, 0, 0, 1},
        {"two dollars: one dollar sign", "$$bc", 1, 6, 0, 0, 1},
        {"a gap byte is 3 pixels", "a\x01" "bc", 1, 9, 0, 0, 1},
        {"speed 4: a single byte waits 2", "\\S[4]abc", 1, 6, 2, 0, 4},
        {"speed 4: the wait runs out", "\\S[4]abc", 3, 6, 0, 0, 4},
        {"speed 4: the next byte", "\\S[4]abc", 4, 12, 2, 0, 4},
        {"speed 4: a double-byte character waits 4", "\\S[4]\x82\xa0\x82\xa0", 1, 12, 4, 0, 4},
        {"speed 2 waits 1", "\\S[2]abc", 1, 6, 1, 0, 2},
        {"speed 4 keeps dollar and letter whole", "\\S[4]$Abc", 1, 12, 4, 0, 4},
        {"speed 0 is 1", "\\S[0]abc", 1, 12, 0, 0, 1},
        {"speed without a number is 1", "\\S[4]\\Sabc", 1, 12, 0, 0, 1},
        {"speed 99 is 20", "\\s[99]abc", 1, 6, 10, 0, 20},
        {"colour 3", "\\C[3]abc", 1, 12, 0, 3, 1},
        {"colour 19, lower case", "\\c[19]abc", 1, 12, 0, 19, 1},
        {"colour 25 is ignored", "\\C[3]\\C[25]abc", 1, 12, 0, 3, 1},
        {"a short wait costs its frame", "\\.abc", 1, 0, 15, 0, 1},
        {"the wait passes", "\\.abc", 16, 0, 0, 0, 1},
        {"then typing goes on", "\\.abc", 17, 12, 0, 0, 1},
        {"a long wait", "\\|abc", 1, 0, 60, 0, 1},
        {"an unknown code costs a frame", "\\Qabc", 1, 0, 0, 0, 1},
        {"and at speed 4 waits speed - 1", "\\S[4]\\Qabc", 1, 0, 3, 0, 4},
        {"a short wait at speed 4", "\\S[4]\\.abc", 1, 0, 15, 0, 4},
        {"instant typing skips waits until it ends", "\\>\\|ab\\.\\<cdef", 1, 12, 0, 0, 1},
        {"then one piece a frame again", "\\>\\|ab\\.\\<cdef", 2, 24, 0, 0, 1},
        {"a doubled backslash prints one", "\\\\abc", 1, 12, 0, 0, 1},
        {"a printed backslash starts no code", "\\\\C[3]", 1, 12, 0, 0, 1},
    };
    // At speed 4 a single byte waits half the speed and a double-byte character all of it. Frame 1
    // types "a" and sets Wait to 2, frames 2 and 3 count it down, frame 4 types "b". The short
    // wait works alike: read in frame 1 with Wait 15, it is at 0 after frame 16, and frame 17
    // types.
    for (const Case& c : cases) {
        // Opening a page puts speed back to 1 and colour to 0, so a case does not inherit the
        // codes of the one before.
        page({c.line, "next"});
        frames(c.frames);
        EXPECT_EQ(w.CurrentLine, 0) << c.name;
        EXPECT_EQ(w.PenX, c.penX) << c.name;
        // The extra glyphs are drawn from their own picture; a gap has no ink.
        const bool extra = c.line.find("$A") != std::string::npos;
        const bool gap = c.line.find('\x01') != std::string::npos;
        if (!extra) {
            // A gap moves the pen without leaving ink: after "a" and a gap the pen stands at 9,
            // but the ink still measures 6.
            EXPECT_EQ(typedPixels(0), gap ? 6 : c.penX) << c.name;
        }
        EXPECT_EQ(w.Wait, c.wait) << c.name;
        EXPECT_EQ(w.TextColor, c.color) << c.name;
        EXPECT_EQ(w.Speed, c.speed) << c.name;
        if (c.penX > 0 && !extra) {
            // Skipped when nothing has been typed yet, since there is no glyph to take the colour
            // from.
            EXPECT_EQ(inkColor(0), c.color) << c.name;
        }
    }
}

TEST_F(MessageWindow, LinesEndingInACodeOrEmptyFinishWithoutReadingPastTheirEnd)
{
    // Each of these lines runs out where the typing wants to look one byte further: after a code,
    // at once, after a backslash and after a single byte.
    page({"ab\\C[2]", "", "\\", "c"});
    frames(1);
    EXPECT_EQ(w.PenX, 12);
    frames(1);  // the colour code is free; the line ends
    EXPECT_EQ(w.CurrentLine, 1);
    EXPECT_EQ(w.TextColor, 2);
    frames(1);  // the empty line
    // An empty line still takes a frame of its own.
    EXPECT_EQ(w.CurrentLine, 2);
    frames(1);  // a lone backslash prints
    EXPECT_EQ(w.CurrentLine, 3);
    EXPECT_EQ(typedPixels(2), 6);
    frames(1);
    EXPECT_EQ(w.CurrentLine, 4);
    EXPECT_EQ(w.Wait, 1) << "the page's end";
}

TEST_F(MessageWindow, AHeroNameWithCodesPrintsAsTyped)
{
    // AddLine doubles the backslashes of a name, and a doubled backslash types as one character.
    // Without that, this name would change the colour and stop at a key wait.
    heroes->HeroById(2)->SetName("\\C[5]\\!x");
    page({"\\N[2]"});
    typeAll();
    EXPECT_EQ(w.CurrentLine, 1);
    EXPECT_EQ(w.TextColor, 0);
    EXPECT_FALSE(w.KeyWait);
    EXPECT_EQ(typedPixels(0), 6 * 8) << "\\C[5]\\!x: eight characters";
}

TEST_F(MessageWindow, ShiftInTestPlayTypesTheWholePageInOneFrame)
{
    const std::vector<std::string> lines = {"abcdef", "\\.\\|gh", "\x82\xa0\\S[9]xyz"};
    // The key is held, not newly pressed, and press() does not clear it, so it lasts until the
    // test resets it.
    rig.input->Held = IB_SHIFT;
    page(lines);
    frames(1);
    EXPECT_EQ(w.CurrentLine, 0) << "only in test play";
    // WindowWorld's destructor puts the old mode back, so later tests are not affected.
    TestPlayMode = true;
    page(lines);
    frames(1);
    EXPECT_EQ(w.CurrentLine, 3);
    // Two bytes of one character make 12 pixels and "xyz" 18. The speed code between them adds no
    // wait under instant typing.
    EXPECT_EQ(typedPixels(2), 12 + 18);
    rig.input->Held = 0;
    page(lines);
    frames(1);
    EXPECT_EQ(w.CurrentLine, 0) << "without Shift";
    page({"\\>ab", "cdef", "g"});
    frames(1);
    EXPECT_EQ(w.CurrentLine, 1) << "instant typing from a code ends with its line";
    EXPECT_EQ(w.PenX, 12);
}

// The drawn text is measured from the left margin, which moves 72 pixels to the right for a face
// on the left. The last pen is counted from that margin: 294 is 49 glyphs of 6, so the fiftieth is
// the last one drawn, and with a face 222 / 6 = 37 makes it the thirty-eighth.
TEST_F(MessageWindow, TextBeyondTheWindowAdvancesButStopsDrawing)
{
    struct Case {
        const char* name;
        int face;  // 0 none, 1 left, 2 right
        int start;
        int lastPen;
    } cases[] = {
        {"no face", 0, 8, 294},
        {"face on the left", 1, 80, 222},
        {"face on the right", 2, 8, 222},
    };
    // Typing with Shift in test play finishes both lines in one frame, so the frame count does not
    // depend on the length of the text.
    TestPlayMode = true;
    rig.input->Held = IB_SHIFT;
    for (const Case& c : cases) {
        // Turns off the face that showFace set for the previous case.
        QelgSystem->MessageFromEvent = false;
        if (c.face) showFace(c.face == 2);
        page({std::string(60, 'a'), "x"});
        frames(1);
        EXPECT_EQ(typedPixels(0, c.start), c.lastPen + 6) << c.name;
        EXPECT_EQ(typedPixels(1, c.start), 6) << c.name << ": the next line starts at the margin";
    }
}

TEST_F(MessageWindow, AKeyWaitHoldsTypingAndShowsTheContinueArrow)
{
    // Twelve frames of typing, then the code: the arrow's blinking starts
    // from the code, and again from the page's end.
    page({std::string(24, 'a') + "\\!bc"});
    // 24 letters at two a frame take 12 frames and the thirteenth reads the code. The pen then
    // stays at 24 * 6 = 144 however long the key is awaited.
    frames(13);
    EXPECT_TRUE(w.KeyWait);
    auto arrow = [&] {
        rig.screen().FillRect(Bounds(0, 0, 320, 240), uint32_t(0));
        w.Draw();
        return rig.screen().Pixel(160, 160 + 76) == RigRgb565(7);
    };
    frames(7);
    EXPECT_EQ(w.PenX, 144);
    EXPECT_TRUE(arrow());
    // The arrow is shown for 20 frames and hidden for the next 20. The earlier 7 and these 13
    // reach the first change.
    frames(13);  // 20 frames since the code
    EXPECT_FALSE(arrow()) << "blinks off";
    press(IB_CANCEL);
    EXPECT_FALSE(w.KeyWait);
    EXPECT_EQ(w.CurrentLine, 1) << "typing goes on in the frame of the press";
    EXPECT_EQ(w.CloseStep, 0) << "that press does not close";
    // The blinking counts anew from the end of the page: shown after 2 frames, hidden after 20,
    // shown again after 40.
    frames(2);
    EXPECT_TRUE(arrow()) << "the page is shown";
    frames(18);
    EXPECT_FALSE(arrow());
    frames(20);
    EXPECT_TRUE(arrow());
    press(IB_DECISION);
    EXPECT_EQ(w.CloseStep, 1);
    // Closing takes these further frames. Only then are the lines emptied and AlreadyOpen reset,
    // so the next message opens with its animation again.
    frames(7);
    EXPECT_FALSE(w.IsVisible());
    EXPECT_TRUE(w.Lines.empty());
    EXPECT_FALSE(w.AlreadyOpen);
}

TEST_F(MessageWindow, AutoCloseClosesAtThePageEndWithoutAnArrow)
{
    page({"ab\\^"});
    frames(3);
    EXPECT_TRUE(w.AutoClose);
    EXPECT_EQ(w.CurrentLine, 1);
    rig.screen().FillRect(Bounds(0, 0, 320, 240), 0);
    w.Draw();
    EXPECT_NE(rig.screen().Pixel(160, 160 + 76), RigRgb565(7));
    // No button is pressed: the window starts to close by itself, where an ordinary page would
    // show the arrow and wait.
    frames(2);
    EXPECT_EQ(w.CloseStep, 1);
}

TEST_F(MessageWindow, ChoicesLieUnderTheTextAndAnswerThroughTheHandle)
{
    struct Case {
        const char* name;
        int face;  // 0 none, 1 left, 2 right
        int left, right;  // of the cursor, exclusive right
    } cases[] = {
        {"no face", 0, 10, 310},
        {"face on the left", 1, 82, 310},
        {"face on the right", 2, 10, 238},
    };
    for (const Case& c : cases) {
        QelgSystem->MessageFromEvent = false;
        if (c.face) showFace(c.face == 2);
        // 0xEE is no possible answer here, so a byte that was written can be told from one left
        // alone.
        auto bytes = std::make_shared<std::vector<uint8_t>>(3, 0xEE);
        page({"Which?"});
        w.AddChoice("Yes");
        w.AddChoice("No");
        // The window writes the chosen index through this handle into byte 2 of the shared vector,
        // with the first choice as 0.
        w.ChoiceResult = TQelgBranchTarget(bytes, 2);
        // The list begins under the text: a margin of 8 plus one line of 16.
        EXPECT_EQ(w.OriginY, 24) << c.name;
        EXPECT_EQ(w.ItemCount, 2) << c.name;
        EXPECT_EQ(w.Lines[1], "  Yes") << c.name;
        typeAll();
        // The choosing starts one frame after the page is finished, so without this frame the
        // window would not be active yet.
        frames(1);
        ASSERT_TRUE(w.Active) << c.name;
        EXPECT_FALSE(arrowShown()) << c.name << ": no arrow while choosing";
        // A face takes 72 pixels from its own side: the left edge goes from 10 to 82, or the right
        // edge from 310 to 238. The rows are 16 high, so the first cursor covers y 24 to 39.
        EXPECT_TRUE(cursorAt(c.left, 24)) << c.name;
        EXPECT_FALSE(cursorAt(c.left - 1, 24)) << c.name;
        EXPECT_TRUE(cursorAt(c.right - 1, 39)) << c.name;
        EXPECT_FALSE(cursorAt(c.right, 24)) << c.name;
        EXPECT_FALSE(cursorAt(c.left, 40)) << c.name;
        EXPECT_EQ(soundsOf([&] { press(0, IB_DOWN); }), std::set<std::string>{"cursor"}) << c.name;
        EXPECT_EQ(w.Cursor, 1);
        EXPECT_TRUE(cursorAt(c.left, 40)) << c.name;
        press(0, IB_DOWN);
        EXPECT_EQ(w.Cursor, 0) << "two choices fit: the cursor wraps";
        // Up from the first of two choices wraps to the second, which is why the answer below is
        // 1.
        press(0, IB_UP);
        EXPECT_EQ(soundsOf([&] { press(IB_DECISION); }), std::set<std::string>{"decision"}) << c.name;
        EXPECT_EQ((*bytes)[2], 1) << c.name;
        EXPECT_EQ(w.CloseStep, 1) << c.name;
    }
}

TEST_F(MessageWindow, CancelTakesTheCancelChoiceOrDoesNothing)
{
    // The cancel choice counts from 1, with 0 for none, while the result counts from 0: cancel
    // choice 3 writes 2.
    struct Case {
        uint8_t cancelChoice;
        uint8_t result;
        bool closes;
    } cases[] = {{0, 0xEE, false}, {1, 0, true}, {3, 2, true}};
    for (const Case& c : cases) {
        auto bytes = std::make_shared<std::vector<uint8_t>>(1, 0xEE);
        page({});
        for (const char* choice : {"a", "b", "c"}) w.AddChoice(choice);
        w.ChoiceResult = TQelgBranchTarget(bytes, 0);
        w.CancelChoice = c.cancelChoice;
        typeAll();
        // The cursor is moved to the middle choice, whose index is 1. No case expects 1, so an
        // answer taken from the cursor would show.
        press(0, IB_DOWN);
        const std::set<std::string> sounds = soundsOf([&] { press(IB_CANCEL); });
        EXPECT_EQ(sounds, c.closes ? std::set<std::string>{"cancel"} : std::set<std::string>{});
        EXPECT_EQ((*bytes)[0], c.result) << int(c.cancelChoice);
        EXPECT_EQ(w.CloseStep == 1, c.closes) << int(c.cancelChoice);
    }
    // The frame the answer was for is gone: nothing is written anywhere.
    auto bytes = std::make_shared<std::vector<uint8_t>>(1, 0xEE);
    page({});
    w.AddChoice("a");
    w.ChoiceResult = TQelgBranchTarget(bytes, 0);
    bytes.reset();
    typeAll();
    press(IB_DECISION);
    // The window closes as usual even though its answer has nowhere to go.
    EXPECT_EQ(w.CloseStep, 1);
}

TEST_F(MessageWindow, TheInnQuestionBuzzesOnStayWithTooLittleGold)
{
    struct Case {
        int gold;
        bool buzz;
    } cases[] = {{49, true}, {50, false}};
    // The price is 50, so 49 is refused and exactly 50 is enough.
    for (const Case& c : cases) {
        partyInfo->Gold = c.gold;
        auto bytes = std::make_shared<std::vector<uint8_t>>(1, 0xEE);
        page({"50 G a night."});
        w.AddChoice("Stay");
        w.AddChoice("Leave");
        w.InnMode = true;
        w.InnPrice = 50;
        w.CancelChoice = 2;
        w.ChoiceResult = TQelgBranchTarget(bytes, 0);
        typeAll();
        const std::set<std::string> sounds = soundsOf([&] { press(IB_DECISION); });
        if (c.buzz) {
            EXPECT_EQ(sounds, std::set<std::string>{"buzzer"});
            // A refusal writes no answer and keeps the window open, so the player can still choose
            // to leave.
            EXPECT_EQ((*bytes)[0], 0xEE);
            EXPECT_EQ(w.CloseStep, 0);
            press(0, IB_DOWN);
            EXPECT_EQ(soundsOf([&] { press(IB_DECISION); }), std::set<std::string>{"decision"}) << "leave";
            EXPECT_EQ((*bytes)[0], 1);
        } else {
            EXPECT_EQ(sounds, std::set<std::string>{"decision"});
            EXPECT_EQ((*bytes)[0], 0);
        }
        EXPECT_EQ(w.CloseStep, 1);
    }
}

TEST_F(MessageWindow, NumberInputDigitsUnderTheTextWithAtMostNineDigits)
{
    // These glyphs encode a digit in its height, so readText can read the number back from the
    // window's sheet.
    QelgSystem->SystemGraphic.SetGlyphSource(std::make_unique<messagetest::DigitGlyphs>());
    QelgSystem->SetVariableCount(10);
    struct Case {
        const char* name;
        int digits, shown;
        bool faceLeft;
        int originX;
    } cases[] = {
        {"three digits", 3, 3, false, 20},
        {"one digit", 1, 1, false, 20},
        {"with a face on the left", 3, 3, true, 92},
        {"twelve asked, nine given", 12, 9, false, 20},
    };
    for (const Case& c : cases) {
        QelgSystem->MessageFromEvent = false;
        if (c.faceLeft) showFace(false);
        page({"How many?"});
        // Set after page(), whose Open starts the message; the input begins once the text has been
        // typed.
        w.NumberDigits = c.digits;
        w.NumberVariable = 5;
        typeAll();
        EXPECT_FALSE(arrowShown()) << c.name << ": no arrow before the number input starts";
        frames(1);
        ASSERT_TRUE(w.Active) << c.name;
        EXPECT_FALSE(arrowShown()) << c.name << ": no arrow while entering";
        // The number of digits is cut to nine, which keeps the largest value, 999999999, within 32
        // bits.
        EXPECT_EQ(w.NumberDigits, c.shown) << c.name;
        EXPECT_EQ(w.Columns, c.shown) << c.name;
        EXPECT_EQ(w.ItemCount, c.shown) << c.name;
        EXPECT_EQ(w.OriginX, c.originX) << c.name;
        EXPECT_EQ(w.OriginY, 24) << c.name;
        EXPECT_EQ(w.ColumnWidth, 12) << c.name;
        // The cursor begins 4 pixels left of its digit and is 14 wide. With three digits from x 20
        // the last one gives 20 + 24 - 4 = 40, so the rectangle runs from 40 to 54.
        const int lastLeft = c.originX + 12 * (c.shown - 1) - 4;
        EXPECT_EQ(w.GetItemRect(c.shown - 1), (TRect{lastLeft, 24, lastLeft + 14, 40})) << c.name;
        // Each frame drawn, as on the map. Down on the first digit: 9; to the
        // last digit; up, up, down: 1.
        std::vector<int> digits(size_t(c.shown), 0);
        auto step = [&](uint32_t repeated) {
            press(0, repeated);
            // Drawing twice after each input would reveal a value or cursor that changes with the
            // drawing instead of the update.
            w.Draw();
            w.Draw();
        };
        EXPECT_EQ(soundsOf([&] { step(IB_DOWN); }), std::set<std::string>{"cursor"}) << c.name;
        digits[0] = 9;
        for (int i = 1; i < c.shown; ++i) step(IB_RIGHT);
        EXPECT_EQ(w.Cursor, c.shown - 1);
        for (uint32_t key : {IB_UP, IB_UP, IB_DOWN}) step(key);
        int& last = digits.back();
        // Down counts as +9 modulo 10. From 0 the three keys give 1, 2, 1. With one digit this is
        // the same digit that already went to 9, so it runs 0, 1, 0.
        last = (last + 1 + 1 + 9) % 10;
        int expected = 0;
        std::string shown;
        for (int d : digits) {
            // For three digits the keys leave 9, 0 and 1, which makes 901; the first digit is the
            // most significant.
            expected = expected * 10 + d;
            shown += char('0' + d);
        }
        EXPECT_EQ(w.NumberValue, expected) << c.name;
        // The digits drawn, one to a column, and nothing after the last.
        std::string drawn;
        // Reads one column more than there are digits, so a digit drawn too many would show up as
        // text after the last.
        for (int i = 0; i <= c.shown; ++i) drawn += messagetest::readText(w.ComposedSheet, c.originX + 12 * i, 24, 1);
        EXPECT_EQ(drawn, shown + " ") << c.name;
        step(IB_UP | IB_DOWN);
        EXPECT_EQ(w.NumberValue, expected) << "down and up in one frame";
        EXPECT_EQ(soundsOf([&] { press(IB_DECISION); }), std::set<std::string>{"decision"}) << c.name;
        EXPECT_EQ(QelgSystem->GetVariable(5), expected) << c.name;
        EXPECT_EQ(w.CloseStep, 1) << c.name;
    }
}

TEST_F(MessageWindow, TheGoldBoxOpensFromTheFirstLineOrWhileTyping)
{
    QelVocabulary->Currency = "G";
    partyInfo->Gold = 1234;
    struct Case {
        const char* name;
        int scene, position;
        std::vector<std::string> lines;
        int typingFrames;
        bool shown;
        int y;
    } cases[] = {
        {"first line, bottom window", 0, 2, {"\\$Cost"}, 0, true, 0},
        {"first line, top window", 0, 0, {"\\$Cost"}, 0, true, 208},
        {"not on a later line", 0, 2, {"a", "\\$b"}, 0, false, 0},
        {"while typing", 0, 2, {"a", "\\$b"}, 2, true, 0},
        {"not outside the field", 1, 2, {"\\$Cost"}, 3, false, 0},
    };
    for (const Case& c : cases) {
        // Closing first ends the previous case's message, so that its gold box does not count for
        // this one.
        w.Close();
        QelgSystem->SceneId = uint8_t(c.scene);
        QelgSystem->MessagePosition = c.position;
        QelgSystem->MessageAvoidHero = false;
        page(c.lines);
        // With 0 frames the box must already be there from adding the first line. On a later line
        // the code acts only when the typing reaches it.
        frames(c.typingFrames);
        EXPECT_EQ(w.GoldWindow.IsVisible(), c.shown) << c.name;
        if (!c.shown) continue;
        EXPECT_EQ(w.GoldWindow.X, 232) << c.name;
        // The box sits at the right edge, 232 + 88 = 320, and on the side away from the message:
        // at the top for a bottom window, and at 240 - 32 = 208 for a top one.
        EXPECT_EQ(w.GoldWindow.Y, c.y) << c.name;
        EXPECT_EQ(w.GoldWindow.Width, 88) << c.name;
        EXPECT_LT(w.GoldWindow.OpenStep, 8) << c.name << ": opens with its animation";
    }
    // Opened, it draws the amount; a box that started closing this frame is
    // reopened at once.
    QelgSystem->SceneId = 0;
    w.Close();
    page({"\\$Cost"});
    frames(8);
    ASSERT_TRUE(w.GoldWindow.IsOpen());
    int ink = 0;
    // Counts the text pixels of the whole sheet; any at all show that the amount has been drawn.
    for (uint8_t p : w.GoldWindow.ComposedSheet.Pixels) ink += IsInk(p);
    EXPECT_GT(ink, 0);
    w.GoldWindow.StartClosing();
    w.ShowGoldWindow();
    EXPECT_TRUE(w.GoldWindow.IsOpen()) << "reopened without animation";
    rig.screen().FillRect(Bounds(0, 0, 320, 240), 0);
    w.Draw();
    EXPECT_EQ(rig.screen().Pixel(232 + 44, 16), RigRgb565(2 + 16 / 8)) << "drawn at its place";
    EXPECT_EQ(rig.screen().Pixel(200, 16), 0);
}

TEST_F(MessageWindow, PlacementFollowsThePositionAndAvoidsTheParty)
{
    // With avoidance on, a top window moves down while the party's screen y is at most 112, and a
    // bottom window moves up from 152 on. A middle window always gives way, downwards below 120
    // and upwards from there. With avoidance off the set position stays.
    struct Case {
        int position;
        bool avoid;
        int partyY;
        int expected;
    } cases[] = {
        {2, true, 112, 2}, {0, true, 112, 2}, {0, true, 113, 0}, {2, true, 151, 2}, {2, true, 152, 0},
        {0, true, 200, 0}, {1, true, 119, 2}, {1, true, 120, 0}, {1, false, 200, 1}, {0, false, 50, 0},
    };
    for (const Case& c : cases) {
        QelgSystem->MessagePosition = c.position;
        QelgSystem->MessageAvoidHero = c.avoid;
        partyAtScreenY(c.partyY);
        // Without the close, Open would find the window up and reuse it, and the opening step
        // would be 8 instead of 1.
        w.Close();
        w.Open();
        EXPECT_EQ(w.Position, c.expected) << c.position << " at " << c.partyY;
        EXPECT_EQ(w.Y, 80 * c.expected) << c.position << " at " << c.partyY;
        EXPECT_EQ(w.OpenStep, 1) << "a first message opens with its animation";
    }
    w.Open();
    EXPECT_EQ(w.OpenStep, 8) << "a message while the window is up reuses it";
    QelgSystem->SceneId = 1;
    w.Close();
    w.Open();
    EXPECT_EQ(w.Position, 0);
    EXPECT_EQ(w.Y, 0);
    EXPECT_EQ(w.Height, 80);
    // In this scene the window stands fully open from the start, with no animation.
    EXPECT_EQ(w.OpenStep, 8);
}

TEST_F(MessageWindow, FacesTextOffsetAndTransparency)
{
    const uint16_t grass = scenetest::Rgb565(60, 140, 80);
    // A known background shows which pixels the window left untouched.
    auto fill = [&] {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) rig.screen().SetPixel(x, y, grass);
    };
    QelgSystem->MessagePosition = 2;
    QelgSystem->MessageAvoidHero = false;
    for (bool right : {false, true}) {
        showFace(right);
        page({"ab"});
        frames(1);
        EXPECT_EQ(typedPixels(0, right ? 8 : 80), 12) << right;
        fill();
        w.Draw();
        const int faceX = right ? 256 : 16;
        // The face is 48 pixels square, so 24 in from its corner is its middle. The next check
        // looks at the middle of the opposite place, which must not have the face's colour.
        EXPECT_EQ(rig.screen().Pixel(faceX + 24, 160 + 40), RigRgb565(7)) << right;
        EXPECT_NE(rig.screen().Pixel(right ? 40 : 280, 160 + 40), RigRgb565(7)) << right;
    }
    QelgSystem->MessageFromEvent = false;
    QelgSystem->MessageTransparent = 1;
    w.Close();
    page({"ab"});
    frames(1);
    fill();
    w.Draw();
    EXPECT_EQ(rig.screen().Pixel(200, 160 + 40), grass) << "no skin and no underlay";
    // This point lies in the first letter, whose ink covers x 8 to 12 and starts 10 rows below the
    // window's top.
    EXPECT_EQ(rig.screen().Pixel(10, 160 + 14), RigRgb565(10)) << "the text alone shows";
}

TEST_F(MessageWindow, TypingWaitsForTheOpeningAnimation)
{
    w.Open();
    w.AddLine("abc");
    ASSERT_EQ(w.OpenStep, 1);
    // Opening advances one step a frame: six frames lead from 1 to 7, and the seventh both
    // completes the opening and types the first two letters.
    frames(6);
    EXPECT_EQ(w.OpenStep, 7);
    EXPECT_EQ(w.PenX, 0);
    frames(1);
    EXPECT_EQ(w.OpenStep, 8);
    EXPECT_EQ(w.PenX, 12) << "typing starts in the frame the window is open";
}

TEST_F(MessageWindow, InBattleTheWindowClosesAtOnce)
{
    // The scene has to be set before the closing below, which hides the window in the same call
    // here, while on the map it runs through several frames.
    QelgSystem->SceneId = 2;
    w.OpenForBattle();
    EXPECT_EQ(w.Height, 32);
    EXPECT_EQ(w.Y, 0);
    EXPECT_EQ(w.Speed, 0);
    w.AddLine("Slime attacks!");
    frames(1);
    EXPECT_EQ(w.PenX, 12) << "speed 0 types like speed 1";
    w.StartClosing();
    EXPECT_FALSE(w.IsVisible());
}

TEST_F(MessageWindow, MessagePoolIsFirstInFirstOut)
{
    TQelMessagePool pool;
    pool.Add("a");
    pool.Add("");
    pool.Add("b");
    EXPECT_EQ(pool.Count(), 3);
    EXPECT_EQ(pool.TakeFirst(), "a");
    EXPECT_EQ(pool.TakeFirst(), "");
    EXPECT_EQ(pool.TakeFirst(), "b");
    // An empty pool gives the same empty string as an empty entry, so only Count tells the two
    // apart.
    EXPECT_EQ(pool.TakeFirst(), "");
    EXPECT_EQ(pool.Count(), 0);
}

}  // namespace

namespace {

// A look at a page as a player sees it: a face, text in two colours with a
// gap, a choice list with its cursor and the gold box, over a green field.
TEST_F(MessageWindow, PictureOfAMessage)
{
    // The real font replaces the block glyphs here, because the picture is meant to be looked at.
    QelgSystem->SystemGraphic.SetGlyphSource(std::make_unique<TQelFontGlyphSource>());
    rig.screen().Brightness = 100;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) rig.screen().SetPixel(x, y, scenetest::Rgb565(60, 140, 80));
    QelVocabulary->Currency = "G";
    partyInfo->Gold = 120;
    QelgSystem->MessageAvoidHero = false;
    showFace(false);
    // Two lines of text and two choices fill the four lines a page can hold.
    page({"\\$\\C[1]\\N[1]\\C[0]:\\_Stay the night for", "50 G? \\S[3]$A$B$$"});
    w.AddChoice("Stay");
    w.AddChoice("Leave");
    // Enough frames for the slower typing at speed 3 to finish and for the choosing to begin.
    frames(120);
    ASSERT_TRUE(w.Active);
    w.Draw();
    // The face, and the cursor on the first choice beside it.
    EXPECT_EQ(rig.screen().Pixel(16 + 24, 160 + 16 + 24), RigRgb565(7));
    // The list starts below two lines of text, 8 + 2 * 16 = 40, and right of the face at 82.
    EXPECT_TRUE(cursorAt(82, 40));
    EXPECT_TRUE(w.GoldWindow.IsOpen());
    // Only the writing of the picture is checked; its content is not compared with anything.
    EXPECT_TRUE(testsupport::writeBoardPng(rig.screen(), testsupport::testOutputFolder() + "scene_message.png"));
}

}  // namespace
