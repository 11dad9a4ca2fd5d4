// The window kit: layout, cursor movement and its sound, scrolling through
// the row ring, the opening and closing animation, arrows, underlay and
// translucency, and the help and gold windows; a picture of a few windows.
#include "scenes/GameWindows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "database/QD_BattleSet.h"
#include "database/QD_System.h"
#include "state/QGD_PartyInfo.h"
#include "tests/scenes/SceneTestRig.h"
#include "tests/support/BoardImage.h"

namespace {

// The party's gold as the gold window shows it, for one test.
struct PartyGold {
    explicit PartyGold(int32_t gold)
    {
        party.Gold = gold;
        QelgPartyInfo = &party;
    }
    ~PartyGold() { QelgPartyInfo = nullptr; }
    TQelgPartyInfo party;
};

using scenetest::RigRgb565;
using scenetest::SceneRig;

// A list whose item a shows a bar of index 20 + a (40x8 at 4 pixels below
// its text origin), or its text when `withText` is set.
class ListWindow : public TQelWindow {
public:
    void DrawItem(int x, int y, int index) override
    {
        ++drawn;
        if (withText) {
            char text[32];
            std::snprintf(text, sizeof text, "Item %d", index);
            DrawText(x, y, text, index % 3 == 2 ? 3 : 0, false);
        } else {
            ContentsSheet.FillRect(Bounds(x, y + 4, 40, 8), uint8_t(20 + index));
        }
    }
    bool withText = false;
    int drawn = 0;
};

class Windows : public ::testing::Test {
protected:
    // An open, active list of `items` items.
    void openList(ListWindow& w, int x, int y, int width, int height, int items, int columns = 1)
    {
        w.Columns = columns;
        w.Setup(x, y, width, height, false);
        w.ItemCount = items;
        w.Refresh();
        w.SetActive(true);
    }
    // One frame with these repeated buttons.
    void press(TQelWindow& w, uint32_t buttons)
    {
        rig.input->Repeated = buttons;
        w.Update();
        rig.input->Repeated = 0;
    }
    void fillScreen(uint16_t colour)
    {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) rig.screen().SetPixel(x, y, colour);
    }

    SceneRig rig;
};

TEST_F(Windows, SetupLaysOutTheGridAndTheSmallBattleLayout)
{
    ListWindow w;
    w.Columns = 2;
    w.Setup(10, 20, 200, 88, false);
    EXPECT_EQ(w.ColumnWidth, 100);
    EXPECT_EQ(w.ItemWidth, 84);
    EXPECT_EQ(w.VisibleRows, 4);
    EXPECT_EQ(w.ItemCount, 4);
    EXPECT_EQ(w.ContentsSheet.Height, 88 + 16);
    EXPECT_TRUE(w.IsOpen());
    EXPECT_EQ(w.GetItemRect(3), (TRect{104, 24, 196, 40}));
    // The ring: row 5 of items lands in slot 0.
    EXPECT_EQ(w.GetContentsRect(10), (TRect{4, 8, 96, 24}));

    QelgSystem->SceneId = 2;
    QelBattle->SmallWindows = 1;
    w.Setup(0, 160, 320, 80, false);
    EXPECT_EQ(w.RowHeight, 15);
    EXPECT_EQ(w.OriginY, 3);
    EXPECT_EQ(w.ItemHeight, 14);
    EXPECT_EQ(w.VisibleRows, 4);
    QelgSystem->SceneId = 0;
    w.Setup(0, 160, 320, 80, false);
    EXPECT_EQ(w.RowHeight, 16) << "small windows only in battle";
}

TEST_F(Windows, CursorMovesWrapsStopsAndScrollsByTheRules)
{
    struct Case {
        const char* what;
        int columns, height, items, cursor, topRow;
        uint32_t keys;
        int wantCursor, wantTopRow;
    } cases[] = {
        {"4 fit: down wraps", 1, 80, 4, 3, 0, IB_DOWN, 0, 0},
        {"4 fit: up wraps", 1, 80, 4, 0, 0, IB_UP, 3, 0},
        {"5 items: down scrolls", 1, 80, 5, 3, 0, IB_DOWN, 4, 1},
        {"5 items: stops at the last", 1, 80, 5, 4, 1, IB_DOWN, 4, 1},
        {"5 items: stops at the first", 1, 80, 5, 0, 0, IB_UP, 0, 0},
        {"2 columns: down into the row below", 2, 48, 5, 3, 0, IB_DOWN, 4, 1},
        {"2 columns: nothing below the view's last row", 2, 48, 5, 3, 1, IB_DOWN, 3, 1},
        {"2 columns: up", 2, 48, 5, 3, 0, IB_UP, 1, 0},
        {"2 columns: right stops at the end", 2, 48, 5, 4, 1, IB_RIGHT, 4, 1},
        {"2 columns: left", 2, 48, 5, 1, 0, IB_LEFT, 0, 0},
        {"2 columns: left scrolls up", 2, 48, 6, 4, 2, IB_LEFT, 3, 1},
        {"no items", 1, 80, 0, 0, 0, IB_DOWN, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListWindow w;
        openList(w, 0, 0, 160, c.height, c.items, c.columns);
        w.TopRow = c.topRow;
        w.Cursor = c.cursor;
        press(w, c.keys);
        EXPECT_EQ(w.Cursor, c.wantCursor);
        EXPECT_EQ(w.TopRow, c.wantTopRow);
        EXPECT_EQ(w.ScrollOffset, c.wantTopRow == c.topRow ? 0 : c.wantTopRow > c.topRow ? -16 : 16);
    }
}

TEST_F(Windows, OnlyAnOpenActiveIdleWindowTakesInput)
{
    ListWindow w;
    openList(w, 0, 0, 160, 80, 8);
    w.SetActive(false);
    press(w, IB_DOWN);
    EXPECT_EQ(w.Cursor, 0) << "inactive";
    w.SetActive(true);
    press(w, IB_DOWN);  // scrolls? no: 1 is in view
    EXPECT_EQ(w.Cursor, 1);
    w.Cursor = 3;
    press(w, IB_DOWN);  // to 4: scrolls
    EXPECT_EQ(w.Cursor, 4);
    press(w, IB_DOWN);  // still scrolling: ignored
    EXPECT_EQ(w.Cursor, 4);
    w.Setup(0, 0, 160, 80, true);  // opening
    w.ItemCount = 8;
    w.SetActive(true);
    press(w, IB_DOWN);
    EXPECT_EQ(w.Cursor, 0) << "opening";
}

TEST_F(Windows, AMoveOfTheCursorPlaysTheCursorSoundAndNoMoveDoesNot)
{
    // A cursor sound that is not there: the record says so (once) when it
    // is played. Set straight into the override, so that it is not pinned
    // (and reported) now.
    QelgSystem->SoundOverrides[TQelgSystem::ssCursor].FileName = "RigTick";
    ListWindow w;
    openList(w, 0, 0, 160, 80, 6);
    w.Cursor = 0;
    testing::internal::CaptureStderr();
    press(w, IB_UP);  // at the first of a list that does not wrap: no move
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("RigTick"), std::string::npos);
    testing::internal::CaptureStderr();
    press(w, IB_DOWN);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Sound file not found: RigTick"), std::string::npos);
}

TEST_F(Windows, TheCursorBlinksBetweenItsTwoFramesAndAnInactiveOneStays)
{
    ListWindow w;
    openList(w, 0, 0, 160, 80, 4);
    // Item 0's cell starts at (4, 8); the cursor's corner pixel is its ring.
    auto corner = [&] { return w.ComposedSheet.GetScanLine(8)[4]; };
    w.Update();  // blink step 0: frame 0
    EXPECT_EQ(corner(), 8);
    for (int i = 0; i < 10; ++i) w.Update();  // step 10: frame 1
    EXPECT_EQ(corner(), 9);
    for (int i = 0; i < 10; ++i) w.Update();
    EXPECT_EQ(corner(), 8);
    w.SetActive(false);
    w.SetCursorVisible(true);
    for (int i = 0; i < 25; ++i) {
        w.Update();
        ASSERT_EQ(corner(), 9) << "inactive: frame 1";
    }
    w.SetCursorVisible(false);
    EXPECT_FALSE(w.Active);
    EXPECT_NE(corner(), 8);
    EXPECT_NE(corner(), 9);
}

TEST_F(Windows, ScrollingAcrossTheRingSeamSlidesFourPixelsAFrameWithoutAGap)
{
    ListWindow w;
    openList(w, 0, 0, 160, 80, 12);  // 4 rows, ring of 5 slots
    w.SetCursor(7);                  // rows 4..7 in view
    ASSERT_EQ(w.TopRow, 4);
    ASSERT_EQ(w.ScrollOffset, 0) << "SetCursor jumps";
    rig.screen().Brightness = 100;
    // Composed y of item a's bar while the view slides: it moves up by 4
    // pixels a frame from one row lower.
    press(w, IB_DOWN);  // cursor 8: scrolls to TopRow 5 (slot 0)
    ASSERT_EQ(w.TopRow, 5);
    for (int offset = -16; offset <= 0; offset += 4) {
        SCOPED_TRACE(offset);
        ASSERT_EQ(w.ScrollOffset, offset);
        fillScreen(0x001F);
        w.Draw();
        for (int a = 4; a <= 9; ++a) {
            const int top = w.OriginY + (a - 5) * 16 + 4 - offset;
            for (int y = top; y < top + 8; ++y) {
                if (y < w.OriginY || y >= w.OriginY + 64) continue;
                EXPECT_EQ(rig.screen().Pixel(20, y), RigRgb565(20 + a)) << "item " << a << " row " << y;
            }
        }
        if (offset < 0) w.Update();
    }
    // Only the row that came into view was drawn.
    EXPECT_EQ(w.ScrollOffset, 0);
}

TEST_F(Windows, SetCursorClampsAndJumpsWithoutAnimation)
{
    ListWindow w;
    openList(w, 0, 0, 160, 80, 20);
    w.SetCursor(30);
    EXPECT_EQ(w.Cursor, 19);
    EXPECT_EQ(w.TopRow, 16);
    EXPECT_EQ(w.ScrollOffset, 0);
    w.SetCursor(2);
    EXPECT_EQ(w.TopRow, 2);
    w.SetCursor(-3);  // a bad index goes to the first item, not before it
    EXPECT_EQ(w.Cursor, 0);
    EXPECT_EQ(w.TopRow, 0);
    ListWindow empty;
    openList(empty, 0, 0, 160, 80, 0);
    empty.SetCursor(0);
    EXPECT_EQ(empty.Cursor, 0);
}

TEST_F(Windows, OpeningGrowsFromTheMiddleAndClosingShrinksBack)
{
    ListWindow w;
    w.Setup(0, 0, 160, 80, true);
    rig.screen().Brightness = 100;
    auto drawnHeight = [&] {
        fillScreen(0x001F);
        w.Draw();
        int rows = 0;
        for (int y = 0; y < 240; ++y) rows += rig.screen().Pixel(80, y) != 0x001F;
        return rows;
    };
    for (int step = 1; step <= 8; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(w.OpenStep, step);
        EXPECT_EQ(w.IsOpen(), step == 8);
        const int d = int(80 * ((1.0 - (step - 1) / 7.0) * 0.5));
        EXPECT_EQ(drawnHeight(), 80 - 2 * d);
        w.Update();
    }
    w.StartClosing();
    EXPECT_TRUE(w.IsVisible());
    EXPECT_FALSE(w.IsOpen());
    for (int step = 1; step <= 7; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(w.CloseStep, step);
        EXPECT_EQ(drawnHeight(), 80 - 2 * int(80 * (step / 7.0 * 0.5)));
        w.Update();
    }
    EXPECT_FALSE(w.IsVisible());
    EXPECT_EQ(drawnHeight(), 0);

    // A close started and a set-up in the same frame: the window opens.
    w.Setup(0, 0, 160, 80, false);
    w.StartClosing();
    w.Setup(0, 0, 160, 80, true);
    EXPECT_EQ(w.CloseStep, 0);
    for (int i = 0; i < 7; ++i) w.Update();
    EXPECT_TRUE(w.IsOpen());
}

TEST_F(Windows, ArrowsShowWhereItemsRemainAndBlinkTogether)
{
    ListWindow w;
    openList(w, 40, 40, 160, 80, 10);
    w.SetCursorVisible(false);
    rig.screen().Brightness = 100;
    const int ax = 40 + 80 - 8 + 8, upY = 40 + 4, downY = 40 + 80 - 8 + 4;  // middle of each arrow cell
    auto at = [&](int y) {
        fillScreen(0x001F);
        w.Draw();
        return rig.screen().Pixel(ax, y);
    };
    const uint16_t arrow = RigRgb565(7);
    EXPECT_EQ(at(downY), arrow);
    EXPECT_NE(at(upY), arrow) << "nothing above";
    for (int i = 0; i < 20; ++i) w.Update();
    EXPECT_NE(at(downY), arrow) << "frames 20..39: off";
    for (int i = 0; i < 20; ++i) w.Update();
    EXPECT_EQ(at(downY), arrow);
    w.SetTopRow(6);  // rows 6..9: the last in view
    EXPECT_EQ(at(upY), arrow);
    EXPECT_NE(at(downY), arrow);
}

TEST_F(Windows, UnderlayOpaqueTranslucentOrNoneByTheOptions)
{
    rig.screen().Brightness = 100;
    const uint16_t behind = scenetest::Rgb565(255, 0, 0);
    auto inside = [&](TQelWindow& w) {
        fillScreen(behind);
        w.Draw();
        return rig.screen().Pixel(100, 60);  // inside the frame, row 20 of the window: background band 2
    };
    auto frame = [&](TQelWindow& w) {
        fillScreen(behind);
        w.Draw();
        return rig.screen().Pixel(100, 40);  // the frame's outer ring
    };
    ListWindow w;
    w.Setup(0, 40, 320, 80, false);
    EXPECT_EQ(inside(w), RigRgb565(2 + (20 * 32 / 80) / 8)) << "opaque skin, stretched background";
    EXPECT_EQ(frame(w), RigRgb565(6));

    QelBattle->TranslucentWindows = true;
    QelgSystem->SceneId = 0;
    w.Setup(0, 40, 320, 80, false);
    EXPECT_EQ(w.UnderlaySheet.Opacity, 160);
    const uint16_t mixed = inside(w);
    EXPECT_NE(mixed, behind);
    EXPECT_NE(mixed, RigRgb565(3));
    EXPECT_EQ(frame(w), RigRgb565(6)) << "the frame is opaque";

    QelgSystem->MessageTransparent = 1;
    w.Setup(0, 40, 320, 80, false);
    EXPECT_EQ(inside(w), behind) << "no underlay: the scene shows through";

    // Translucency belongs to the field and battles only.
    QelgSystem->MessageTransparent = 0;
    QelgSystem->SceneId = 1;
    w.Setup(0, 40, 320, 80, false);
    EXPECT_EQ(w.UnderlaySheet.Opacity, 255);
    EXPECT_EQ(inside(w), RigRgb565(2 + (20 * 32 / 80) / 8));
}

// Text written with copy-now shows at once, from its rectangle of the
// contents (6 pixels a byte plus one, 13 rows from 2 below its y); without
// it, or with the view scrolled, it waits for the next refresh.
TEST_F(Windows, DrawTextCopiesItsRectangleOnlyWhenAskedAndAtTheTop)
{
    struct Case {
        bool copyNow;
        int topRow;
        bool shown;
    };
    // "g" and a full-width line: ink and shadow reach the last row and
    // column of the rectangle.
    const std::string text = "g\x84\x9F";
    const TRect rect = Bounds(8, 42, 6 * 3 + 1, 13);
    for (Case c : {Case{true, 0, true}, Case{false, 0, false}, Case{true, 1, false}}) {
        ListWindow w;  // no items: the contents hold the text alone
        openList(w, 0, 0, 160, 96, 0);
        w.ItemCount = 12;
        w.SetActive(false);
        w.SetCursorVisible(false);
        w.TopRow = c.topRow;
        const std::vector<uint8_t> before = w.ComposedSheet.Pixels;
        w.DrawText(8, 40, text, 0, c.copyNow);
        int lastRow = 0, lastColumn = 0, copied = 0, missing = 0, changedOutside = 0;
        for (int y = 0; y < w.ComposedSheet.Height; ++y)
            for (int x = 0; x < w.ComposedSheet.Width; ++x) {
                const size_t i = size_t(y * w.ComposedSheet.Width + x);
                const uint8_t ink = w.ContentsSheet.GetScanLine(y)[x];
                const bool inRect = x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom;
                if (!inRect) {
                    changedOutside += w.ComposedSheet.Pixels[i] != before[i];
                    ASSERT_EQ(ink, 0) << "the text lies inside its rectangle";
                } else if (ink != 0) {
                    lastRow += y == rect.Bottom - 1;
                    lastColumn += x == rect.Right - 1;
                    if (w.ComposedSheet.Pixels[i] == ink) ++copied;
                    else ++missing;
                }
            }
        ASSERT_GT(lastRow, 0);
        ASSERT_GT(lastColumn, 0);
        if (c.shown) {
            EXPECT_EQ(missing, 0) << "every pixel of the text is copied";
        } else {
            EXPECT_EQ(copied, 0) << c.copyNow << "/" << c.topRow;
        }
        EXPECT_EQ(changedOutside, 0) << c.copyNow << "/" << c.topRow;
    }
}

TEST_F(Windows, HelpTextTurnsBlanksIntoGapsAndClosingForgetsIt)
{
    TQelHelpWindow help;
    help.Setup(0, 0, 320, 32, false);
    help.SetText("Use it \x82\x20now");
    EXPECT_EQ(help.Text, std::string("Use\x01it\x01\x82\x20now"));
    help.Close();
    EXPECT_EQ(help.Text, "");
    EXPECT_FALSE(help.IsVisible());
}

TEST_F(Windows, TheGoldWindowDrawsTheAmountWhenOpeningEnds)
{
    QelVocabulary->Currency = "G";
    PartyGold party(1234);
    TQelGoldWindow gold;
    gold.Setup(200, 0, 120, 32, true);
    gold.Refresh();
    auto ink = [&] {
        int n = 0;
        for (uint8_t p : gold.ContentsSheet.Pixels) n += p != 0;
        return n;
    };
    EXPECT_EQ(ink(), 0) << "nothing while opening";
    for (int i = 0; i < 7; ++i) gold.Update();
    ASSERT_TRUE(gold.IsOpen());
    EXPECT_GT(ink(), 20);
    // The currency word in colour 1 ends 8 pixels from the right edge.
    bool currency = false;
    for (int y = 0; y < gold.ContentsSheet.Height; ++y)
        for (int x = 120 - 14; x < 120 - 8; ++x) currency |= gold.ContentsSheet.GetScanLine(y)[x] == 11;
    EXPECT_TRUE(currency);
}

TEST_F(Windows, PictureOfWindows)
{
    rig.screen().Brightness = 100;
    fillScreen(scenetest::Rgb565(60, 140, 80));
    QelVocabulary->Currency = "Gold";
    PartyGold party(98765);
    TQelHelpWindow help;
    help.Setup(0, 0, 320, 32, false);
    help.SetText("A potion that heals 50 HP.");
    ListWindow list;
    list.withText = true;
    openList(list, 0, 32, 200, 112, 14, 2);
    list.SetCursor(5);
    for (int i = 0; i < 3; ++i) list.Update();
    TQelGoldWindow gold;
    gold.Setup(200, 112, 120, 32, false);
    gold.Refresh();
    ListWindow bars;
    openList(bars, 0, 150, 160, 80, 9);
    bars.SetCursor(2);
    bars.Update();
    QelBattle->TranslucentWindows = true;
    ListWindow glass;
    glass.withText = true;
    openList(glass, 170, 150, 140, 80, 3);
    help.Draw();
    list.Draw();
    gold.Draw();
    bars.Draw();
    glass.Draw();
    EXPECT_TRUE(testsupport::writeBoardPng(rig.screen(), testsupport::testOutputFolder() + "scene_windows.png"));
}

}  // namespace
