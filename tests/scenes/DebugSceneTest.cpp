// The debug scene driven frame by frame with pushed keys: the blocks of 100
// switches and variables, the ranges of ten, toggling a switch, the digit
// editor of a variable, leaving to the battle or the field, and the
// browsing position that outlives the scene's reset.
#include "scenes/QS_Debug.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <string>

#include "database/QD_System.h"
#include "platform/Keys.h"
#include "state/QGD_Monster.h"
#include "tests/scenes/ShopNameDebugRig.h"
#include "tests/state/WorldFixture.h"

namespace {

using scenekeys::Sounds;

// Glyphs of plain blocks, digits as bars as tall as their value + 1, that
// also write down every piece drawn, so that a test reads back the texts a
// window wrote.
class RecordingGlyphs : public messagetest::BlockGlyphs {
public:
    explicit RecordingGlyphs(std::string& log) : Log(log) {}
    const platform::GlyphCell& Glyph(std::string_view piece, int kind) override
    {
        // The piece is logged before its shape is chosen, so letters and blanks that go on to
        // BlockGlyphs are written down as well as digits.
        Log += piece;
        if (piece.size() != 1 || piece[0] < '0' || piece[0] > '9') return BlockGlyphs::Glyph(piece, kind);
        // The returned cell is filled again for the next digit, so it has to be cleared first.
        // Otherwise a 2 drawn after a 7 would keep the rows of the taller bar.
        cell.fill(0);
        // Digit d inks rows 0 to d in three columns: 0 gives one row, 3 gives four. The digit
        // editor's test relies on these heights to tell one digit from another.
        for (int y = 0; y <= piece[0] - '0'; ++y)
            for (int x = 0; x < 3; ++x) cell[size_t(y * platform::GlyphCellSize + x)] = 1;
        return cell;
    }
    // A reference to the fixture's string, so clearing that string in textsOf empties this log
    // too.
    std::string& Log;
};

class Debugging : public scenekeys::SceneKeys<TQelDebugScene, 8> {
protected:
    Debugging()
    {
        QelgSystem->SystemGraphic.SetGlyphSource(std::make_unique<RecordingGlyphs>(drawn));
        // 250 switches make three blocks with the last one half full, and 120 variables make two.
        // Ids 251 to 300 are therefore inside a block the scene can show but outside the table.
        TQelDatabaseRoot::ResetList(*QelSwitch, 250);
        TQelDatabaseRoot::ResetList(*QelVariable, 120);
        QelSwitch->SwitchById(1)->Name = "Door";
        QelSwitch->SwitchById(205)->Name = "Gate";
        QelVariable->VariableById(3)->Name = "Coins";
        QelgSystem->SetSwitchCount(250);
        QelgSystem->SetVariableCount(120);
        // The browsing position lives in globals, so without this reset a test would start where
        // the one before it stopped browsing.
        DebugMode = 0;
        DebugSwitchPage = DebugVariablePage = DebugRightCursor = 0;
        // The scene looks at the current troop when it is left. An empty troop leads to the field,
        // so that is the default for these tests.
        troop = std::make_unique<TQelgMonster>();
        QelgMonster = troop.get();
    }
    ~Debugging() override
    {
        // The global pointer is dropped here because troop, the object behind it, is destroyed
        // right after this body.
        QelgMonster = nullptr;
        DebugMode = 0;
        DebugSwitchPage = DebugVariablePage = DebugRightCursor = 0;
    }

    // The texts drawn while the action runs.
    template <class F>
    std::string textsOf(F&& action)
    {
        // Clearing first limits the result to what this one action drew. Texts from opening or
        // from earlier taps would otherwise satisfy a search by accident.
        drawn.clear();
        action();
        return drawn;
    }
    void open()
    {
        // The first frame of the scene is the one that opens it. A failing assertion below ends
        // just this helper, not the test that called it.
        frame();
        ASSERT_TRUE(scene.Opened);
    }

    std::string drawn;
    std::unique_ptr<TQelgMonster> troop;
};

TEST_F(Debugging, TheLeftWindowListsTenRangesOfTheBlockAndTheRightTheirIds)
{
    const std::string texts = textsOf([&] { open(); });
    EXPECT_NE(texts.find("S[0001-0010]"), std::string::npos);
    EXPECT_NE(texts.find("S[0091-0100]"), std::string::npos);
    EXPECT_NE(texts.find("0001:Door[OFF]"), std::string::npos) << texts;
    EXPECT_NE(texts.find("0010:[OFF]"), std::string::npos);
    // The right window follows the selected range. Range 0 ends at id 10, so 11 may not appear
    // until the cursor moves down.
    EXPECT_EQ(texts.find("0011:"), std::string::npos);
    EXPECT_TRUE(scene.RangeWindow.Active);
    EXPECT_FALSE(scene.EntryWindow.CursorVisible);
    // Down selects the next range of ten.
    EXPECT_EQ(textsOf([&] { tap(VK_DOWN); }).find("0011:[OFF]") != std::string::npos, true);
    EXPECT_EQ(DebugSwitchPage, 1);
    // The first Up returns from range 1 to range 0, and the second goes over the top edge to range
    // 9.
    tap(VK_UP);
    tap(VK_UP);
    EXPECT_EQ(scene.RangeWindow.Cursor, 9) << "the ten ranges wrap";
    EXPECT_EQ(DebugSwitchPage, 9);
}

// A page number is block * 10 + range, so page 12 is block 1, range 2, ids 121 to 130. Both tables
// keep a page of their own, and changing the block keeps the range: with range 2 selected, the
// switch pages are 2, 12 and 22.
TEST_F(Debugging, RightAndLeftWalkTheBlocksOfBothTables)
{
    open();
    tap(VK_DOWN);
    tap(VK_DOWN);  // range 2
    struct Step {
        int vk;
        int mode, switchPage, variablePage;
        const char* shown;
    } steps[] = {
        {VK_RIGHT, 0, 12, 0, "S[0101-0110]"},
        {VK_RIGHT, 0, 22, 0, "S[0201-0210]"},
        {VK_RIGHT, 1, 22, 2, "V[0001-0010]"},   // past the last switch block: the first of variables
        {VK_RIGHT, 1, 22, 12, "V[0101-0110]"},
        {VK_RIGHT, 0, 2, 12, "S[0001-0010]"},   // past the last variable block: the first of switches
        {VK_LEFT, 1, 2, 12, "V[0101-0110]"},    // before the first switch block: the last of variables
        {VK_LEFT, 1, 2, 2, "V[0001-0010]"},
        {VK_LEFT, 0, 22, 2, "S[0201-0210]"},    // before the first variable block: the last of switches
    };
    // The steps form one walk. Each starts from the mode and pages left by the step before, so
    // they can't be reordered or run alone.
    for (const Step& s : steps) {
        Sounds sounds;
        const std::string texts = textsOf([&] { sounds = tapSounds(s.vk); });
        EXPECT_EQ(sounds, Sounds{"cursor"});
        EXPECT_EQ(DebugMode, s.mode) << s.shown;
        EXPECT_EQ(DebugSwitchPage, s.switchPage) << s.shown;
        EXPECT_EQ(DebugVariablePage, s.variablePage) << s.shown;
        EXPECT_NE(texts.find(s.shown), std::string::npos) << s.shown << "\n" << texts;
        EXPECT_EQ(scene.RangeWindow.Cursor, 2);
        EXPECT_TRUE(scene.RangeWindow.Active);
    }
}

TEST_F(Debugging, ASwitchTogglesAndIdsPastTheTableCannot)
{
    // Set before opening, because the scene takes its position from the globals when it opens.
    // Page 20 is block 2, range 0.
    DebugSwitchPage = 20;  // ids 201..210
    open();
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"decision"});
    EXPECT_FALSE(scene.RangeWindow.Active);
    EXPECT_TRUE(scene.EntryWindow.Active);
    // Four steps down from id 201 reach 205, the switch named Gate.
    for (int i = 0; i < 4; ++i) tap(VK_DOWN);
    // The new state has to be among the texts drawn during the tap itself, so the toggle must
    // redraw its row at once.
    std::string texts = textsOf([&] { EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"decision"}); });
    EXPECT_TRUE(QelgSystem->GetSwitch(205));
    EXPECT_NE(texts.find("0205:Gate[ ON ]"), std::string::npos) << texts;
    tap(VK_RETURN);
    EXPECT_FALSE(QelgSystem->GetSwitch(205));
    // Range 5 of the block holds 251..260: nothing to show or toggle.
    tap(VK_ESCAPE);
    EXPECT_TRUE(scene.RangeWindow.Active);
    EXPECT_FALSE(scene.EntryWindow.CursorVisible);
    // From range 0, five steps down give page 25. Its first id is 25 * 10 + 1 = 251, one past the
    // end of the table.
    for (int i = 0; i < 5; ++i) tap(VK_DOWN);
    ASSERT_EQ(DebugSwitchPage, 25);
    texts = textsOf([&] { scene.EntryWindow.Refresh(); });
    EXPECT_EQ(texts, "");
    // This press moves into the right window. The next one would toggle a switch, and its silence
    // shows that the missing id is refused.
    tap(VK_RETURN);
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{});
    EXPECT_FALSE(QelgSystem->GetSwitch(255));
    EXPECT_EQ(QelgSystem->SwitchCount, 250) << "no switch past the table was made";
}

TEST_F(Debugging, AVariableIsEditedDigitByDigitAndTheSignCellNegates)
{
    QelgSystem->SetVariable(3, -1205);
    open();
    // Three steps are needed because the 250 switches fill three blocks: block 1, block 2, then
    // over the end to the variables.
    tap(VK_RIGHT);
    tap(VK_RIGHT);
    tap(VK_RIGHT);  // the variables' first block
    ASSERT_EQ(DebugMode, 1);
    ASSERT_EQ(DebugVariablePage, 0);
    EXPECT_NE(textsOf([&] { scene.EntryWindow.Refresh(); }).find("0003:Coins   -1205"), std::string::npos);
    tap(VK_RETURN);
    tap(VK_DOWN);
    tap(VK_DOWN);
    tap(VK_RETURN);
    ASSERT_TRUE(scene.ValueWindow.Active);
    EXPECT_FALSE(scene.EntryWindow.Active);
    EXPECT_EQ(scene.ValueWindow.Value, -1205);
    // The text is a sign and seven digits, padded with zeros. Cell 0 is the sign and cell 7 the
    // units, where the cursor starts.
    EXPECT_EQ(scene.ValueWindow.Text(), "-0001205");
    EXPECT_EQ(scene.ValueWindow.Cursor, 7);
    EXPECT_EQ(textsOf([&] { scene.Draw(); }), "-0001205") << "the eight cells";
    // Each character at (8 + 12k, 8): its ink from row 10.
    const TNimbraSheet& cells = scene.ValueWindow.ComposedSheet;
    for (int k = 0; k < 8; ++k) {
        // Row 10 is the one row that every digit inks, since a 0 is a single row tall. Rows
        // further down would depend on the value.
        EXPECT_TRUE(messagetest::IsInk(cells.GetScanLine(10)[8 + 12 * k + 1])) << k;
        EXPECT_FALSE(messagetest::IsInk(cells.GetScanLine(9)[8 + 12 * k + 1])) << k;
        EXPECT_FALSE(messagetest::IsInk(cells.GetScanLine(10)[8 + 12 * k + 7])) << k;
    }
    // Up and Down change one digit of the magnitude, whatever the sign, and wrap without a carry.
    // On the tens, Down turns 0 into 9, so -1204 becomes -1294 and the hundreds stay. On the
    // thousands, Down takes 1 to 0 and then to 9, giving -394 and -9394. On cell 0 either key
    // flips the sign.
    struct Step {
        int vk, value;
    } steps[] = {
        {VK_UP, -1206},  {VK_DOWN, -1205}, {VK_DOWN, -1204}, {VK_LEFT, -1204}, {VK_DOWN, -1294},
        {VK_LEFT, -1294}, {VK_UP, -1394},  {VK_LEFT, -1394}, {VK_DOWN, -394},  {VK_DOWN, -9394},
        {VK_UP, -394},   {VK_LEFT, -394},  {VK_LEFT, -394},  {VK_LEFT, -394},  {VK_LEFT, -394},
        {VK_UP, 394},    {VK_DOWN, -394},  {VK_LEFT, -394},
    };
    for (const Step& s : steps) {
        const int cursor = scene.ValueWindow.Cursor;
        const Sounds sounds = tapSounds(s.vk);
        EXPECT_EQ(scene.ValueWindow.Value, s.value) << s.vk << " on cell " << cursor;
        const bool moved = scene.ValueWindow.Cursor != cursor;
        // The last Left is pressed on cell 0, where the cursor can't go further, so that step must
        // make no sound.
        EXPECT_EQ(sounds, moved || s.vk == VK_UP || s.vk == VK_DOWN ? Sounds{"cursor"} : Sounds{}) << cursor;
    }
    EXPECT_EQ(scene.ValueWindow.Cursor, 0) << "the sign cell is the first";
    // A digit drawn again leaves nothing of the one before: 3, up to 4 and
    // back, shows a bar of four rows.
    for (int i = 0; i < 5; ++i) tap(VK_RIGHT);
    ASSERT_EQ(scene.ValueWindow.Text()[5], '3');
    tap(VK_UP);
    tap(VK_DOWN);
    scene.Draw();
    const int x = 8 + 12 * 5 + 1;
    // A 3 inks rows 10 to 13, while a 4 also inks row 14. Ink left in row 14 would mean the cell
    // was not cleared before the 3 was drawn again.
    EXPECT_TRUE(messagetest::IsInk(cells.GetScanLine(10 + 3)[x]));
    EXPECT_FALSE(messagetest::IsInk(cells.GetScanLine(10 + 4)[x]));
    for (int i = 0; i < 5; ++i) tap(VK_LEFT);
    EXPECT_EQ(QelgSystem->GetVariable(3), -1205) << "nothing stored before the decision";
    // Cancel keeps the value; decision stores it.
    tap(VK_ESCAPE);
    EXPECT_FALSE(scene.ValueWindow.IsVisible());
    EXPECT_TRUE(scene.EntryWindow.Active);
    EXPECT_EQ(QelgSystem->GetVariable(3), -1205);
    tap(VK_RETURN);
    // The editor has opened anew on the stored -1205 with the cursor on the units, so Up gives
    // -1206. Had the cursor stayed on the sign cell, Up would have given 1205.
    tap(VK_UP);
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"decision"});
    EXPECT_EQ(QelgSystem->GetVariable(3), -1206);
    EXPECT_NE(textsOf([&] { scene.EntryWindow.Refresh(); }).find("0003:Coins   -1206"), std::string::npos);
    EXPECT_TRUE(scene.EntryWindow.Active);
}

// The window is driven alone here, without the scene, by setting its value and pushing keys
// straight into the rig's input. Ten-digit values widen the text to eleven characters.
TEST_F(Debugging, ValuesBeyondSevenDigitsStayWithinThirtyTwoBits)
{
    TQelDebugValueWindow w;
    w.Value = INT32_MIN;
    w.Open();
    EXPECT_EQ(w.Text(), "-2147483648");
    w.SetCursor(0);
    rig.input->Repeated = IB_UP;
    w.Update();
    rig.input->Repeated = 0;
    // 2147483648 does not fit into 32 bits, so the negation stops at the highest value,
    // 2147483647.
    EXPECT_EQ(w.Value, INT32_MAX) << "the negation of the lowest value";
    w.Value = 2147483647;
    // With ten digits, cell 1 is the billions. Down turns the 2 of 2147483647 into a 1 and leaves
    // the other nine digits alone.
    w.SetCursor(1);
    rig.input->Repeated = IB_DOWN;
    w.Update();
    rig.input->Repeated = 0;
    EXPECT_EQ(w.Value, 1147483647);
}

TEST_F(Debugging, LeavingReturnsToTheBattleWithATroopElseToTheField)
{
    struct Case {
        bool troop;
        int scene;
    } cases[] = {{false, 0}, {true, 2}};
    for (const Case& c : cases) {
        // The troop object is shared by both passes, so it is emptied first. GetOrCreate then adds
        // a member just for the battle case.
        troop->Clear();
        if (c.troop) troop->GetOrCreate(1);
        // Without this the second pass would start on row 3 and three more steps down would not
        // end at the 3 expected below.
        DebugRightCursor = 0;
        QelgSystem->SceneId = 8;
        // The same scene can open again in the second pass because leaving it cleared Opened.
        open();
        tap(VK_RETURN);
        tap(VK_DOWN);
        tap(VK_DOWN);
        tap(VK_DOWN);
        // The first Escape goes back to the left window. Leaving takes a second one, which is
        // pressed below under observation.
        tap(VK_ESCAPE);
        const int brightness = rig.screen().Brightness;
        const auto before = rig.mark();
        EXPECT_EQ(tapSounds(VK_ESCAPE), Sounds{"cancel"});
        EXPECT_EQ(QelgSystem->SceneId, c.scene);
        EXPECT_EQ(rig.framesSince(before), 0) << "no fade";
        EXPECT_EQ(rig.screen().Brightness, brightness);
        EXPECT_FALSE(scene.Opened);
        EXPECT_EQ(DebugRightCursor, 3);
    }
}

TEST_F(Debugging, TheBrowsingPositionOutlivesTheReset)
{
    open();
    tap(VK_RIGHT);
    tap(VK_DOWN);
    tap(VK_RETURN);
    tap(VK_DOWN);
    tap(VK_ESCAPE);
    tap(VK_ESCAPE);
    ASSERT_EQ(QelgSystem->SceneId, 0);
    scene.Reset();
    // A second scene object has no memory of the first, so the position it shows can come from
    // nowhere but the globals.
    TQelDebugScene again;
    QelgSystem->SceneId = 8;
    again.Update();
    EXPECT_EQ(DebugMode, 0);
    // One block to the right and one range down make 1 * 10 + 1 = 11, which is ids 111 to 120.
    EXPECT_EQ(DebugSwitchPage, 11);
    EXPECT_EQ(again.RangeWindow.Cursor, 1);
    EXPECT_EQ(again.EntryWindow.Cursor, 1);
    EXPECT_EQ((TRect{again.RangeWindow.X, again.RangeWindow.Y, again.RangeWindow.Width, again.RangeWindow.Height}),
              (TRect{0, 32, 96, 176}));
    EXPECT_EQ((TRect{again.EntryWindow.X, again.EntryWindow.Y, again.EntryWindow.Width, again.EntryWindow.Height}),
              (TRect{96, 32, 224, 176}));
    // No variable is being edited, so the value window is opened by hand to read its place, and
    // closed again before the scene is drawn.
    again.ValueWindow.Open();
    const TQelDebugValueWindow& v = again.ValueWindow;
    EXPECT_EQ((TRect{v.X, v.Y, v.Width, v.Height}), (TRect{120, 104, 110, 32}));
    EXPECT_EQ(v.ColumnWidth, 12);
    EXPECT_EQ(v.ItemWidth, 6);
    again.ValueWindow.Close();
    again.Draw();
    // The screen: the background fill and both windows.
    EXPECT_EQ(rig.screen().Pixel(0, 32), scenetest::RigRgb565(6));
    EXPECT_EQ(rig.screen().Pixel(96, 32), scenetest::RigRgb565(6));
    // One point lies above the windows' top at 32 and the other below their bottom at 208, so both
    // show the background.
    EXPECT_EQ(rig.screen().Pixel(100, 10), rig.screen().Pixel(300, 230));
}

TEST_F(Debugging, ATableOfWholeHundredsHasNoEmptyBlockAtItsEnd)
{
    // The fixture's lists of 250 and 120 are replaced by exact hundreds. Blocks are now two and
    // one, the case where a count rounded up too far would add an empty block.
    TQelDatabaseRoot::ResetList(*QelSwitch, 200);
    TQelDatabaseRoot::ResetList(*QelVariable, 100);
    open();
    tap(VK_RIGHT);
    EXPECT_EQ(DebugSwitchPage, 10);
    tap(VK_RIGHT);
    EXPECT_EQ(DebugMode, 1) << "ids 201..300 do not exist";
    tap(VK_RIGHT);
    EXPECT_EQ(DebugMode, 0);
    // With a single variable block, Left from the first switch block lands on page 0. The next
    // Left goes to the last switch block, page 10.
    tap(VK_LEFT);
    EXPECT_EQ(DebugMode, 1);
    EXPECT_EQ(DebugVariablePage, 0);
    tap(VK_LEFT);
    EXPECT_EQ(DebugMode, 0);
    EXPECT_EQ(DebugSwitchPage, 10);
}

// Leaving on a live map: the events choose their pages again.
class DebugOnTheMap : public worldtest::World {};

TEST_F(DebugOnTheMap, LeavingMakesTheEventsChooseTheirPagesAgain)
{
    AddEvent(1, 5, 5);
    TQelEventPageItem& p2 = *file->MapEvents.FindById(1)->Pages.GetOrCreate(2);
    // Page 2 asks for switch 1, which is off on entering, so page 1 is active until the scene
    // turns the switch on.
    p2.Condition.Flags = TQelEventCondition::cfSwitchA;
    p2.Condition.SwitchA = 1;
    p2.Script.Add(0, 0);
    TQelDatabaseRoot::ResetList(*QelSwitch, 10);
    QelgSystem->SetSwitchCount(10);
    Enter(0, 0);
    ASSERT_EQ(Event(1).ActivePageId(), 1);
    // This test uses another fixture than the ones above, so it has to reset the global position
    // itself.
    DebugMode = 0;
    DebugSwitchPage = DebugVariablePage = DebugRightCursor = 0;
    TQelgMonster troop;
    QelgMonster = &troop;
    QelgSystem->SceneId = 8;
    TQelDebugScene scene;
    // Each call pushes its keys for exactly one update. The calls below open the scene, enter the
    // right window, toggle switch 1, go back to the left window and leave.
    auto frame = [&](uint32_t pressed) {
        input->Pressed = pressed;
        scene.Update();
        input->Pressed = 0;
    };
    frame(0);
    frame(IB_DECISION);
    frame(IB_DECISION);
    EXPECT_TRUE(QelgSystem->GetSwitch(1));
    // Turning the switch on does not choose pages by itself. The event changes when the scene is
    // left.
    EXPECT_EQ(Event(1).ActivePageId(), 1) << "not before leaving";
    frame(IB_CANCEL);
    frame(IB_CANCEL);
    EXPECT_EQ(QelgSystem->SceneId, 0);
    EXPECT_EQ(Event(1).ActivePageId(), 2);
    // The troop is a local of this test, so the global pointer must be cleared before it goes out
    // of scope.
    QelgMonster = nullptr;
}

}  // namespace
