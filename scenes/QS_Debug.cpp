/*
 * Lets the player browse and change switches and variables through three windows that hand control
 * on: ranges, entries, value. The scene's Update steps all three, then lets the first active one
 * in that order act on the buttons. One number, the page, ties the first two together: the range
 * cursor is its last digit and the entry rows derive their ids from it, so a page change must be
 * followed by a refresh of the entry window. Confirmed edits go straight to QelgSystem, and Leave
 * refreshes the map's event pages once at the end.
 */
#include "scenes/QS_Debug.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "database/QD_Database.h"
#include "database/QD_System.h"
#include "media/MultiInput.h"
#include "media/NimbraDraw.h"
#include "state/QGD_Event.h"
#include "state/QGD_Map.h"
#include "state/QGD_Monster.h"
#include "state/QGD_System.h"

TQelDebugScene* DebugScene = nullptr;

uint8_t DebugMode = 0;
int32_t DebugSwitchPage = 0;
int32_t DebugVariablePage = 0;
int32_t DebugRightCursor = 0;

namespace {

constexpr int kSceneField = 0;
constexpr int kSceneBattle = 2;
constexpr int kRows = 10;
constexpr int kColorNormal = 0;
constexpr int kValueCells = 8;


// Edits are computed in 64 bits and cut back here: negating INT32_MIN gives 2147483648, one more
// than an int32_t holds, and becomes 2147483647.
int32_t ClampToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The last block of 100 ids of a table of n.
int LastBlock(int n) { return (n - 1) / 100; }

// The id of a row of the right window in the current mode.
int RowId(int row) { return 10 * DebugPage() + row + 1; }

// The highest id that exists in the current mode; 0 without a table, so every row then counts as
// absent.
int CountOfMode() { return DebugMode == 0 ? DebugSwitchCount() : DebugVariableCount(); }

}  // namespace

// Assigning to the result moves the page of the current mode. A reference taken before NextBlock
// or PreviousBlock may belong to the other mode afterwards, since both can switch DebugMode.
int32_t& DebugPage() { return DebugMode == 0 ? DebugSwitchPage : DebugVariablePage; }

int DebugSwitchCount() { return QelSwitch ? QelSwitch->Count() : 0; }

int DebugVariableCount() { return QelVariable ? QelVariable->Count() : 0; }

// ---------------------------------------------------------- range window

void TQelDebugLeftWindow::Setup()
{
    TQelWindow::Setup(0, 32, 96, 176, false);
    SetActive(true);
    // The row comes back from the page: page 37 selects row 7 of block 3, which reads 371 to 380.
    Cursor = DebugPage() % 10;
    Refresh();
}

void TQelDebugLeftWindow::Refresh()
{
    TQelWindow::Refresh();
    const int block = DebugPage() / 10;
    const char* format = DebugMode == 0 ? "S\001[\001%.4d-%.4d\001]" : "V\001[\001%.4d-%.4d\001]";
    for (int i = 0; i < kRows; ++i) {
        const int a = 100 * block + 10 * i;
        char text[64];
        std::snprintf(text, sizeof text, format, a + 1, a + 10);
        DrawText(8, 16 * i + 8, text, kColorNormal, true);
    }
}

// ---------------------------------------------------------- entry window

void TQelDebugRightWindow::Setup()
{
    TQelWindow::Setup(96, 32, 224, 176, false);
    Cursor = std::clamp(DebugRightCursor, 0, kRows - 1);
    Refresh();
}

void TQelDebugRightWindow::Refresh()
{
    TQelWindow::Refresh();
    for (int i = 0; i < kRows; ++i) {
        const int id = RowId(i);
        // The last page may run past the table: with 245 switches, page 24 lists 241 to 245 and
        // leaves five rows blank.
        if (id > CountOfMode()) continue;
        const int y = 16 * i + 8;
        std::string name;
        if (DebugMode == 0) {
            if (TQelSwitchItem* s = QelSwitch->SwitchById(id)) name = s->Name;
        } else {
            if (TQelVariableItem* v = QelVariable->VariableById(id)) name = v->Name;
        }
        char text[512];
        std::snprintf(text, sizeof text, "%.4d:%s", id, name.c_str());
        DrawText(8, y, text, kColorNormal, true);
        if (DebugMode == 0) {
            const bool on = QelgSystem && QelgSystem->GetSwitch(id);
            DrawText(180, y, on ? "[ ON ]" : "[\001OFF\001]", kColorNormal, true);
        } else {
            std::snprintf(text, sizeof text, "%8d", QelgSystem ? QelgSystem->GetVariable(id) : 0);
            DrawText(168, y, text, kColorNormal, true);
        }
    }
}

// ---------------------------------------------------------- value window

void TQelDebugValueWindow::Open()
{
    Columns = kValueCells;
    TQelWindow::Setup(120, 104, 110, 32, false);
    ColumnWidth = 12;
    ItemWidth = 6;
    ItemCount = kValueCells;
    // Editing starts at the ones digit; cell 0 is the sign.
    Cursor = kValueCells - 1;
    SetActive(true);
    Refresh();
}

std::string TQelDebugValueWindow::Text() const
{
    char text[32];
    // Widened before the absolute value is taken, as INT32_MIN has no positive counterpart in 32
    // bits. -42 gives "-0000042".
    std::snprintf(text, sizeof text, "%c%.7lld", Value < 0 ? '-' : '+', std::llabs(static_cast<long long>(Value)));
    return text;
}

void TQelDebugValueWindow::Update()
{
    TQelWindow::Update();
    if (!IsVisible()) return;
    const uint32_t keys = RepeatedButtons();
    const bool up = keys & IB_UP, down = keys & IB_DOWN;
    if (!up && !down) return;
    if (Cursor == 0) {
        PlaySystemSound(&TQelgSystem::GetCursorSound);
        // On the sign cell, up and down both negate. Zero stays "+0000000", since an integer has
        // no negative zero.
        Value = ClampToInt32(-static_cast<int64_t>(Value));
        return;
    }
    // A digit is changed in the text and parsed back, so it turns without a carry: up on the last
    // cell of +0000129 gives +0000120. The sign is parsed along with the digits, but -0000001
    // turned down to zero comes back with a plus.
    std::string text = Text();
    if (Cursor < 1 || size_t(Cursor) >= text.size()) return;
    int digit = text[size_t(Cursor)] - '0';
    if (down) {
        // Adding 9 steps down by one without a negative remainder: 0 becomes 9.
        digit = (digit + 9) % 10;
        PlaySystemSound(&TQelgSystem::GetCursorSound);
    }
    if (up) {
        digit = (digit + 1) % 10;
        PlaySystemSound(&TQelgSystem::GetCursorSound);
    }
    text[size_t(Cursor)] = char('0' + digit);
    Value = ClampToInt32(std::strtoll(text.c_str(), nullptr, 10));
}

void TQelDebugValueWindow::Draw()
{
    if (IsVisible()) {
        // The edited cell's contents are cleared before the characters are
        // written again, then the cell is drawn with its cursor.
        ContentsSheet.FillRect(GetContentsRect(Cursor), 0);
        const std::string text = Text();
        // The step of 12 pixels has to match ColumnWidth from Open, or the characters drift away
        // from the cells the cursor marks.
        for (int k = 0; k < kValueCells && size_t(k) < text.size(); ++k)
            DrawText(OriginX + 12 * k, 8, text.substr(size_t(k), 1), kColorNormal, true);
        RedrawItem(Cursor, true);
    }
    TQelWindow::Draw();
}

// ----------------------------------------------------------------- scene

TQelDebugScene::TQelDebugScene() { Reset(); }

TQelDebugScene::~TQelDebugScene() = default;

void TQelDebugScene::Reset()
{
    TQelScene::Reset();
    // With Opened cleared, the next Update sets the windows up again from the stored mode and
    // page.
    Opened = false;
    RangeWindow.Close();
    EntryWindow.Close();
    ValueWindow.Close();
}

void TQelDebugScene::Open()
{
    Opened = true;
    RangeWindow.Setup();
    EntryWindow.Setup();
}

void TQelDebugScene::Leave()
{
    // Saved before Reset closes the windows; the entry window's Setup reads it back.
    DebugRightCursor = EntryWindow.Cursor;
    Reset();
    const bool inBattle = QelgMonster && QelgMonster->Count() > 0;
    if (QelgSystem) QelgSystem->SceneId = inBattle ? kSceneBattle : kSceneField;
    // Switches and variables may have changed.
    if (QelgMap) QelgMap->Events.RefreshPages();
}

void TQelDebugScene::NextBlock()
{
    if (DebugMode == 0) {
        // Steps of 10 change the block and keep the selected row. With 250 switches the last block
        // is 249 / 100 = 2, so page 13 goes to 23, and 23 goes on to variable page 3.
        if (DebugSwitchPage / 10 < LastBlock(DebugSwitchCount())) {
            DebugSwitchPage += 10;
        } else {
            DebugMode = 1;
            DebugVariablePage = RangeWindow.Cursor;
        }
    } else {
        if (DebugVariablePage / 10 < LastBlock(DebugVariableCount())) {
            DebugVariablePage += 10;
        } else {
            DebugMode = 0;
            DebugSwitchPage = RangeWindow.Cursor;
        }
    }
}

void TQelDebugScene::PreviousBlock()
{
    if (DebugMode == 0) {
        if (DebugSwitchPage / 10 <= 0) {
            DebugMode = 1;
            // Wrapping backwards lands on the same row of the other mode's last block: 250
            // variables and row 3 give page 23. An empty table counts as block 0, because -1 / 100
            // is 0.
            DebugVariablePage = LastBlock(DebugVariableCount()) * 10 + RangeWindow.Cursor;
        } else {
            DebugSwitchPage -= 10;
        }
    } else {
        if (DebugVariablePage / 10 <= 0) {
            DebugMode = 0;
            DebugSwitchPage = LastBlock(DebugSwitchCount()) * 10 + RangeWindow.Cursor;
        } else {
            DebugVariablePage -= 10;
        }
    }
}

void TQelDebugScene::Update()
{
    if (!Opened) Open();
    RangeWindow.Update();
    EntryWindow.Update();
    ValueWindow.Update();
    const uint32_t pressed = PressedButtons(), repeated = RepeatedButtons();
    const bool decision = pressed & IB_DECISION, cancel = pressed & IB_CANCEL;

    // The branches exclude each other, so a press that hands control to the next window is not
    // handled by that window in the same frame.
    if (RangeWindow.Active) {
        int32_t& page = DebugPage();
        if (RangeWindow.Cursor != page % 10) {
            // Only the last digit follows the cursor: on page 23, moving to row 4 gives page 24,
            // and the entries become 241 to 250.
            page = (page / 10) * 10 + RangeWindow.Cursor;
            EntryWindow.Refresh();
        }
        const bool right = repeated & IB_RIGHT, left = repeated & IB_LEFT;
        if (right || left) {
            PlaySystemSound(&TQelgSystem::GetCursorSound);
            if (right) NextBlock();
            else PreviousBlock();
            // Both windows are redrawn, as the ranges and perhaps the mode have changed.
            RangeWindow.Refresh();
            EntryWindow.Refresh();
            RangeWindow.SetActive(true);
        }
        if (decision) {
            PlaySystemSound(&TQelgSystem::GetDecisionSound);
            RangeWindow.SetActive(false);
            EntryWindow.SetActive(true);
        } else if (cancel) {
            PlaySystemSound(&TQelgSystem::GetCancelSound);
            Leave();
        }
    } else if (EntryWindow.Active) {
        const int id = RowId(EntryWindow.Cursor);
        // The cursor can stand on a blank row past the table; decision does nothing there.
        const bool exists = id >= 1 && id <= CountOfMode();
        if (decision && exists && DebugMode == 0) {
            PlaySystemSound(&TQelgSystem::GetDecisionSound);
            if (QelgSystem) QelgSystem->SetSwitch(id, !QelgSystem->GetSwitch(id));
            EntryWindow.Refresh();
            EntryWindow.SetActive(true);
        } else if (decision && exists) {
            PlaySystemSound(&TQelgSystem::GetDecisionSound);
            EntryWindow.SetActive(false);
            // The editor works on a copy. The variable is written only on decision, so cancel
            // leaves it as it was.
            ValueWindow.Value = QelgSystem ? QelgSystem->GetVariable(id) : 0;
            ValueWindow.Open();
        } else if (cancel) {
            PlaySystemSound(&TQelgSystem::GetCancelSound);
            RangeWindow.SetActive(true);
            EntryWindow.SetCursorVisible(false);
        }
    } else if (ValueWindow.Active) {
        if (decision) {
            PlaySystemSound(&TQelgSystem::GetDecisionSound);
            ValueWindow.Close();
            // Only variable mode opens the editor, and the mode changes only from the range
            // window, so the variable page can be used directly.
            if (QelgSystem) QelgSystem->SetVariable(10 * DebugVariablePage + EntryWindow.Cursor + 1, ValueWindow.Value);
            EntryWindow.Refresh();
            EntryWindow.SetActive(true);
        } else if (cancel) {
            PlaySystemSound(&TQelgSystem::GetCancelSound);
            ValueWindow.Close();
            EntryWindow.SetActive(true);
        }
    }
}

void TQelDebugScene::Draw()
{
    if (!Opened) return;
    Screen().FillRect(TRect{0, 0, 320, 240}, QelgSystem->SystemGraphic.BackgroundColor());
    RangeWindow.Draw();
    EntryWindow.Draw();
    ValueWindow.Draw();
}
