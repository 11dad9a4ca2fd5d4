/*
 * Draws the game's skinned windows and handles their input: a base window with a scrolling list,
 * and the gold, help, item, skill and message windows built on it. Setup sizes the sheets, drawing
 * goes to the contents sheet, skin, cursor and contents are merged into the composed sheet, and
 * Draw puts that on the board. Update counts frames: it moves the opening, closing, scrolling,
 * blinking and cursor on by one step per call. The message window expands its lines when they are
 * added, types them out over many updates and then waits for a key, choice or number.
 */
#include "scenes/GameWindows.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>

#include "media/MultiInput.h"
#include "media/NimbraDraw.h"
#include "database/QD_BattleSet.h"
#include "database/QD_Database.h"
#include "database/QD_System.h"
#include "database/QD_Item.h"
#include "platform/IntMath.h"
#include "platform/SysUtils.h"
#include "platform/Text.h"
#include "state/QGD_Party.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/QGD_System.h"
#include "state/StartupFlags.h"

namespace {

constexpr int SceneField = 0;
constexpr int SceneMenu = 1;
constexpr int SceneBattle = 2;

// -1 equals none of the scene numbers, so without a system object the scene tests all fail.
int CurrentScene() { return QelgSystem ? QelgSystem->SceneId : -1; }

// The battle settings ask for the small window layout (battle only).
bool SmallBattleLayout() { return CurrentScene() == SceneBattle && QelBattle && QelBattle->SmallWindows != 0; }

// Windows of the field and of battles are translucent when the battle
// settings ask for it.
bool TranslucentMode()
{
    const int scene = CurrentScene();
    return QelBattle && QelBattle->TranslucentWindows && (scene == SceneField || scene == SceneBattle);
}

TQelSystemGraphic* Graphic() { return QelgSystem ? &QelgSystem->SystemGraphic : nullptr; }

// The system graphic's palette into a sheet, and its colour table rebuilt.
void TakeSystemPalette(TNimbraSheet& sheet)
{
    if (TQelSystemGraphic* g = Graphic()) sheet.Palette = g->SystemSheet.Palette;
    sheet.UpdateColorTable();
}

// The pixels of one sheet over another of the same size.
void CopyPixels(TNimbraSheet& target, const TNimbraSheet& source)
{
    // Pixels laid out for one width would be skewed in a sheet of another, so sheets of different
    // size are left alone.
    if (target.Width == source.Width && target.Height == source.Height) target.Pixels = source.Pixels;
}

std::string Printf(const char* format, int value)
{
    // `format` must hold exactly one int conversion; a result longer than 31 characters is cut.
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool IsLeadByte(char c) { return platform::isCp932LeadByte(static_cast<unsigned char>(c)); }

// The place of the item and skill lists in battle: under the battle field's
// middle in layout 2, else at the bottom; lower and smaller with small windows.
void PlaceBattleList(TQelWindow& list)
{
    // Small windows start 12 lower and are 12 shorter, so both forms end on the same line: 160 +
    // 80 = 172 + 68 = 240.
    const int y = QelBattle && QelBattle->BattleLayout == 2 ? 64 : 160;
    if (SmallBattleLayout()) list.Setup(0, y + 12, 320, 68, false);
    else list.Setup(0, y, 320, 80, false);
}

}  // namespace


// Takes the getter and not the sound, so callers can name one without testing QelgSystem
// themselves.
void PlaySystemSound(TQelSound& (TQelgSystem::*which)())
{
    if (QelgSystem) QelgSystem->PlaySound((QelgSystem->*which)());
}

TQelWindow::TQelWindow() = default;
TQelWindow::~TQelWindow() = default;

// -------------------------------------------------------------- geometry

TRect TQelWindow::GetItemRect(int index)
{
    // The item's cell in the window, counted from TopRow; it lies outside the window for an item
    // scrolled out of view. With 2 columns of 160, rows of 16, OriginX and OriginY 8 and TopRow 1,
    // item 5 (row 2, column 1) gets left 164 and top 24.
    const int left = (index % Columns) * ColumnWidth + OriginX - 4;
    const int top = (index / Columns - TopRow) * RowHeight + OriginY;
    return TRect{left, top, left + ItemWidth + 8, top + ItemHeight};
}

TRect TQelWindow::GetContentsRect(int index)
{
    // The contents sheet is a ring of VisibleRows + 1 rows, and an item's slot does not depend on
    // TopRow. With 4 visible rows, row 5 uses slot 0 again. The spare slot holds the row that
    // scrolls in, so a scroll step draws one row and not the whole list.
    const int left = (index % Columns) * ColumnWidth + OriginX - 4;
    const int top = ((index / Columns) % (VisibleRows + 1)) * RowHeight + OriginY;
    return TRect{left, top, left + ItemWidth + 8, top + ItemHeight};
}

void TQelWindow::DrawItem(int, int, int) {}

// Hook for one-column windows that set CustomCursorMovement; MoveCursor calls it in place of its
// own up and down steps.
void TQelWindow::CustomMoveCursor() {}

// ---------------------------------------------------------------- set-up

void TQelWindow::Setup(int x, int y, int width, int height, bool animate)
{
    // Works out the geometry from the Columns already set and resets cursor, scrolling and
    // activity. Callers therefore set Columns before this call, and ItemCount, OriginX or an
    // active cursor after it.
    X = x;
    Y = y;
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    if (SmallBattleLayout()) {
        RowHeight = 15;
        OriginY = 3;
        ItemHeight = 14;
    } else {
        RowHeight = 16;
        OriginY = 8;
        ItemHeight = 16;
    }
    // Columns is a divisor here and in the item rectangles, so it must not be 0.
    Columns = std::max(Columns, 1);
    ColumnWidth = Width / Columns;
    // Sixteen pixels are kept for the frame: height 80 gives (80 - 16) / 16 = 4 rows, and height
    // 68 in the small layout gives (68 - 16) / 15 = 3.
    VisibleRows = std::max((Height - 16) / RowHeight, 0);
    OriginX = 8;
    ItemWidth = ColumnWidth - 16;
    // Only a default; a list window puts its own count here after Setup.
    ItemCount = VisibleRows;
    Cursor = 0;
    TopRow = 0;
    CursorVisible = false;
    Active = false;
    ScrollOffset = 0;
    BlinkCounter = 0;
    FrameCounter = 0;
    LineTop = 8;
    LinePitch = 16;
    NoUnderlay = QelgSystem ? QelgSystem->MessageTransparent : 0;

    ComposedSheet.SetSize(Width, Height);
    SkinSheet.SetSize(Width, Height);
    UnderlaySheet.SetSize(Width, Height);
    // One row taller than the window, for the spare slot of the ring.
    ContentsSheet.SetSize(Width, Height + RowHeight);
    ComposedSheet.Transparent = true;

    const bool translucent = TranslucentMode();
    TakeSystemPalette(ComposedSheet);
    ComposedSheet.FillRect(ComposedSheet.GetBoundsRect(), 0);
    if (TQelSystemGraphic* g = Graphic()) {
        if (translucent) g->DrawWindowFrame(ComposedSheet, 0, 0, Width, Height);
        else g->DrawWindowSkin(ComposedSheet, 0, 0, Width, Height);
    }

    // The empty window is kept as the skin. Refresh, RedrawItem and ComposeContents restore the
    // background from it, so a change to the bare window has to be made in both sheets.
    SkinSheet.Pixels = ComposedSheet.Pixels;
    SkinSheet.Palette = ComposedSheet.Palette;
    SkinSheet.ColorTable = ComposedSheet.ColorTable;
    SkinSheet.Transparent = false;
    ContentsSheet.Clear();
    ContentsSheet.Transparent = true;

    UnderlaySheet.Clear();
    if (translucent) {
        TakeSystemPalette(UnderlaySheet);
        // In translucent mode the composed sheet got only the frame; the background goes into this
        // sheet, which Draw puts beneath it.
        UnderlaySheet.Opacity = 160;
        if (TQelSystemGraphic* g = Graphic()) g->DrawWindowBackground(UnderlaySheet, 0, 0, Width, Height);
    } else {
        // Zeroed pixels and colour table: an opaque black rectangle.
        UnderlaySheet.Opacity = 255;
    }

    // 8 is fully open, and 1 starts the animation that Update counts up to 8.
    OpenStep = animate ? 1 : 8;
    if (CloseStep == 1) CloseStep = 0;  // a close started in this same frame
}

void TQelWindow::SetupAndRefresh(int x, int y, int width, int height, bool animate)
{
    Setup(x, y, width, height, animate);
    Refresh();
}

// -------------------------------------------------------------- contents

void TQelWindow::Refresh()
{
    if (!IsVisible()) return;  // a window not shown (0x0 sheets) does nothing
    CopyPixels(ComposedSheet, SkinSheet);
    ContentsSheet.Clear();
    ContentsSheet.Transparent = true;
    // Only cells in view are drawn: with TopRow 2, 2 columns and 4 rows these are the indices 4 to
    // 11. Cells past ItemCount stay bare, and the cursor is left to the next Update or SetActive.
    for (int k = 0; k < VisibleRows * Columns; ++k) {
        const int a = TopRow * Columns + k;
        if (a < ItemCount) {
            const TRect r = GetContentsRect(a);
            DrawItem(r.Left + 4, r.Top, a);
        }
        RedrawItem(a, false);
    }
}

void TQelWindow::RedrawItem(int index, bool withCursor)
{
    if (!IsVisible()) return;
    const TRect r = GetItemRect(index);
    // The order matters: the skin wipes the cell, the cursor goes on the bare cell, and the
    // contents come last so that the text stays on top of the cursor.
    ComposedSheet.Draw(r.Left, r.Top, SkinSheet, r);
    // An active cursor changes its look every 10 counts of BlinkCounter; an inactive one stays on
    // picture 1.
    if (CursorVisible && withCursor)
        if (TQelSystemGraphic* g = Graphic()) g->DrawCursor(ComposedSheet, r, Active ? (BlinkCounter / 10) % 2 : 1);
    ComposedSheet.Draw(r.Left, r.Top, ContentsSheet, GetContentsRect(index));
}

void TQelWindow::DrawText(int x, int y, const std::string& text, int color, bool copyNow)
{
    TQelSystemGraphic* g = Graphic();
    if (!g) return;
    g->DrawText(ContentsSheet, x, y, text, color);
    // Contents and window share their coordinates only while TopRow is 0, so the direct copy is
    // limited to that case. The width allows 6 pixels per byte plus one: 3 bytes give 19.
    if (copyNow && TopRow == 0)
        ComposedSheet.Draw(x, y + 2, ContentsSheet, Bounds(x, y + 2, 6 * int(text.size()) + 1, 13));
}

void TQelWindow::ScrollDown()
{
    if (!IsVisible()) return;  // a window not shown (0x0 sheets) does nothing
    for (int k = 0; k < Columns; ++k) {
        // The row that comes into view at the bottom. Its ring slot is the spare one, so the rows
        // still on show are not touched.
        const int a = (TopRow + VisibleRows) * Columns + k;
        const TRect r = GetContentsRect(a);
        ContentsSheet.FillRect(r, 0);
        if (a < ItemCount) DrawItem(r.Left + 4, r.Top, a);
    }
    TopRow += 1;
    // TopRow is already the new one. An offset of minus one row makes ComposeContents start from
    // the old position, and Update brings the offset back to 0.
    ScrollOffset = -RowHeight;
}

void TQelWindow::ScrollUp()
{
    if (!IsVisible()) return;  // a window not shown (0x0 sheets) does nothing
    for (int k = 0; k < Columns; ++k) {
        // The row above the first visible one falls into the same spare slot that ScrollDown
        // fills.
        const int a = (TopRow - 1) * Columns + k;
        const TRect r = GetContentsRect(a);
        ContentsSheet.FillRect(r, 0);
        if (a >= 0 && a < ItemCount) DrawItem(r.Left + 4, r.Top, a);
    }
    TopRow -= 1;
    ScrollOffset = RowHeight;
}

void TQelWindow::ComposeContents()
{
    CopyPixels(ComposedSheet, SkinSheet);
    const int v = VisibleRows;
    const int h = RowHeight;
    const int ring = (v + 1) * h;
    if (ring <= 0) return;
    // Start of the visible part within the ring. With 4 rows of 16 the ring is 80 high; TopRow 4
    // at rest gives s = 64.
    int s = ((TopRow % (v + 1)) * h + ScrollOffset) % ring;
    // The C++ remainder keeps the sign. Just after a scroll down to TopRow 5, s is 0 - 16 = -16
    // and becomes 64, the slot of row 4, which was on top before.
    if (s < 0) s += ring;
    // The first copy runs to the end of the ring and the second takes the rest from its start. For
    // s = 64 that is 16 pixels and then 48; without a wrap the second copy has height 0.
    const int e = std::min(ring - s, v * h);
    ComposedSheet.Draw(0, OriginY, ContentsSheet, Bounds(0, OriginY + s, Width, e));
    ComposedSheet.Draw(0, OriginY + e, ContentsSheet, Bounds(0, OriginY, Width, v * h - e));
}

// ---------------------------------------------------------------- cursor

void TQelWindow::MoveCursor()
{
    if (!IsVisible()) return;  // a window not shown (0x0 sheets) does nothing
    const uint32_t keys = RepeatedButtons();
    const bool down = keys & IB_DOWN, up = keys & IB_UP, right = keys & IB_RIGHT, left = keys & IB_LEFT;
    if (Columns == 1) {
        if (CustomCursorMovement) {
            CustomMoveCursor();
        } else if (ItemCount > VisibleRows) {
            // A list longer than the window stops at its ends: a jump from the last item to the
            // first would need more than the single row scrolled below.
            if (down) Cursor = std::min(ItemCount - 1, Cursor + 1);
            if (up) Cursor = std::max(0, Cursor - 1);
        } else if (ItemCount > 0) {
            // A list that fits the window wraps around instead.
            if (down) Cursor = (Cursor + 1) % ItemCount;
            // Adding ItemCount - 1 steps back without a negative remainder: from item 0 of 4 it
            // gives 3.
            if (up) Cursor = (Cursor + ItemCount - 1) % ItemCount;
        }
    } else {
        // The second test lets the cursor reach a short last row that is still hidden. With 5
        // items in 2 columns, 2 visible rows and the cursor on 3, it goes to min(4, 5) = 4.
        if (down && (Cursor < ItemCount - Columns || ItemCount > (TopRow + VisibleRows) * Columns))
            Cursor = std::min(ItemCount - 1, Cursor + Columns);
        if (up && Cursor >= Columns) Cursor = std::max(0, Cursor - Columns);
        if (right) Cursor = std::min(ItemCount - 1, Cursor + 1);
        if (left) Cursor = std::max(0, Cursor - 1);
    }
    if (Cursor < 0) Cursor = 0;
    // The steps above change the row by one at most, so scrolling a single row is enough to keep
    // the cursor in view.
    if (Cursor < TopRow * Columns) ScrollUp();
    else if (Cursor >= (TopRow + VisibleRows) * Columns) ScrollDown();
}

void TQelWindow::SetCursor(int index)
{
    if (!IsVisible()) return;  // a window not shown (0x0 sheets) does nothing
    // Wipes the cursor from its old cell while Cursor and TopRow still point there.
    RedrawItem(Cursor, false);
    Cursor = index >= ItemCount ? ItemCount - 1 : index;
    // An empty list or a negative index leaves the cursor on the first cell.
    if (Cursor < 0) Cursor = 0;
    // Jumps without the scroll animation and puts the item on the nearest edge: index 9 in one
    // column with 4 visible rows gives top row 9 - 4 + 1 = 6, so the item is on the last row.
    if (Cursor < TopRow * Columns) SetTopRow(Cursor / Columns);
    else if (Cursor >= (TopRow + VisibleRows) * Columns) SetTopRow(std::max(Cursor / Columns - VisibleRows + 1, 0));
}

void TQelWindow::SetTopRow(int row)
{
    if (!IsVisible()) return;  // a window not shown (0x0 sheets) does nothing
    TopRow = row;
    // The ring still holds the rows of the old position, so a jump has to draw the visible ones
    // again.
    Refresh();
}

void TQelWindow::SetCursorVisible(bool flag)
{
    CursorVisible = flag;
    // Hiding the cursor also ends the input, just as SetActive(true) shows it, so the window does
    // not take keys with an unseen cursor.
    if (!flag) Active = false;
    BlinkCounter = 0;
    RedrawItem(Cursor, true);
}

void TQelWindow::SetActive(bool flag)
{
    Active = flag;
    if (flag) CursorVisible = true;
    BlinkCounter = 0;
    RedrawItem(Cursor, true);
}

// ------------------------------------------------------------ life cycle

void TQelWindow::Close()
{
    // Comes before the pixels are freed, because it still redraws the cursor's cell.
    SetCursorVisible(false);
    OpenStep = 0;
    CloseStep = 0;
    ComposedSheet.FreePixels();
    SkinSheet.FreePixels();
    ContentsSheet.FreePixels();
    UnderlaySheet.FreePixels();
}

void TQelWindow::StartClosing()
{
    if (!IsVisible()) return;
    // The closing frames show the sheets as they are now, so they are brought up to date first and
    // the cursor is then taken away. Update counts on from step 1 and ends with Close.
    Refresh();
    SetCursorVisible(false);
    OpenStep = 0;
    CloseStep = 1;
}

void TQelWindow::Update()
{
    FrameCounter += 1;
    // One counter moves per call, and closing goes first. Both take seven calls from 1 to 8;
    // OpenStep then stays at 8, while CloseStep is reset below.
    if (CloseStep >= 1 && CloseStep <= 8) CloseStep += 1;
    else if (OpenStep >= 1 && OpenStep <= 7) OpenStep += 1;
    if (CloseStep == 8) {
        // OpenStep is above 0 when the window was set up again during its closing; it is kept
        // then.
        if (OpenStep == 0) Close();
        CloseStep = 0;
    }
    if (!IsOpen() || !CursorVisible) return;
    // While the list scrolls, no cursor keys are read, so a second scroll cannot start before the
    // first has ended.
    if (ScrollOffset == 0) {
        if (Active) {
            const int old = Cursor;
            MoveCursor();
            if (Cursor != old) {
                if (QelgSystem) QelgSystem->PlaySound(QelgSystem->GetCursorSound());
                // MoveCursor changes only the index. The old cell is wiped here, and the counter
                // set to 0 makes the next test draw the new one at once.
                RedrawItem(old, false);
                BlinkCounter = 0;
            }
        }
        // The cursor's look changes only every 10 counts, so the cell needs no redraw in between.
        if (BlinkCounter % 10 == 0) RedrawItem(Cursor, true);
        BlinkCounter += 1;
    } else {
        // Moves 4 pixels per call toward 0 without passing it: a row of 16 takes four calls, and
        // one of 15 goes 11, 7, 3, 0.
        ScrollOffset = ScrollOffset < 0 ? std::min(ScrollOffset + 4, 0) : std::max(ScrollOffset - 4, 0);
        if (ScrollOffset == 0) {
            // Draw composes the contents only while the offset is not 0, so the resting position
            // is composed here once. With the counter at 0, the next Update draws the cursor
            // again.
            ComposeContents();
            BlinkCounter = 0;
            RedrawItem(Cursor, false);
        }
    }
}

void TQelWindow::Draw()
{
    if (!IsVisible()) return;
    TNimbraBoard* board = NimbraDrawInstance ? NimbraDrawInstance->Board() : nullptr;
    if (!board) return;
    if (ScrollOffset != 0) ComposeContents();
    // f is the share of the height cut off at the top and again at the bottom, so the window opens
    // from its middle line. Opening step 1 cuts 0.5 and shows nothing, step 8 cuts 0. At step 4 a
    // height of 80 loses 22 on both sides and is drawn 36 high.
    double f;
    if (CloseStep == 8) f = 0.5;
    else if (CloseStep >= 1) f = CloseStep / 7.0 * 0.5;
    else if (OpenStep >= 1) f = (1.0 - (OpenStep - 1) / 7.0) * 0.5;
    else f = 0.5;
    const int d = static_cast<int>(std::trunc(Height * f));
    const TRect dest{X, Y + d, X + Width, Y + Height - d};
    if (dest.Height() > 0) {
        if (NoUnderlay == 0) board->StretchDrawSheet(dest, UnderlaySheet, UnderlaySheet.GetBoundsRect());
        board->StretchDrawSheet(dest, ComposedSheet, ComposedSheet.GetBoundsRect());
    }
    // The arrows show for 20 frames and hide for 20, and only on a side where more rows follow.
    if ((FrameCounter / 20) % 2 == 0) {
        if (TQelSystemGraphic* g = Graphic()) {
            if (TopRow > 0) g->DrawUpArrow(*board, X + Width / 2 - 8, Y);
            if ((TopRow + VisibleRows) * Columns < ItemCount) g->DrawDownArrow(*board, X + Width / 2 - 8, Y + Height - 8);
        }
    }
}

// ------------------------------------------------------------ gold window

void TQelGoldWindow::Refresh()
{
    TQelWindow::Refresh();
    if (!IsOpen()) return;
    const std::string currency = QelVocabulary ? QelVocabulary->Currency : std::string();
    // Everything is set from the right edge at 6 pixels per byte. In a window 88 wide with a
    // one-byte currency the amount starts at 38, its six characters end at 74, and the currency
    // starts there.
    const int n = static_cast<int>(currency.size());
    char amount[16];
    std::snprintf(amount, sizeof amount, "%6d", QelgPartyInfo ? QelgPartyInfo->Gold : 0);
    DrawText(Width - 6 * n - 44, 8, amount, 0, true);
    DrawText(Width - 6 * n - 8, 8, currency, 1, true);
}

void TQelGoldWindow::Update()
{
    const bool wasOpen = IsOpen();
    TQelWindow::Update();
    // Refresh writes the amount only into an open window, so it has to run again once that state
    // changes.
    if (IsOpen() != wasOpen) Refresh();
}

// ------------------------------------------------------------ help window

void TQelHelpWindow::SetText(const std::string& text)
{
    std::string shown = text;
    // Spaces become byte 1, the byte ExpandVariables also writes for \_ and for which the message
    // window moves its pen 3 pixels less.
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto b = static_cast<unsigned char>(shown[i]);
        if (platform::isCp932LeadByte(b)) ++i;  // skip the trail byte
        else if (b == 32) shown[i] = 1;
    }
    // The item and skill windows send their text on each Update; without this test the help window
    // would be redrawn every frame.
    if (shown == Text) return;
    Text = shown;
    Refresh();
}

void TQelHelpWindow::Refresh()
{
    TQelWindow::Refresh();
    DrawText(8, 8, Text, 0, true);
}

void TQelHelpWindow::Close()
{
    // Otherwise the same text sent after the next Setup would count as unchanged, and the window
    // would stay blank.
    Text.clear();
    TQelWindow::Close();
}

// ------------------------------------------------------------- item window

int TQelItemWindow::EntryCount() const
{
    // The same index serves two sources, the party's inventory or the battle items of the hero
    // Actor; the three getters here have to choose alike.
    if (FromInventory()) return QelgPartyInfo ? QelgPartyInfo->InventorySize() : 0;
    return QelgPlayer ? QelgPlayer->HeroById(Actor)->BattleItemCount() : 0;
}

int TQelItemWindow::ItemIdOf(int index) const
{
    if (FromInventory()) return QelgPartyInfo ? QelgPartyInfo->ItemIdAt(index) : 0;
    return QelgPlayer ? QelgPlayer->HeroById(Actor)->BattleItemId(index) : 0;
}

int TQelItemWindow::ItemCountOf(int index) const
{
    if (FromInventory()) return QelgPartyInfo ? QelgPartyInfo->ItemCountAt(index) : 0;
    return QelgPlayer ? QelgPlayer->HeroById(Actor)->BattleItemCount(index) : 0;
}

void TQelItemWindow::Setup(int actor)
{
    Actor = actor;
    Columns = 2;
    HelpWindow.Setup(0, 0, 320, 32, false);
    if (CurrentScene() == SceneMenu) {
        Setup(0, 32, 320, 208, false);
    } else {
        PlaceBattleList(*this);
    }
    ItemCount = EntryCount();
    // The count when the list was set up. DrawItem and SelectedItem go by it and ignore indices
    // from there on.
    ItemCountSnapshot = ItemCount;
    SetActive(true);
    Refresh();
    UpdateHelp();
}

void TQelItemWindow::DrawItem(int x, int y, int index)
{
    if (index >= ItemCountSnapshot) return;
    const int id = ItemIdOf(index);
    if (id <= 0 || !QelItem) return;
    const bool usable =
        FromInventory() ? QelgPartyInfo->CanUseItem(id) : QelgPlayer->HeroById(Actor)->CanUseItem(id);
    // Entries that can't be used now stay in the list but are written in colour 3.
    const int color = usable ? 0 : 3;
    DrawText(x, y, QelItem->ItemById(id)->Name, color, false);
    DrawText(x + 120, y, Printf(": %2d", ItemCountOf(index)), color, false);
}

void TQelItemWindow::Update()
{
    TQelWindow::Update();
    if (IsOpen()) UpdateHelp();
}

void TQelItemWindow::Draw()
{
    TQelWindow::Draw();
    HelpWindow.Draw();
}

void TQelItemWindow::Close()
{
    HelpWindow.Close();
    TQelWindow::Close();
}

int TQelItemWindow::SelectedItem() const
{
    return Cursor >= 0 && Cursor < ItemCountSnapshot ? ItemIdOf(Cursor) : 0;
}

void TQelItemWindow::UpdateHelp()
{
    // An id of 0 stands for no entry and gives an empty help text.
    const int id = Cursor < ItemCount ? SelectedItem() : 0;
    HelpWindow.SetText(id > 0 && QelItem ? QelItem->ItemById(id)->Description : std::string());
}

// ------------------------------------------------------------ skill window

int TQelSkillWindow::SkillAt(int index) const
{
    // An index counts within the filtered list when there is one, else within all the hero's
    // skills. Drawing, help and selection come through here, so they agree on what a row means.
    if (Filtered)
        return index >= 0 && index < static_cast<int>(FilteredSkills.size()) ? FilteredSkills[size_t(index)] : 0;
    return QelgPlayer ? QelgPlayer->HeroById(Actor)->SkillAt(index) : 0;
}

void TQelSkillWindow::DrawStatusLine()
{
    // Uses QelgPlayer without a test; Setup calls this only after it has found the hero.
    TQelgPlayerItem* hero = QelgPlayer->HeroById(Actor);
    const std::string none;
    const TQelVocabulary* words = QelVocabulary;
    StatusWindow.DrawText(8, 8, hero->GetName(), 0, true);
    StatusWindow.DrawText(88, 8, words ? words->LevelShort : none, 1, true);
    StatusWindow.DrawText(100, 8, Printf("%2d", hero->GetLevel()), 0, true);
    StatusWindow.DrawText(132, 8, hero->GetConditionName(), hero->GetConditionColor(), true);
    StatusWindow.DrawText(186, 8, words ? words->HpShort : none, 1, true);
    StatusWindow.DrawText(198, 8, Printf("%4d", hero->Hp), hero->HpTextColor(), true);
    StatusWindow.DrawText(222, 8, Printf("/%4d", hero->GetMaxHp()), 0, true);
    StatusWindow.DrawText(258, 8, words ? words->SpShort : none, 1, true);
    StatusWindow.DrawText(270, 8, Printf("%3d", hero->Sp), hero->SpTextColor(), true);
    StatusWindow.DrawText(288, 8, Printf("/%3d", hero->GetMaxSp()), 0, true);
}

void TQelSkillWindow::Setup(int actor, int battleCommandId)
{
    Actor = actor;
    // A window used again for another command must not keep the filter of the last one.
    FilteredSkills.clear();
    Filtered = false;
    Columns = 2;
    HelpWindow.Setup(0, 0, 320, 32, false);
    TQelgPlayerItem* hero = QelgPlayer ? QelgPlayer->HeroById(Actor) : nullptr;
    const bool small = SmallBattleLayout();
    if (QelBattle && QelBattle->BattleLayout == 0 && hero) {
        // Three digits, a slash and three digits are 7 characters, 42 of the window's 60 pixels.
        const std::string sp = Printf("%3d", hero->Sp) + Printf("/%3d", hero->GetMaxSp());
        if (small) {
            SpWindow.Setup(260, 154, 60, 20, false);
            SpWindow.DrawText(8, 2, sp, 0, true);
        } else {
            SpWindow.Setup(260, 136, 60, 32, false);
            SpWindow.DrawText(8, 8, sp, 0, true);
        }
    }
    if (CurrentScene() == SceneMenu) {
        StatusWindow.Setup(0, 32, 320, 32, false);
        if (hero) DrawStatusLine();
        Setup(0, 64, 320, 176, false);
        ItemCount = hero ? hero->SkillCount() : 0;
    } else {
        PlaceBattleList(*this);
        ItemCount = hero ? hero->SkillCount() : 0;
        const TQelBattleCMDItem* command = QelBattle ? QelBattle->BattleCommands.CommandById(battleCommandId) : nullptr;
        if (command && command->CommandKind == TQelBattleCMDItem::ckSkillSubset && hero) {
            Filtered = true;
            // The subset's place among the subset commands picks the skill type.
            int k = 0;
            // k counts the subset commands that come before this one. For the kinds attack,
            // subset, subset, the third command gets k = 1 and lists the skills whose SkillKind is
            // skSubset + 1.
            for (int i = 0; i < QelBattle->BattleCommands.Count(); ++i) {
                const TQelBattleCMDItem* c = QelBattle->BattleCommands.CommandAt(i);
                if (c == command) break;
                if (c && c->CommandKind == TQelBattleCMDItem::ckSkillSubset) ++k;
            }
            for (int i = 0; i < hero->SkillCount(); ++i) {
                const int id = hero->SkillAt(i);
                if (QelSkill && QelSkill->SkillById(id)->SkillKind == k + TQelSkillItem::skSubset)
                    FilteredSkills.push_back(id);
            }
            // The rows now number the filtered skills, which SkillAt maps back to ids.
            ItemCount = static_cast<int>(FilteredSkills.size());
        }
    }
    SetActive(true);
    Refresh();
    UpdateHelp();
}

void TQelSkillWindow::DrawItem(int x, int y, int index)
{
    const int id = SkillAt(index);
    if (id <= 0 || !QelSkill || !QelgPlayer) return;
    TQelgPlayerItem* hero = QelgPlayer->HeroById(Actor);
    // The cost is asked from the hero and not read from the skill, as it may differ between
    // heroes.
    const TQelSkillItem& skill = *QelSkill->SkillById(id);
    const int color = hero->CanUseSkill(id) ? 0 : 3;
    DrawText(x, y, skill.Name, color, false);
    DrawText(x + 120, y, Printf("-%3d", hero->SkillSpCost(skill)), color, false);
}

void TQelSkillWindow::Update()
{
    TQelWindow::Update();
    if (IsOpen()) UpdateHelp();
}

void TQelSkillWindow::Draw()
{
    TQelWindow::Draw();
    HelpWindow.Draw();
    StatusWindow.Draw();
    if (CurrentScene() == SceneBattle && QelBattle && QelBattle->BattleLayout == 0) SpWindow.Draw();
}

void TQelSkillWindow::Close()
{
    HelpWindow.Close();
    StatusWindow.Close();
    SpWindow.Close();
    TQelWindow::Close();
}

void TQelSkillWindow::UpdateHelp()
{
    const int id = Cursor < ItemCount ? SelectedSkill() : 0;
    HelpWindow.SetText(id > 0 && QelSkill ? QelSkill->SkillById(id)->Description : std::string());
}

void TQelSkillWindow::SelectSkill(int skillId)
{
    // Searches the rows as shown, so the filter is respected; an id that is not listed leaves the
    // cursor where it is.
    for (int i = 0; i < ItemCount; ++i)
        if (SkillAt(i) == skillId) {
            SetCursor(i);
            return;
        }
}

// ----------------------------------------------------------- message window

TQelMessageWindow* MessageWindowInstance = nullptr;
TQelMessagePool* MessagePoolInstance = nullptr;

TQelMessageWindow::TQelMessageWindow()
{
    Position = QelgSystem ? Clamp(QelgSystem->MessagePosition, 0, 2) : 0;
}

bool TQelMessageWindow::FaceShown() const { return QelgSystem && QelgSystem->IsFaceVisible(); }
bool TQelMessageWindow::FaceOnLeft() const { return FaceShown() && QelgSystem->FaceOnRight == 0; }

int32_t TQelMessageWindow::ReadBracketNumber(const std::string& text, size_t& pos)
{
    // Without a bracket nothing is consumed: pos stays and the result is -1, which is also the
    // answer for a bracket without a number.
    if (pos >= text.size() || text[pos] != '[') return -1;
    size_t end = text.find(']', pos + 1);
    // A bracket that is never closed reaches to the end of the text.
    const size_t stop = end == std::string::npos ? text.size() : end;
    // The longest prefix of the bracket's contents that reads as a number:
    // an optional sign and at least one digit.
    size_t i = pos + 1;
    bool negative = false;
    if (i < stop && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    bool digits = false;
    for (; i < stop && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        // Capped at each digit, so a long row of digits cannot overflow, while INT32_MAX + 1 still
        // lets -2147483648 come out right.
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT32_MAX) + 1);
    }
    // The whole bracket is passed over even when only part of it was read: "[12x]" gives 12 and
    // "[x]" gives -1, both ending after the ']'.
    pos = end == std::string::npos ? text.size() : end + 1;
    if (!digits) return -1;
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

std::string TQelMessageWindow::ExpandVariables(const std::string& text)
{
    std::string out;
    size_t p = 0;
    while (p < text.size()) {
        // Tested before the backslash, because the trail byte of a double-byte character can be
        // 0x5C and would look like the start of a code.
        if (IsLeadByte(text[p])) {
            out.append(text, p, 2);
            p += 2;
        } else if (text[p] == '\\' && p + 1 < text.size()) {
            const char code = static_cast<char>(std::toupper(static_cast<unsigned char>(text[p + 1])));
            if (code == 'V') {
                // ReadBracketNumber moves p past the bracket, so with 25 in variable 3 the text
                // \V[3] is replaced by 25 as a whole.
                p += 2;
                const int id = ReadBracketNumber(text, p);
                out += std::to_string(QelgSystem ? QelgSystem->GetVariable(id) : 0);
            } else if (code == '_') {
                out += '\x01';
                p += 2;
            } else {
                // \\ and the codes acted on while typing stay as they are.
                out.append(text, p, 2);
                // Both bytes are passed together, so the second backslash of a pair cannot start a
                // code of its own.
                p += 2;
            }
        } else {
            out += text[p++];
        }
    }
    return out;
}

std::string TQelMessageWindow::ExpandNames(const std::string& text)
{
    std::string out;
    size_t p = 0;
    while (p < text.size()) {
        if (IsLeadByte(text[p])) {
            out.append(text, p, 2);
            p += 2;
        } else if (text[p] == '\\' && p + 1 < text.size()) {
            if (std::toupper(static_cast<unsigned char>(text[p + 1])) == 'N') {
                p += 2;
                int id = ReadBracketNumber(text, p);
                // \N[0] names the first member of the party.
                if (id == 0) id = QelgPartyInfo && QelgPartyInfo->MemberCount() > 0 ? QelgPartyInfo->Members[0] : 0;
                if (!QelgPlayer) throw Exception("Event script referenced a hero that does not exist.");
                // A name is printed as it was typed: its backslashes are
                // doubled so that none of them starts a code.
                const std::string name = QelgPlayer->HeroById(id)->GetName();
                // Goes through the name pair by pair, so that a trail byte of 0x5C is not doubled.
                for (size_t i = 0; i < name.size(); ++i) {
                    if (IsLeadByte(name[i]) && i + 1 < name.size()) {
                        out.append(name, i, 2);
                        ++i;
                    } else {
                        if (name[i] == '\\') out += '\\';
                        out += name[i];
                    }
                }
            } else {
                out.append(text, p, 2);
                p += 2;
            }
        } else {
            out += text[p++];
        }
    }
    return out;
}

void TQelMessageWindow::Open()
{
    if (CurrentScene() != SceneField) {
        // Outside the field the window is always at the top and opens without animation.
        Position = 0;
        Setup(0, 0, 320, 80, false);
    } else {
        Position = QelgSystem ? Clamp(QelgSystem->MessagePosition, 0, 2) : 2;
        if (QelgSystem && QelgSystem->MessageAvoidHero && QelgParty) {
            // Keeps the window off the hero. From the middle it goes to the bottom when the hero
            // is in the upper half (y below 120), else to the top. From the top or bottom it moves
            // only when the hero is near an edge: up to 112 it goes to the bottom, from 152 on to
            // the top, and in between the setting stands.
            const int y = QelgParty->ScreenY();
            if (Position == 1) Position = y < 120 ? 2 : 0;
            else if (y <= 112) Position = 2;
            else if (y >= 152) Position = 0;
        }
        // The three positions are 0, 80 and 160. Only the first page animates; AlreadyOpen stays
        // set from page to page until Close.
        Setup(0, 80 * Position, 320, 80, !AlreadyOpen);
        AlreadyOpen = true;
        if (QelgSystem && QelgSystem->MessageTransparent == 1) {
            // No skin at all: the text alone shows.
            ComposedSheet.FillRect(ComposedSheet.GetBoundsRect(), 0);
            // The skin has to be emptied too, since each redraw of a cell copies from it.
            SkinSheet.FillRect(SkinSheet.GetBoundsRect(), 0);
        }
    }
    StartPage(1);
}

void TQelMessageWindow::StartPage(int speed)
{
    Lines.clear();
    Columns = 1;
    // Setup left the number of visible rows here. It must be 0, because TypeLines takes a count
    // above 0 for choices.
    ItemCount = 0;
    // With this origin and width the cursor bar leaves 10 pixels on both sides: it runs from 14 -
    // 4 = 10 to 310 in a window 320 wide.
    OriginX = 14;
    ItemWidth = Width - 28;
    CurrentLine = LinePos = PenX = 0;
    TextColor = 0;
    Speed = speed;
    Wait = 0;
    KeyWait = AutoClose = false;
    CancelChoice = 0;
    ChoiceResult.Clear();
    NumberValue = NumberDigits = NumberVariable = 0;
    InnMode = false;
}

void TQelMessageWindow::OpenForBattle()
{
    Position = 0;
    Setup(0, 0, 320, 32, false);
    StartPage(0);  // speed 0 types like speed 1
}

void TQelMessageWindow::AddLine(const std::string& text)
{
    if (LineCount() >= MaxLines) return;
    // Opens the gold window as soon as the line is added, before the typing reaches the code.
    if (Lines.empty() && text.size() >= 2 && text[0] == '\\' && text[1] == '$') ShowGoldWindow();
    // Variables are replaced first, so \N[\V[1]] can take the hero's number from a variable. Names
    // come second, so that codes for variables within a name are not expanded.
    Lines.push_back(ExpandNames(ExpandVariables(text)));
}

void TQelMessageWindow::AddChoice(const std::string& text)
{
    // A choice that finds no line left would be a cursor row outside the window.
    if (LineCount() >= MaxLines) return;
    // The first choice puts row 0 of the cursor on its own line: after one line of text OriginY is
    // 16 + 8 = 24. AddLine raises the line count, so this has to come before it.
    if (ItemCount == 0) OriginY = LineCount() * 16 + 8;
    // The two spaces indent a choice by 12 pixels.
    AddLine("  " + text);
    ItemCount += 1;
}

void TQelMessageWindow::ShowGoldWindow()
{
    if (CurrentScene() != SceneField) return;
    if (GoldWindow.IsVisible() && GoldWindow.CloseStep == 0) return;
    // Opposite the message: at the bottom (208 + 32 = 240) when the message is at the top, else at
    // the top.
    const int y = Position == 0 ? 208 : 0;
    // The closing has only just been started and no step of it was counted yet, so the window is
    // put back fully open without a new animation.
    if (GoldWindow.CloseStep == 1) {
        GoldWindow.Close();
        GoldWindow.SetupAndRefresh(232, y, 88, 32, false);
    } else {
        GoldWindow.SetupAndRefresh(232, y, 88, 32, true);
    }
}

void TQelMessageWindow::Close()
{
    Lines.clear();
    GoldWindow.Close();
    // Lets the next Open play the opening animation again.
    AlreadyOpen = false;
    TQelWindow::Close();
}

void TQelMessageWindow::StartClosing()
{
    GoldWindow.StartClosing();
    TQelWindow::StartClosing();
    // In battle the closing animation is left out.
    if (CurrentScene() == SceneBattle) Close();
}

// Types the next piece: it acts on the codes in front of a character, prints it and sets Wait,
// which Update counts down before it calls again. In instant mode it goes on through the remaining
// lines in one call. LinePos, CurrentLine and PenX keep the place between calls.
void TQelMessageWindow::TypeLines()
{
    const bool shiftTyping = TestPlayMode && (HeldButtons() & IB_SHIFT);
    bool instant = shiftTyping;
    while (CurrentLine < LineCount()) {
        const std::string& line = Lines[size_t(CurrentLine)];
        const size_t length = line.size();
        // Instant mode begun by \> ends with its line at the latest; the next line starts over
        // from the Shift state.
        if (LinePos == 0) instant = shiftTyping;

        // Codes before the next character.
        size_t pos = size_t(LinePos);
        bool print = true;
        // A backslash that is the very last byte of a line starts no code and is printed.
        while (pos + 1 < length && line[pos] == '\\') {
            const char code = static_cast<char>(std::toupper(static_cast<unsigned char>(line[pos + 1])));
            if (code == 'C' || code == 'S') {
                pos += 2;
                const int32_t n = ReadBracketNumber(line, pos);
                if (code == 'C') {
                    // A number outside 0 to 19, such as the -1 for a missing one, leaves the
                    // colour as it was.
                    if (n >= 0 && n <= 19) TextColor = n;
                } else {
                    // Held within 1 to 20, so a missing number gives 1.
                    Speed = std::max(1, std::min(20, n));
                }
                // \C and \S take no time: the code or character after them is handled in the same
                // call.
                continue;
            }
            if (code == '\\') {
                pos += 1;  // the second backslash prints
                break;
            }
            switch (code) {
            case '!': KeyWait = true; break;
            case '$': ShowGoldWindow(); break;
            // Counted in calls of Update: 15 for \. and 60 for \|, both left out in instant mode.
            case '.': if (!instant) Wait = 15; break;
            case '|': if (!instant) Wait = 60; break;
            case '>': instant = true; break;
            case '<': instant = false; break;
            case '^': AutoClose = true; break;
            default: break;  // any other pair is swallowed
            }
            // Starts the blinking afresh, so the waiting arrow begins with its visible half.
            if (KeyWait) FrameCounter = 0;
            pos += 2;
            if (!instant) {
                // Outside instant mode one of these codes ends the call, and LinePos makes the
                // next call go on behind it.
                LinePos = int32_t(pos);
                Wait = std::max(Wait, Speed - 1);
                return;
            }
        }
        LinePos = int32_t(pos);

        // The next piece: a double-byte character, or one or two single bytes.
        size_t n = 0;
        if (pos < length) {
            const char first = line[pos];
            if (IsLeadByte(first)) {
                n = std::min<size_t>(2, length - pos);
            } else if (pos + 1 >= length) {
                n = 1;
            } else {
                const char second = line[pos + 1];
                n = 2;
                // Two single bytes go together at speed 1 only, and not when the second starts a
                // double-byte character, a code or a '$' pair. A '$' keeps its next byte at any
                // speed.
                if (IsLeadByte(second) || second == '\\' || (second == '$' && first != '$')) n = 1;
                else if (Speed > 1 && first != '$') n = 1;
            }
        } else {
            print = false;  // the line ends in a code or is empty
        }
        if (print) {
            const std::string piece = line.substr(pos, n);
            // The last pen place that still prints. A piece is at most 12 wide, so it ends at 8 +
            // 298 + 12 = 318, or with a face on the left at 80 + 226 + 12 = 318. Text beyond is
            // skipped, though the pen moves on.
            const int limit = FaceShown() ? 226 : 298;
            if (PenX <= limit) DrawText(PenX + (FaceOnLeft() ? 80 : 8), CurrentLine * 16 + 8, piece, TextColor, true);
            LinePos += int32_t(n);
            PenX += 6 * int(n);
            // "$$" takes 6 pixels and not 12, and byte 1 takes 3 and not 6, so the advance is
            // corrected here.
            if (piece == "$$") PenX -= 6;
            for (char c : piece)
                if (c == '\x01') PenX -= 3;
        }
        if (size_t(LinePos) >= length) {
            LinePos = 0;
            PenX = 0;
            CurrentLine += 1;
        }
        if (CurrentLine < LineCount()) {
            if (instant) continue;
            // The wait grows with the bytes printed: at speed 4 a single byte waits 2 updates and
            // a double-byte character 4.
            if (Speed >= 2) Wait = std::max(Wait, int32_t(n) * Speed / 2);
            return;
        }
        // The page is shown.
        FrameCounter = 0;
        if (ItemCount > 0) {
            if (FaceShown()) {
                // The cursor bar is made narrower, 220 in a window 320 wide, and starts right of
                // the face when that is on the left.
                ItemWidth = Width - 100;
                OriginX = QelgSystem->FaceOnRight != 0 ? 14 : 86;
            }
            SetActive(true);
        }
        // Update spends one call on this before TakeAnswer reads the buttons.
        Wait = 1;
        return;
    }
}

int TQelMessageWindow::Digit(int index) const
{
    int value = NumberValue;
    // Index 0 is the leftmost digit: for 1234 with 4 digits, index 1 divides twice, giving 12 and
    // so the digit 2.
    for (int i = index + 1; i < NumberDigits; ++i) value /= 10;
    return value % 10;
}

void TQelMessageWindow::SetDigit(int index, int digit)
{
    int weight = 1;
    for (int i = index + 1; i < NumberDigits; ++i) weight *= 10;
    // Adds the difference times the digit's weight, which leaves the other digits alone: setting
    // index 1 of 1234 to 5 adds (5 - 2) * 100 and gives 1534.
    NumberValue += (digit - Digit(index)) * weight;
}

void TQelMessageWindow::TakeAnswer()
{
    const uint32_t pressed = PressedButtons();
    if (!Active && NumberDigits > 0) {
        NumberDigits = std::min(NumberDigits, MaxNumberDigits);
        // The first call after typing turns the window into a single row with one cell per digit,
        // so the base window's left and right keys pick the digit. Cells are 12 apart, as in Draw.
        Columns = ItemCount = NumberDigits;
        OriginX = FaceOnLeft() ? 92 : 20;
        OriginY = LineCount() * 16 + 8;
        ItemWidth = 6;
        ColumnWidth = 12;
        SetActive(true);
    } else if (Active && NumberDigits > 0) {
        const uint32_t repeated = RepeatedButtons();
        if (Cursor >= 0 && Cursor < NumberDigits) {
            if (repeated & IB_DOWN) {
                // Adding 9 is one step down that wraps from 0 to 9 without a negative remainder.
                // Nothing is carried to the next digit.
                SetDigit(Cursor, (Digit(Cursor) + 9) % 10);
                PlaySystemSound(&TQelgSystem::GetCursorSound);
            }
            if (repeated & IB_UP) {
                SetDigit(Cursor, (Digit(Cursor) + 1) % 10);
                PlaySystemSound(&TQelgSystem::GetCursorSound);
            }
        }
        if (pressed & IB_DECISION) {
            PlaySystemSound(&TQelgSystem::GetDecisionSound);
            if (QelgSystem) QelgSystem->SetVariable(NumberVariable, NumberValue);
            StartClosing();
        }
    } else if (Active) {
        if (pressed & IB_DECISION) {
            const int gold = QelgPartyInfo ? QelgPartyInfo->Gold : 0;
            // The first choice of an inn needs enough gold; otherwise the buzzer sounds and the
            // window stays open for another choice.
            if (InnMode && Cursor == 0 && gold < InnPrice) {
                PlaySystemSound(&TQelgSystem::GetBuzzerSound);
            } else {
                PlaySystemSound(&TQelgSystem::GetDecisionSound);
                ChoiceResult.Write(uint8_t(Cursor));
                StartClosing();
            }
        }
        // CancelChoice counts from 1, and 0 means that cancelling is not allowed: a value of 2
        // answers with choice 1, the second row.
        if ((pressed & IB_CANCEL) && CancelChoice != 0) {
            PlaySystemSound(&TQelgSystem::GetCancelSound);
            ChoiceResult.Write(uint8_t(CancelChoice - 1));
            StartClosing();
        }
    } else if (AutoClose || (pressed & (IB_DECISION | IB_CANCEL))) {
        // A page without choices or number ends here, by a button or by itself after \^.
        StartClosing();
    }
}

void TQelMessageWindow::Update()
{
    if (!IsVisible()) return;
    TQelWindow::Update();
    GoldWindow.Update();
    // The base Update may have ended the closing, and typing waits until the window is fully open.
    if (!IsVisible() || OpenStep != 8) return;
    // One thing happens per call, in this order: a running wait, a wait for a key, typing, and the
    // answer once all lines are shown.
    if (Wait > 0) {
        Wait -= 1;
        return;
    }
    if (KeyWait) {
        if (!(PressedButtons() & (IB_DECISION | IB_CANCEL))) return;
        KeyWait = false;
    }
    if (!AllLinesShown()) {
        TypeLines();
        return;
    }
    TakeAnswer();
}

void TQelMessageWindow::Draw()
{
    if (!IsVisible()) return;
    if (Active && NumberDigits > 0) {
        RedrawItem(Cursor, true);
        // Only the digit under the cursor can have changed, so only its cell is wiped before the
        // digits are written again.
        ContentsSheet.FillRect(GetContentsRect(Cursor), 0);
        char digits[16];
        // The precision pads with zeros to the full count: 42 with 4 digits gives 0042.
        std::snprintf(digits, sizeof digits, "%.*d", NumberDigits, NumberValue);
        for (int i = 0; i < NumberDigits && digits[i] != 0; ++i)
            DrawText(12 * i + OriginX, LineCount() * 16 + 8, std::string(1, digits[i]), 0, true);
    }
    TQelWindow::Draw();
    TNimbraBoard* board = NimbraDrawInstance ? NimbraDrawInstance->Board() : nullptr;
    if (board && OpenStep == 8) {
        if (FaceShown()) {
            TNimbraSheet& face = QelgSystem->FaceSheet;
            board->DrawSheet(X + (QelgSystem->FaceOnRight != 0 ? 256 : 16), Y + 16, face, face.GetBoundsRect());
        }
        // The arrow blinks only while a button is awaited, not beside a choice or number and not
        // on a page that closes by itself.
        if (!Active && NumberDigits == 0 && (FrameCounter / 20) % 2 == 0 && !AutoClose && (KeyWait || AllLinesShown()))
            if (TQelSystemGraphic* g = Graphic()) g->DrawDownArrow(*board, X + Width / 2 - 8, Y + Height - 8);
    }
    GoldWindow.Draw();
}

// ------------------------------------------------------------ message pool

std::string TQelMessagePool::TakeFirst()
{
    // An empty pool and a stored empty line both give "", so a caller who needs to tell them apart
    // has to look at Lines first.
    if (Lines.empty()) return "";
    // Moved out before pop_front, which destroys the stored string.
    std::string line = std::move(Lines.front());
    Lines.pop_front();
    return line;
}
