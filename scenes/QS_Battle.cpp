/*
 * Runs the time-gauge battle: who may act, which command window opens for whom, and what the
 * status display shows. TQelBattleStatusWindow::Update drives it: it charges the gauges of heroes
 * and monsters from one agility sum, puts full heroes into ReadyQueue and has full monsters queued
 * for action. In phase 1 a ready hero is picked, by the player or by itself, and OpenHeroCommand
 * moves the scene to phase 2; QueueHeroAction later takes the hero out of ReadyQueue, empties its
 * gauge and appends it to ActionQueue. The windows reach this shared state through the global
 * BattleScene, and heroes are passed around as party indices, not hero ids. ReadyQueue is kept
 * packed, with -1 in the unused places at its end, and several loops stop at the first -1.
 */
#include "scenes/QS_Battle.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "database/QD_BattleSet.h"
#include "database/QD_Database.h"
#include "database/QD_MonGroup.h"
#include "database/QD_System.h"
#include "interpreter/QGD_SaveData.h"
#include "interpreter/QGD_Scripter.h"
#include "media/MultiInput.h"
#include "media/NimbraDraw.h"
#include "platform/SysUtils.h"
#include "state/QGD_Monster.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/QGD_System.h"

// The windows below find the queues and the phase through this pointer. While it is null the
// status window still animates, but no gauge grows and no hero is picked.
TQelBattleScene* BattleScene = nullptr;

namespace {

int Layout() { return QelBattle ? QelBattle->BattleLayout : 0; }
bool SmallWindows() { return QelBattle && QelBattle->SmallWindows != 0; }
// The gauge flag of the battle settings (the translucent-window chunk).
bool GaugeFlag() { return QelBattle && QelBattle->TranslucentWindows; }

TQelSystemGraphic* Graphic() { return QelgSystem ? &QelgSystem->SystemGraphic : nullptr; }
TNimbraBoard* Screen() { return NimbraDrawInstance ? NimbraDrawInstance->Board() : nullptr; }
int PartySize() { return QelgPartyInfo ? QelgPartyInfo->MemberCount() : 0; }

// The format must take exactly one int. Output beyond 31 characters is cut off by snprintf rather
// than overrunning the buffer.
std::string Printf(const char* format, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Takes a pointer to a vocabulary member, so callers need no check of their own. The static empty
// string keeps the returned reference valid when there is no vocabulary.
const std::string& Word(std::string TQelVocabulary::*which)
{
    static const std::string none;
    return QelVocabulary ? QelVocabulary->*which : none;
}

// A time gauge's fill: 0..25 pixels for 0..300000.
int TimeFill(const TQelgUnitItem& unit) { return unit.Gauge / (UnitGaugeFull / 25); }


constexpr int32_t StepIdle = 0;
constexpr int32_t StepQueued = 1;

bool HeroAnimationPlays() { return QelgPlayer && QelgPlayer->Playing; }
bool AnimationPlays() { return HeroAnimationPlays() || (QelgMonster && QelgMonster->Playing); }

// The hero acts by itself: auto battle or a condition forcing attacks.
bool ActsByItself(TQelgPlayerItem& hero)
{
    return hero.BattleAutoFlag || hero.HasRandomEnemyAttack() || hero.HasRandomAllyAttack();
}

// What a gauge gains in a frame: its share of the agility of all battlers.
int GaugeGain(TQelgUnitItem& unit, int agilitySum)
{
    // The smaller a battler's part of the sum, the slower its gauge. With a sum of 200 and an
    // agility of 49, share is 20000 / 50 = 400 and the gain 300000 / 400 = 750 a frame, so an
    // empty gauge is full after 400 frames. The + 1 avoids a division by zero, and 64 bits keep
    // the product from overflowing.
    const int64_t share = int64_t(agilitySum) * 100 / (int64_t(unit.GetAgility()) + 1);
    // A share of 0 (no agility at all) fills the gauge at once instead of
    // dividing by zero.
    return share > 0 ? int(UnitGaugeFull / share) : UnitGaugeFull;
}

// Gauges grow outside the party command; with the wait mode only while
// the player picks a hero.
bool GaugesGrow(int phase)
{
    const bool waitMode = QelgSystem && QelgSystem->BattleWaitMode;
    return phase != 0 && (!waitMode || phase == 1);
}

TQelgPlayerItem* Member(int index) { return QelgPartyInfo ? QelgPartyInfo->MemberAt(index) : nullptr; }

}  // namespace

// ------------------------------------------------------- enemy target list

void TQelBattleMonsterWindow::Setup()
{
    ConditionWindow.Setup(0, 0, 320, 32, false);
    if (Layout() != 0) Setup(0, 256, 32, 80, false);
    else if (SmallWindows()) Setup(0, 172, 104, 68, false);
    else Setup(0, 160, 104, 80, false);
    // The list shows living monsters without gaps, so a row is not a troop index; MonsterIndices
    // translates. If monster 0 is dead and 1 and 2 live, rows 0 and 1 hold 1 and 2. Entries from n
    // on keep old values, so ItemCount is what bounds the list.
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

// Returns a troop index, not a row. A cursor outside the table gives 0, the same value as the
// first monster, so the result cannot tell that nothing is selected.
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

// Shows the conditions gathered by CollectShownConditions when Setup filled the list. The Refresh
// first removes the names of the monster selected before.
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
        // The slot number sets the place, 54 pixels apart from 8 to 224, so an empty slot leaves a
        // gap instead of moving later names left. Copying at once makes the name visible without
        // another Refresh, which would wipe it.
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
    // Both layouts end at the right screen edge: 104 + 216 and 76 + 244 are 320. The small form
    // starts 12 pixels lower and is 12 shorter, so the bottom stays at 240.
    const int x = Layout() == 0 ? 104 : 76;
    const int width = Layout() == 0 ? 216 : 244;
    if (SmallWindows()) {
        Setup(x, 172, width, 68, false);
        // Four rows at 2, 17, 32 and 47 fit into the lower window. This must precede DrawRows,
        // which computes its text positions from both values.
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
        // The columns meet without gaps at six pixels a character: four digits of HP run from 152
        // to 176, where the slash starts, and its five characters end at 206, where the SP word
        // starts. Changing one position or format width means moving the others.
        DrawText(140, y, Word(&TQelVocabulary::HpShort), 1, true);
        DrawText(206, y, Word(&TQelVocabulary::SpShort), 1, true);
        DrawText(152, y, Printf("%4d", hero->Hp), hero->HpTextColor(), true);
        DrawText(218, y, Printf("%3d", hero->Sp), hero->SpTextColor(), true);
        DrawText(176, y, Printf("/%4d", hero->GetMaxHp()), 0, true);
    }
}

// Walks ReadyQueue in order, so of several heroes acting by themselves the one that became ready
// first is taken. The result is a party index, or -1 for none.
int TQelBattleStatusWindow::FirstAutoReadyHero() const
{
    if (!BattleScene || !QelgPartyInfo) return -1;
    for (int index : BattleScene->ReadyQueue) {
        TQelgPlayerItem* hero = QelgPartyInfo->MemberAt(index);
        if (!hero || !hero->IsAlive()) continue;
        if (ActsByItself(*hero)) return index;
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
            // C++ gives a negative remainder for a negative number, hence the second + n: with
            // four members, stepping up from 0 gives (-1 + 4) % 4 = 3. At k = n the search is back
            // at the cursor, and if no gauge is full the cursor stays put.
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

void TQelBattleStatusWindow::Update()
{
    // The base update comes first because it handles the cursor input, and the code below works
    // with the moved cursor.
    TQelWindow::Update();
    TQelBattleScene* scene = BattleScene;
    if (!scene || scene->EndState != 0 || !QelgPartyInfo) return;
    const int n = PartySize();
    bool allDown = true;
    for (int i = 0; i < n; ++i)
        if (!Member(i)->IsIncapacitated()) allDown = false;
    // With the whole party incapacitated, monster gauges stop too. An empty party also ends here,
    // since the loop finds nobody to clear the flag.
    if (allDown) return;

    const int layout = Layout();
    TQelgPlayerItem* cursorHero = Member(Cursor);
    if (layout > 0 && CursorVisible && Active && cursorHero) {
        // A newly selected hero flashes at once, then again whenever FrameCounter reaches a
        // multiple of 30. Resetting LastFlashedCursor to -1 below makes the same hero flash
        // immediately when the cursor comes back.
        if (Cursor != LastFlashedCursor || FrameCounter % 30 == 0) {
            cursorHero->StartFlash(31, 31, 31, 24, 16);
            LastFlashedCursor = Cursor;
        }
    } else {
        LastFlashedCursor = -1;
    }
    // Running battle events and an unfinished window animation freeze the charging and the
    // picking, but not the flash above.
    if ((QelgBattleScripter && QelgBattleScripter->IsRunning()) || !IsOpen()) return;
    if (layout > 0 && scene->Phase == 1 && (PressedButtons() & IB_CANCEL)) {
        ReturnRequested = true;
        SetCursorVisible(false);
    }
    // After the cancel nothing below runs until the phase is 0, so gauges stand still and no hero
    // can be picked on the way back to the party command.
    if (scene->Phase != 0 && ReturnRequested) return;

    // Heroes and monsters share one sum, so both sides charge on the same scale. Battlers that are
    // not present are left out and do not slow the others.
    int sum = 0;
    for (int i = 0; i < n; ++i)
        if (Member(i)->Present) sum += Member(i)->GetAgility();
    if (QelgMonster)
        for (int i = 0; i < QelgMonster->Count(); ++i)
            if (QelgMonster->MonsterAt(i)->Present) sum += QelgMonster->MonsterAt(i)->GetAgility();

    for (int j = 0; j < n; ++j) {
        TQelgPlayerItem& hero = *Member(j);
        if (!hero.CanAct()) continue;
        // A hero whose action is queued is no longer StepIdle and does not charge until that step
        // is reset.
        if (hero.ActionStep == StepIdle && !AnimationPlays() && GaugesGrow(scene->Phase))
            hero.Gauge += GaugeGain(hero, sum);
        // Being exactly full is not enough here: the gauge has to pass the mark and is then cut
        // back to it. That is why the cursor search and the decision key test with >= instead.
        if (hero.Gauge <= UnitGaugeFull) continue;
        hero.Gauge = UnitGaugeFull;
        // The hero is not lost by skipping the queue now: once the animation ends, the gauge grows
        // past full again and this point is reached anew.
        if (HeroAnimationPlays()) continue;
        // A waiting hero passes here again each time its gauge grows, so its own index is looked
        // for on the way to the first free place. Because the queue has no holes, the hero is
        // found before a -1 and does not enter twice.
        for (int k = 0; k < 4; ++k) {
            if (scene->ReadyQueue[size_t(k)] == j) break;
            if (scene->ReadyQueue[size_t(k)] == -1) {
                scene->ReadyQueue[size_t(k)] = j;
                break;
            }
        }
    }
    UpdateMonsterGauges(sum);

    // Charging above also happens in other phases when the wait mode is off; picking a hero
    // belongs to phase 1 alone.
    if (scene->Phase != 1) return;
    if (scene->ReadyQueue[0] >= 0) {
        for (int k = 0; k < 4; ++k) {
            TQelgPlayerItem* hero = Member(scene->ReadyQueue[size_t(k)]);
            if (scene->ReadyQueue[size_t(k)] < 0) break;
            // A hero that became unable to act while waiting leaves the queue but keeps its gauge,
            // so it can queue again after recovering. The loop ends after one removal because the
            // later entries have moved; another such hero goes in a later frame.
            if (hero && !hero->CanAct()) {
                scene->RemoveReady(k);
                break;
            }
        }
    }
    // In this layout the player does not choose among ready heroes: the first in the queue gets
    // its command window directly. If that window is already active, only the phase is set again.
    if (layout == 0) {
        if (scene->CommandWindow.Active) {
            scene->SetPhase(2);
        } else if (TQelgPlayerItem* hero = Member(scene->ReadyQueue[0])) {
            scene->ActingPartyIndex = scene->ReadyQueue[0];
            scene->ActingHero = hero;
            scene->OpenHeroCommand(scene->ReadyQueue[0]);
        }
        return;
    }
    if (Active) {
        // Heroes acting by themselves go before the player's choice and open without the decision
        // sound. The player may take any hero with a full gauge, not just the first in the queue.
        int taken = FirstAutoReadyHero();
        if (taken < 0 && (PressedButtons() & IB_DECISION) && cursorHero && cursorHero->Gauge >= UnitGaugeFull) {
            if (QelgSystem) QelgSystem->PlaySound(QelgSystem->GetDecisionSound());
            taken = Cursor;
        }
        if (taken >= 0) {
            SetCursor(taken);
            SetCursorVisible(false);
            scene->ActingPartyIndex = taken;
            scene->ActingHero = Member(taken);
            scene->OpenHeroCommand(taken);
            return;
        }
    }
    if (scene->ReadyQueue[0] < 0) {
        SetCursorVisible(false);
        return;
    }
    // The window becomes active only after the test of Active above, so the decision key can pick
    // a hero in the next frame at the earliest. The command window placed here previews the
    // commands and is not activated.
    if (!Active) {
        SetCursor(scene->ReadyQueue[0]);
        SetActive(true);
        scene->PlaceCursorHeroCommand();
    } else if (Cursor >= 0 && Cursor < n && (PressedButtons() & (IB_UP | IB_DOWN))) {
        scene->PlaceCursorHeroCommand();
    }
}

// Lets monsters act in troop order, with the agility sum of Update. Unlike heroes they have no
// ready queue: a gauge past full goes straight to QueueMonsterAction, provided MayAct is set.
void TQelBattleStatusWindow::UpdateMonsterGauges(int agilitySum)
{
    TQelBattleScene* scene = BattleScene;
    if (!scene || !QelgMonster) return;
    for (int i = 0; i < QelgMonster->Count(); ++i) {
        TQelgMonsterItem& monster = *QelgMonster->MonsterAt(i);
        if (!monster.IsAlive() || AnimationPlays()) continue;
        if (monster.Gauge > UnitGaugeFull && scene->MayAct) {
            monster.Gauge = 0;
            // Taking the monster out of StepIdle stops its gauge from charging while the action is
            // pending.
            monster.ActionStep = StepQueued;
            scene->LastActorId = -1;
            scene->QueueMonsterAction(i);
            // Monsters later in the troop neither charge nor act in this frame.
            return;  // one monster a frame
        }
        if (monster.ActionStep == StepIdle && GaugesGrow(scene->Phase)) monster.Gauge += GaugeGain(monster, agilitySum);
    }
}

void TQelBattleStatusWindow::Draw()
{
    if (!IsVisible()) return;
    TNimbraBoard* board = Screen();
    TQelSystemGraphic* g = Graphic();
    if (!board || !g) return;
    const int layout = Layout();
    const int n = PartySize();
    // HP, SP and conditions change without telling this window, so the text is drawn anew every
    // eighth frame. Layout 2 has no text rows and skips it.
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
    // The part of the height cut off at the top and again at the bottom. With a height of 80 and
    // OpenStep 5 it is (1 - 4/7) * 0.5, about 0.214, so d is 17 and 46 pixels remain. OpenStep 8
    // gives 0, the full window; 0.5 leaves nothing to show.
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
        // These gauges must be drawn between the underlay and the composed sheet, so that the
        // window's text lies over them. Without the flag the row loop below draws them on top
        // instead.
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
            // Each hero gets a block 80 pixels wide: the face, then HP, SP and time in three rows.
            // The first two gauges are scaled to 25 pixels, so 150 of 400 HP gives 9; a maximum of
            // 0 is caught before the division.
            const int x = X + 80 * i;
            const int top = Y + origin;
            QelgPartyInfo->DrawFace(i, x, top + rowHeight);
            const int maxHp = hero->GetMaxHp();
            g->DrawGauge(*board, x + 48, top + rowHeight, 0, maxHp > 0 ? hero->Hp * 25 / maxHp : 0);
            const int hp = hero->Hp;
            // Right-aligns the number by moving its start 8 pixels for each digit: 1000 starts at
            // x + 40 and 7 at x + 64, and both end at x + 72. SP below follows the same rule for
            // up to three digits.
            g->DrawNumber(*board, hp >= 1000 ? x + 40 : hp >= 100 ? x + 48 : hp >= 10 ? x + 56 : x + 64,
                          top + rowHeight, hp);
            const int maxSp = hero->GetMaxSp();
            g->DrawGauge(*board, x + 48, top + 2 * rowHeight, 1, maxSp > 0 ? hero->Sp * 25 / maxSp : 0);
            const int sp = hero->Sp;
            g->DrawNumber(*board, sp >= 100 ? x + 48 : sp >= 10 ? x + 56 : x + 64, top + 2 * rowHeight, sp);
            g->DrawGauge(*board, x + 48, top + 3 * rowHeight, 2, TimeFill(*hero));
        }
    }
    // The scroll arrows blink, 20 frames shown and 20 hidden, each only if there are rows beyond
    // that edge.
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
    // The last row is the menu word, not a battle command. This relies on PlaceHeroCommandWindow
    // setting ItemCount to the number of commands plus one.
    if (index >= ItemCount - 1) {
        DrawText(x, y, Word(&TQelVocabulary::MenuRow), 0, false);
        return;
    }
    if (!QelgPlayer || !QelBattle) return;
    const int id = QelgPlayer->HeroById(HeroId)->BattleCommandAt(index);
    if (id <= 0) return;
    const TQelBattleCMDItem* command = QelBattle->BattleCommands.CommandById(id);
    if (!command) return;
    // An escape command that cannot be used now, or that has no scene to ask, is drawn in colour
    // 3. This affects only the look; the row stays in the list.
    const bool barred = command->CommandKind == TQelBattleCMDItem::ckEscape && !(BattleScene && BattleScene->CanHeroEscape());
    DrawText(x, y, command->Name, barred ? 3 : 0, false);
}

// ------------------------------------------------------ battle message window

void TQelBattleMessageWindow::Open()
{
    // Setup has to come before Refresh, which draws no lines while the window is invisible.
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

TQelBattleScene::TQelBattleScene()
{
    // The status window's cursor steps only between ready heroes.
    StatusWindow.CustomCursorMovement = true;
}
TQelBattleScene::~TQelBattleScene() = default;

// Phase 4 is final for this method: later requests, such as those from an opening command window,
// are silently ignored.
void TQelBattleScene::SetPhase(int value)
{
    if (Phase != 4) Phase = value;
}

// Starts the picking of a hero, which the status window's Update carries on once the phase is 1.
// Layout 1 already shows a command list here, that of the first ready hero or, with nobody ready,
// of the first member.
void TQelBattleScene::EnterStatusSelection()
{
    PartyCommandWindow.SetActive(false);
    StatusWindow.SetCursorVisible(false);
    if (ReadyQueue[0] >= 0) StatusWindow.SetCursor(ReadyQueue[0]);
    if (Layout() == 1) {
        if (TQelgPlayerItem* hero = Member(ReadyQueue[0] >= 0 ? ReadyQueue[0] : 0)) {
            PlaceHeroCommandWindow(hero->Id, 244, 160);
            CommandWindow.SetCursorVisible(false);
        }
    }
    SetPhase(1);
}

void TQelBattleScene::PlaceHeroCommandWindow(int heroId, int x, int y)
{
    CommandWindow.Close();
    CommandWindow.HeroId = heroId;
    // The small window starts 12 pixels lower and is 12 shorter, so both forms end on the same
    // line, 240 for a y of 160.
    if (SmallWindows()) CommandWindow.Setup(x, y + 12, 76, 68, false);
    else CommandWindow.Setup(x, y, 76, 80, false);
    int count = 0;
    if (QelgPlayer)
        while (count < 6 && QelgPlayer->HeroById(heroId)->BattleCommandAt(count) > 0) ++count;
    CommandWindow.ItemCount = count + 1;
    CommandWindow.Refresh();
}

namespace {

int CommandWindowX(int layout, int traditionalX) { return layout == 2 ? 0 : layout == 1 ? 244 : traditionalX; }

}  // namespace

void TQelBattleScene::PlaceCursorHeroCommand()
{
    TQelgPlayerItem* hero = Member(std::max(StatusWindow.Cursor, 0));
    if (!hero) return;
    const int layout = Layout();
    PlaceHeroCommandWindow(hero->Id, CommandWindowX(layout, 16), layout == 2 ? 80 : 160);
}

// Does nothing but set the phase if the command window is already active, so a repeated call does
// not rebuild it or lose its cursor. Deactivating the status window keeps the player from picking
// a second hero meanwhile.
void TQelBattleScene::OpenHeroCommand(int partyIndex)
{
    if (!CommandWindow.Active) {
        PartyCommandWindow.SetActive(false);
        StatusWindow.SetActive(false);
        const int layout = Layout();
        if (layout == 0) {
            StatusWindow.SetCursorVisible(true);
            StatusWindow.SetCursor(partyIndex);
        }
        if (TQelgPlayerItem* hero = Member(partyIndex)) {
            PlaceHeroCommandWindow(hero->Id, CommandWindowX(layout, 28), layout == 2 ? 80 : 160);
            CommandWindow.SetActive(true);
        }
    }
    SetPhase(2);
}

// Closes the gap so that the queue stays packed: removing place 0 from 2, 0, 3, -1 leaves 0, 3,
// -1, -1. The argument is a place in the queue, 0 to 3, not a party index.
void TQelBattleScene::RemoveReady(int k)
{
    for (int i = k; i < 3; ++i) ReadyQueue[size_t(i)] = ReadyQueue[size_t(i + 1)];
    ReadyQueue[3] = -1;
}

void TQelBattleScene::QueueHeroAction(int partyIndex)
{
    TQelgPlayerItem* hero = Member(partyIndex);
    if (!hero) return;
    if (QelgPartyInfo) QelgPartyInfo->CountTurn();
    hero->CountTurn();
    const TQelgUnitActItem& action = *hero->Action;
    // Such an action uses up nothing: the hero stays in ReadyQueue with a full gauge and is not
    // added to ActionQueue. The turn counters above have advanced all the same.
    const bool noTurn = action.TargetKind == TQelgUnitActItem::tkNone && action.Kind != TQelgUnitActItem::akAuto &&
                        (action.BasicKind == 1 || (action.BasicKind >= 3 && action.BasicKind <= 5));
    if (!noTurn) {
        ActionQueue.push_back(hero);
        if (action.Kind == TQelgUnitActItem::akAuto) hero->ChooseAutoAction();
        CommandWindow.SetCursorVisible(false);
        // The hero is searched for by index because the player may have picked one that was not
        // first. Gauge and step change only if it is found.
        for (int k = 0; k < 4; ++k) {
            if (ReadyQueue[size_t(k)] != partyIndex) continue;
            RemoveReady(k);
            hero->Gauge = 0;
            hero->ActionStep = StepQueued;
            break;
        }
    }
    if (QelgBattleScripter) QelgBattleScripter->ClearPageFlags();
}

// The monsters' counterpart of QueueHeroAction. The turn is counted for the party and the monster
// before the test for presence; UpdateMonsterGauges has already reset gauge and step.
void TQelBattleScene::QueueMonsterAction(int troopIndex)
{
    if (!QelgMonster) return;
    TQelgMonsterItem* monster = QelgMonster->MonsterAt(troopIndex);
    if (QelgPartyInfo) QelgPartyInfo->CountTurn();
    monster->CountTurn();
    if (monster->Present) ActionQueue.push_back(monster);
    if (!ActionQueue.empty()) ActionQueue.back()->ChooseAutoAction();
    if (QelgBattleScripter) QelgBattleScripter->ClearPageFlags();
}

void TQelBattleScene::Reset()
{
    TQelScene::Reset();
    // Without this, full monsters would keep waiting in UpdateMonsterGauges.
    MayAct = true;
    RunEvents = false;
}

void TQelBattleScene::Update() { throw std::logic_error("The battle scene cannot run yet."); }
void TQelBattleScene::Draw() { throw std::logic_error("The battle scene cannot draw yet."); }
