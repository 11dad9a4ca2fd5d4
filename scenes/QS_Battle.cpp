#include "scenes/QS_Battle.h"

#include <cstdio>
#include <stdexcept>

#include "database/QD_BattleSet.h"
#include "database/QD_Database.h"
#include "database/QD_MonGroup.h"
#include "database/QD_System.h"
#include "media/MultiInput.h"
#include "media/NimbraDraw.h"
#include "platform/SysUtils.h"
#include "state/QGD_Monster.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/QGD_System.h"

TQelBattleScene* BattleScene = nullptr;

namespace {

int Layout() { return QelBattle ? QelBattle->BattleLayout : 0; }
bool SmallWindows() { return QelBattle && QelBattle->SmallWindows != 0; }
// The gauge flag of the battle settings (the translucent-window chunk).
bool GaugeFlag() { return QelBattle && QelBattle->TranslucentWindows; }

TQelSystemGraphic* Graphic() { return QelgSystem ? &QelgSystem->SystemGraphic : nullptr; }
TNimbraBoard* Screen() { return NimbraDrawInstance ? NimbraDrawInstance->Board() : nullptr; }
int PartySize() { return QelgPartyInfo ? QelgPartyInfo->MemberCount() : 0; }

std::string Printf(const char* format, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

const std::string& Word(std::string TQelVocabulary::*which)
{
    static const std::string none;
    return QelVocabulary ? QelVocabulary->*which : none;
}

// A time gauge's fill: 0..25 pixels for 0..300000.
int TimeFill(const TQelgUnitItem& unit) { return unit.Gauge / (UnitGaugeFull / 25); }

}  // namespace

// ------------------------------------------------------- enemy target list

void TQelBattleMonsterWindow::Setup()
{
    ConditionWindow.Setup(0, 0, 320, 32, false);
    if (Layout() != 0) Setup(0, 256, 32, 80, false);
    else if (SmallWindows()) Setup(0, 172, 104, 68, false);
    else Setup(0, 160, 104, 80, false);
    int n = 0;
    if (QelgMonster) {
        for (int i = 0; i < QelgMonster->Count() && n < int(MonsterIndices.size()); ++i) {
            TQelgMonsterItem* monster = QelgMonster->MonsterAt(i);
            if (!monster->IsAlive()) continue;
            MonsterIndices[size_t(n++)] = i;
            monster->CollectShownConditions();
        }
    }
    ItemCount = n;
    SetActive(true);
    Refresh();
}

void TQelBattleMonsterWindow::DrawItem(int x, int y, int index)
{
    if (index < 0 || index >= int(MonsterIndices.size()) || !QelgMonster) return;
    DrawText(x, y, QelgMonster->MonsterAt(MonsterIndices[size_t(index)])->GetName(), 0, false);
}

int TQelBattleMonsterWindow::SelectedMonster() const
{
    return Cursor >= 0 && Cursor < int(MonsterIndices.size()) ? MonsterIndices[size_t(Cursor)] : 0;
}

bool TQelBattleMonsterWindow::HasConditions() const
{
    if (!QelgMonster) return false;
    const TQelgMonsterItem* monster = QelgMonster->MonsterAt(SelectedMonster());
    for (int id : monster->ShownConditions)
        if (id >= 1) return true;
    return false;
}

void TQelBattleMonsterWindow::DrawConditions()
{
    ConditionWindow.Refresh();
    if (!QelgMonster || !QelStatus) return;
    const TQelgMonsterItem* monster = QelgMonster->MonsterAt(SelectedMonster());
    bool drawn = false;
    for (int i = 0; i < 5; ++i) {
        const int id = monster->ShownConditions[i];
        if (id <= 0) continue;
        const TQelStatusItem* status = QelStatus->StatusById(id);
        ConditionWindow.DrawText(8 + 54 * i, 8, status->Name, status->Color, true);
        drawn = true;
    }
    if (drawn) ConditionWindow.Draw();
}

void TQelBattleMonsterWindow::Close()
{
    ConditionWindow.Close();
    TQelWindow::Close();
}

// ------------------------------------------------------------ status window

void TQelBattleStatusWindow::Setup()
{
    const int x = Layout() == 0 ? 104 : 76;
    const int width = Layout() == 0 ? 216 : 244;
    if (SmallWindows()) {
        Setup(x, 172, width, 68, false);
        LineTop = 2;
        LinePitch = 15;
    } else {
        Setup(x, 160, width, 80, false);
    }
    DrawRows();
    VisibleRows = ItemCount = PartySize();
}

void TQelBattleStatusWindow::DrawRows()
{
    const bool full = Layout() != 0;
    for (int i = 0; i < PartySize(); ++i) {
        TQelgPlayerItem* hero = QelgPartyInfo->MemberAt(i);
        const int y = i * LinePitch + LineTop;
        DrawText(8, y, hero->GetName(), 0, true);
        DrawText(84, y, hero->GetConditionName(), hero->GetConditionColor(), true);
        if (!full) {
            DrawText(140, y, Printf("%4d", hero->Hp), hero->HpTextColor(), true);
            continue;
        }
        DrawText(140, y, Word(&TQelVocabulary::HpShort), 1, true);
        DrawText(206, y, Word(&TQelVocabulary::SpShort), 1, true);
        DrawText(152, y, Printf("%4d", hero->Hp), hero->HpTextColor(), true);
        DrawText(218, y, Printf("%3d", hero->Sp), hero->SpTextColor(), true);
        DrawText(176, y, Printf("/%4d", hero->GetMaxHp()), 0, true);
    }
}

int TQelBattleStatusWindow::FirstAutoReadyHero() const
{
    if (!BattleScene || !QelgPartyInfo) return -1;
    for (int index : BattleScene->ReadyQueue) {
        TQelgPlayerItem* hero = QelgPartyInfo->MemberAt(index);
        if (!hero || !hero->IsAlive()) continue;
        if (hero->BattleAutoFlag || hero->HasRandomEnemyAttack() || hero->HasRandomAllyAttack()) return index;
    }
    return -1;
}

void TQelBattleStatusWindow::CustomMoveCursor()
{
    const int n = PartySize();
    if (n <= 0 || !MultiInputInstance) return;
    const uint32_t pressed = MultiInputInstance->Pressed;
    // The first full gauge stepping from the cursor, the cursor itself last.
    auto search = [&](int step) {
        for (int k = 1; k <= n; ++k) {
            const int i = ((Cursor + step * k) % n + n) % n;
            if (QelgPartyInfo->MemberAt(i)->Gauge >= UnitGaugeFull) {
                Cursor = i;
                return true;
            }
        }
        return false;
    };
    if ((pressed & IB_DOWN) && search(1)) return;
    if (pressed & IB_UP) search(-1);
}

void TQelBattleStatusWindow::Draw()
{
    if (!IsVisible()) return;
    TNimbraBoard* board = Screen();
    TQelSystemGraphic* g = Graphic();
    if (!board || !g) return;
    const int layout = Layout();
    const int n = PartySize();
    if (layout != 2 && FrameCounter % 8 == 0) {
        ContentsSheet.Clear();
        ContentsSheet.Transparent = true;
        if (ItemCount < n) VisibleRows = ItemCount = n;
        DrawRows();
        for (int k = 0; k < VisibleRows * Columns; ++k) {
            const int a = TopRow * Columns + k;
            if (a == Cursor) continue;
            const TRect r = GetContentsRect(a);
            DrawItem(r.Left + 4, r.Top, a);
            RedrawItem(a, false);
        }
        const TRect r = GetContentsRect(Cursor);
        DrawItem(r.Left + 4, r.Top, Cursor);
        RedrawItem(Cursor, true);
    }
    if (ScrollOffset != 0) ComposeContents();
    double f;
    if (CloseStep == 8) f = 0.5;
    else if (CloseStep >= 1) f = CloseStep / 7.0 * 0.5;
    else if (OpenStep >= 1) f = (1.0 - (OpenStep - 1) / 7.0) * 0.5;
    else f = 0.5;
    const int d = static_cast<int>(Height * f);
    const TRect dest{X, Y + d, X + Width, Y + Height - d};
    const int origin = SmallWindows() ? 2 : 8;
    const int rowHeight = RowHeight;
    if (layout != 2 && dest.Height() > 0) {
        if (NoUnderlay == 0) board->StretchDrawSheet(dest, UnderlaySheet, UnderlaySheet.GetBoundsRect());
        if (layout == 1 && GaugeFlag())
            for (int i = 0; i < n; ++i)
                g->DrawGauge(*board, X + 212, Y + origin + i * rowHeight, 2, TimeFill(*QelgPartyInfo->MemberAt(i)));
        board->StretchDrawSheet(dest, ComposedSheet, ComposedSheet.GetBoundsRect());
    }
    for (int i = 0; i < n; ++i) {
        TQelgPlayerItem* hero = QelgPartyInfo->MemberAt(i);
        const int rowY = Y + origin + i * rowHeight;
        if (layout == 0) {
            g->DrawGauge(*board, X + 176, rowY, 2, TimeFill(*hero));
        } else if (layout == 1) {
            if (!GaugeFlag()) g->DrawTranslucentGauge(*board, X + 212, rowY, 2, TimeFill(*hero));
        } else {
            const int x = X + 80 * i;
            const int top = Y + origin;
            QelgPartyInfo->DrawFace(i, x, top + rowHeight);
            const int maxHp = hero->GetMaxHp();
            g->DrawGauge(*board, x + 48, top + rowHeight, 0, maxHp > 0 ? hero->Hp * 25 / maxHp : 0);
            const int hp = hero->Hp;
            g->DrawNumber(*board, hp >= 1000 ? x + 40 : hp >= 100 ? x + 48 : hp >= 10 ? x + 56 : x + 64,
                          top + rowHeight, hp);
            const int maxSp = hero->GetMaxSp();
            g->DrawGauge(*board, x + 48, top + 2 * rowHeight, 1, maxSp > 0 ? hero->Sp * 25 / maxSp : 0);
            const int sp = hero->Sp;
            g->DrawNumber(*board, sp >= 100 ? x + 48 : sp >= 10 ? x + 56 : x + 64, top + 2 * rowHeight, sp);
            g->DrawGauge(*board, x + 48, top + 3 * rowHeight, 2, TimeFill(*hero));
        }
    }
    if ((FrameCounter / 20) % 2 == 0) {
        if (TopRow > 0) g->DrawUpArrow(*board, X + Width / 2 - 8, Y);
        if ((TopRow + VisibleRows) * Columns < ItemCount) g->DrawDownArrow(*board, X + Width / 2 - 8, Y + Height - 8);
    }
    if (CursorVisible && Active) {
        if (TQelgPlayerItem* hero = QelgPartyInfo->MemberAt(Cursor))
            g->DrawHeroMarker(*board, hero->ScreenX, hero->ScreenY - 40, FrameCounter);
    }
}

// ------------------------------------------------------- hero command window

void TQelCommandWindow2::DrawItem(int x, int y, int index)
{
    if (index >= ItemCount - 1) {
        DrawText(x, y, Word(&TQelVocabulary::MenuRow), 0, false);
        return;
    }
    if (!QelgPlayer || !QelBattle) return;
    const int id = QelgPlayer->HeroById(HeroId)->BattleCommandAt(index);
    if (id <= 0) return;
    const TQelBattleCMDItem* command = QelBattle->BattleCommands.CommandById(id);
    if (!command) return;
    const bool barred = command->CommandKind == TQelBattleCMDItem::ckEscape && !(BattleScene && BattleScene->CanHeroEscape());
    DrawText(x, y, command->Name, barred ? 3 : 0, false);
}

// ------------------------------------------------------ battle message window

void TQelBattleMessageWindow::Open()
{
    Setup(0, 0, 320, 32, false);
    for (std::string& line : Lines) line.clear();
    Refresh();
}

void TQelBattleMessageWindow::Refresh()
{
    TQelWindow::Refresh();
    if (!IsVisible()) return;
    for (int i = 0; i < 4; ++i) DrawText(8, 8 + 16 * i, Lines[size_t(i)], 0, true);
}

void TQelBattleMessageWindow::SetLine(int i, const std::string& text)
{
    if (i < 0 || i > 3) throw Exception("Assertion failure (QS_Battle, line 1364)");
    Lines[size_t(i)] = text;
    Refresh();
}

void TQelBattleMessageWindow::Close() { TQelWindow::Close(); }

// ------------------------------------------------------------------ scene

TQelBattleScene::TQelBattleScene() = default;
TQelBattleScene::~TQelBattleScene() = default;

void TQelBattleScene::Reset()
{
    TQelScene::Reset();
    MayAct = true;
    RunEvents = false;
}

void TQelBattleScene::Update() { throw std::logic_error("The battle scene cannot run yet."); }
void TQelBattleScene::Draw() { throw std::logic_error("The battle scene cannot draw yet."); }
