#include "scenes/GameWindows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "media/MultiInput.h"
#include "media/NimbraDraw.h"
#include "database/QD_BattleSet.h"
#include "database/QD_Database.h"
#include "database/QD_System.h"
#include "media/MultiInput.h"
#include "platform/IntMath.h"
#include "platform/Text.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_System.h"

namespace {

constexpr int SceneField = 0;
constexpr int SceneBattle = 2;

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
    if (target.Width == source.Width && target.Height == source.Height) target.Pixels = source.Pixels;
}

}  // namespace

TQelWindow::TQelWindow() = default;
TQelWindow::~TQelWindow() = default;

// -------------------------------------------------------------- geometry

TRect TQelWindow::GetItemRect(int index)
{
    const int left = (index % Columns) * ColumnWidth + OriginX - 4;
    const int top = (index / Columns - TopRow) * RowHeight + OriginY;
    return TRect{left, top, left + ItemWidth + 8, top + ItemHeight};
}

TRect TQelWindow::GetContentsRect(int index)
{
    const int left = (index % Columns) * ColumnWidth + OriginX - 4;
    const int top = ((index / Columns) % (VisibleRows + 1)) * RowHeight + OriginY;
    return TRect{left, top, left + ItemWidth + 8, top + ItemHeight};
}

void TQelWindow::DrawItem(int, int, int) {}

void TQelWindow::CustomMoveCursor() {}

// ---------------------------------------------------------------- set-up

void TQelWindow::Setup(int x, int y, int width, int height, bool animate)
{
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
    Columns = std::max(Columns, 1);
    ColumnWidth = Width / Columns;
    VisibleRows = std::max((Height - 16) / RowHeight, 0);
    OriginX = 8;
    ItemWidth = ColumnWidth - 16;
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
    ContentsSheet.SetSize(Width, Height + RowHeight);
    ComposedSheet.Transparent = true;

    const bool translucent = TranslucentMode();
    TakeSystemPalette(ComposedSheet);
    ComposedSheet.FillRect(ComposedSheet.GetBoundsRect(), 0);
    if (TQelSystemGraphic* g = Graphic()) {
        if (translucent) g->DrawWindowFrame(ComposedSheet, 0, 0, Width, Height);
        else g->DrawWindowSkin(ComposedSheet, 0, 0, Width, Height);
    }

    SkinSheet.Pixels = ComposedSheet.Pixels;
    SkinSheet.Palette = ComposedSheet.Palette;
    SkinSheet.ColorTable = ComposedSheet.ColorTable;
    SkinSheet.Transparent = false;
    ContentsSheet.Clear();
    ContentsSheet.Transparent = true;

    UnderlaySheet.Clear();
    if (translucent) {
        TakeSystemPalette(UnderlaySheet);
        UnderlaySheet.Opacity = 160;
        if (TQelSystemGraphic* g = Graphic()) g->DrawWindowBackground(UnderlaySheet, 0, 0, Width, Height);
    } else {
        // Zeroed pixels and colour table: an opaque black rectangle.
        UnderlaySheet.Opacity = 255;
    }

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
    CopyPixels(ComposedSheet, SkinSheet);
    ContentsSheet.Clear();
    ContentsSheet.Transparent = true;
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
    ComposedSheet.Draw(r.Left, r.Top, SkinSheet, r);
    if (CursorVisible && withCursor)
        if (TQelSystemGraphic* g = Graphic()) g->DrawCursor(ComposedSheet, r, Active ? (BlinkCounter / 10) % 2 : 1);
    ComposedSheet.Draw(r.Left, r.Top, ContentsSheet, GetContentsRect(index));
}

void TQelWindow::DrawText(int x, int y, const std::string& text, int color, bool copyNow)
{
    TQelSystemGraphic* g = Graphic();
    if (!g) return;
    g->DrawText(ContentsSheet, x, y, text, color);
    if (copyNow && TopRow == 0)
        ComposedSheet.Draw(x, y + 2, ContentsSheet, Bounds(x, y + 2, 6 * int(text.size()) + 1, 13));
}

void TQelWindow::ScrollDown()
{
    for (int k = 0; k < Columns; ++k) {
        const int a = (TopRow + VisibleRows) * Columns + k;
        const TRect r = GetContentsRect(a);
        ContentsSheet.FillRect(r, 0);
        if (a < ItemCount) DrawItem(r.Left + 4, r.Top, a);
    }
    TopRow += 1;
    ScrollOffset = -RowHeight;
}

void TQelWindow::ScrollUp()
{
    for (int k = 0; k < Columns; ++k) {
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
    int s = ((TopRow % (v + 1)) * h + ScrollOffset) % ring;
    if (s < 0) s += ring;
    const int e = std::min(ring - s, v * h);
    ComposedSheet.Draw(0, OriginY, ContentsSheet, Bounds(0, OriginY + s, Width, e));
    ComposedSheet.Draw(0, OriginY + e, ContentsSheet, Bounds(0, OriginY, Width, v * h - e));
}

// ---------------------------------------------------------------- cursor

void TQelWindow::MoveCursor()
{
    const uint32_t keys = MultiInputInstance ? MultiInputInstance->Repeated : 0;
    const bool down = keys & IB_DOWN, up = keys & IB_UP, right = keys & IB_RIGHT, left = keys & IB_LEFT;
    if (Columns == 1) {
        if (CustomCursorMovement) {
            CustomMoveCursor();
        } else if (ItemCount > VisibleRows) {
            if (down) Cursor = std::min(ItemCount - 1, Cursor + 1);
            if (up) Cursor = std::max(0, Cursor - 1);
        } else if (ItemCount > 0) {
            if (down) Cursor = (Cursor + 1) % ItemCount;
            if (up) Cursor = (Cursor + ItemCount - 1) % ItemCount;
        }
    } else {
        if (down && (Cursor < ItemCount - Columns || ItemCount > (TopRow + VisibleRows) * Columns))
            Cursor = std::min(ItemCount - 1, Cursor + Columns);
        if (up && Cursor >= Columns) Cursor = std::max(0, Cursor - Columns);
        if (right) Cursor = std::min(ItemCount - 1, Cursor + 1);
        if (left) Cursor = std::max(0, Cursor - 1);
    }
    if (Cursor < 0) Cursor = 0;
    if (Cursor < TopRow * Columns) ScrollUp();
    else if (Cursor >= (TopRow + VisibleRows) * Columns) ScrollDown();
}

void TQelWindow::SetCursor(int index)
{
    RedrawItem(Cursor, false);
    Cursor = index >= ItemCount ? ItemCount - 1 : index;
    // An empty list or a negative index leaves the cursor on the first cell.
    if (Cursor < 0) Cursor = 0;
    if (Cursor < TopRow * Columns) SetTopRow(Cursor / Columns);
    else if (Cursor >= (TopRow + VisibleRows) * Columns) SetTopRow(std::max(Cursor / Columns - VisibleRows + 1, 0));
}

void TQelWindow::SetTopRow(int row)
{
    TopRow = row;
    Refresh();
}

void TQelWindow::SetCursorVisible(bool flag)
{
    CursorVisible = flag;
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
    Refresh();
    SetCursorVisible(false);
    OpenStep = 0;
    CloseStep = 1;
}

void TQelWindow::Update()
{
    FrameCounter += 1;
    if (CloseStep >= 1 && CloseStep <= 8) CloseStep += 1;
    else if (OpenStep >= 1 && OpenStep <= 7) OpenStep += 1;
    if (CloseStep == 8) {
        if (OpenStep == 0) Close();
        CloseStep = 0;
    }
    if (!IsOpen() || !CursorVisible) return;
    if (ScrollOffset == 0) {
        if (Active) {
            const int old = Cursor;
            MoveCursor();
            if (Cursor != old) {
                if (QelgSystem) QelgSystem->PlaySound(QelgSystem->GetCursorSound());
                RedrawItem(old, false);
                BlinkCounter = 0;
            }
        }
        if (BlinkCounter % 10 == 0) RedrawItem(Cursor, true);
        BlinkCounter += 1;
    } else {
        ScrollOffset = ScrollOffset < 0 ? std::min(ScrollOffset + 4, 0) : std::max(ScrollOffset - 4, 0);
        if (ScrollOffset == 0) {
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
    if (IsOpen() != wasOpen) Refresh();
}

// ------------------------------------------------------------ help window

void TQelHelpWindow::SetText(const std::string& text)
{
    std::string shown = text;
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto b = static_cast<unsigned char>(shown[i]);
        if (platform::isCp932LeadByte(b)) ++i;  // skip the trail byte
        else if (b == 32) shown[i] = 1;
    }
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
    Text.clear();
    TQelWindow::Close();
}

// ------------------------------------------------------------ message pool

// ----------------------------------------------------------- message window
// Stand-ins for the interpreter, to be completed by the message window:
// placing, lines and choices as the window keeps them, closing.

void TQelMessageWindow::Open()
{
    const bool field = CurrentScene() == SceneField;
    if (!field) {
        Position = 0;
        Setup(0, 0, 320, 80, false);
    } else {
        Position = QelgSystem ? Clamp(QelgSystem->MessagePosition, 0, 2) : 2;
        Setup(0, 80 * Position, 320, 80, !AlreadyOpen);
        AlreadyOpen = true;
    }
    Lines.clear();
    Columns = 1;
    ItemCount = 0;
    OriginX = 14;
    ItemWidth = Width - 28;
    CurrentLine = LinePos = PenX = 0;
    TextColor = 0;
    Speed = 1;
    Wait = 0;
    KeyWait = AutoClose = false;
    CancelChoice = 0;
    ChoiceResult.Clear();
    NumberValue = NumberDigits = NumberVariable = 0;
    InnMode = false;
}

void TQelMessageWindow::AddLine(const std::string& text)
{
    if (Lines.size() >= 4) return;
    Lines.push_back(text);
}

void TQelMessageWindow::AddChoice(const std::string& text)
{
    if (ItemCount == 0) OriginY = LineCount() * 16 + 8;
    AddLine("  " + text);
    ItemCount += 1;
}

void TQelMessageWindow::Close()
{
    Lines.clear();
    GoldWindow.Close();
    AlreadyOpen = false;
    TQelWindow::Close();
}

void TQelMessageWindow::StartClosing()
{
    GoldWindow.StartClosing();
    TQelWindow::StartClosing();
    if (CurrentScene() == SceneBattle) Close();
}

TQelMessageWindow* MessageWindowInstance = nullptr;
TQelMessagePool* MessagePoolInstance = nullptr;

std::string TQelMessagePool::TakeFirst()
{
    if (Lines.empty()) return "";
    std::string line = std::move(Lines.front());
    Lines.pop_front();
    return line;
}
