/*
 * Shows the fifteen save slots as a scrolling list and saves to or loads from the one under the
 * cursor. The first Update after the scene id changes opens the list; later ones move the scroll
 * and the cursor, then pass a decision to the save or load routine. Reading a slot fills one
 * shared header object, so a panel copies out what it needs before the next slot is read. Opened
 * ties the parts together: while it is false, Draw paints nothing and the next Update builds the
 * list anew.
 */
#include "scenes/QS_SaveFile.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "database/QD_Database.h"
#include "database/QD_System.h"
#include "interpreter/QGD_SaveData.h"
#include "media/MultiInput.h"
#include "media/NimbraDraw.h"
#include "platform/IntMath.h"
#include "platform/SysUtils.h"
#include "scenes/QS_Field.h"
#include "state/QGD_Event.h"
#include "state/QGD_Map.h"
#include "state/QGD_System.h"

TQelSaveFileScene* SaveFileScene = nullptr;

namespace {

constexpr int kSceneField = 0;
constexpr int kSceneMenu = 1;
constexpr int kSceneTitle = 6;

constexpr int kColorNormal = 0;
constexpr int kColorTerm = 1;
constexpr int kColorDisabled = 3;

// The byte the text renderer draws as a narrow gap.
constexpr char kNarrowGap = 1;

// The format must hold exactly one int conversion. Text beyond 31 characters is cut off by
// snprintf, not written past the buffer.
std::string Format(const char* format, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}



}  // namespace

// ------------------------------------------------------------ slot panel

TQelSaveFileWindow::TQelSaveFileWindow()
{
    for (auto& face : Faces) {
        face = std::make_unique<TNimbraSheet>();
        face->SetSize(FaceSize, FaceSize);
        face->Transparent = true;
    }
}

void TQelSaveFileWindow::ShowSlot(int slot, bool saveMode)
{
    const TQelVocabulary& words = *QelVocabulary;
    Setup(0, 0, 320, TQelSaveFileScene::PanelHeight, false);
    ItemCount = 1;
    // The cursor frames the label only.
    ItemWidth = 6 * static_cast<int>(words.FileLabel.size()) + 15;

    Slot = slot;
    // An empty or unreadable slot leaves the header reset.
    if (!QelgSaveData->ReadSlotHeader(slot)) QelgSaveHeader->Reset();
    // The next ReadSlotHeader overwrites this shared header. SaveTime is copied into the panel
    // because Open compares the panels later and LoadCursorSlot checks it again.
    const TQelgSaveHeader& header = *QelgSaveHeader;
    SaveTime = header.SaveTime;

    const bool held = SaveTime > 0;
    // An empty slot is greyed only in load mode, where choosing it is refused; in save mode it is
    // a valid target.
    DrawText(8, 8, words.FileLabel + kNarrowGap + Format("%2d", slot), held || saveMode ? kColorNormal : kColorDisabled,
             true);
    // The faces are cleared before the early return, so a panel filled a second time does not keep
    // pictures from its earlier contents.
    for (auto& face : Faces) face->Clear();
    if (!held) return;

    DrawText(8, 24, header.LeaderName, kColorNormal, true);
    DrawText(8, 40, words.LevelShort, kColorTerm, true);
    DrawText(20, 40, Format("%2d", header.LeaderLevel), kColorNormal, true);
    DrawText(50, 40, words.HpShort, kColorTerm, true);
    DrawText(62, 40, Format("%3d", header.LeaderHp), kColorNormal, true);
    for (int i = 0; i < 4; ++i) {
        try {
            LoadFaceCell(*Faces[size_t(i)], header.GetFaceName(i), header.GetFaceIndex(i));
        } catch (const EControlFlow&) {
            // Control-flow exceptions have to travel on to the outer loops, so they are kept apart
            // from the picture errors swallowed below.
            throw;
        } catch (const std::exception&) {
            // A missing or unreadable face stays empty.
            Faces[size_t(i)]->Clear();
        }
    }
}

void TQelSaveFileWindow::Draw()
{
    TQelWindow::Draw();
    if (!IsVisible() || !NimbraDrawInstance) return;
    TNimbraBoard& board = *NimbraDrawInstance->Board();
    for (int i = 0; i < 4; ++i) {
        TNimbraSheet& face = *Faces[size_t(i)];
        // Positions follow X and Y, so the faces scroll with the panel. They start at 96, 152, 208
        // and 264; the last ends at 312, inside the 320-pixel width.
        if (face.Width > 0) board.DrawSheet(X + 96 + 56 * i, Y + 8, face, face.GetBoundsRect());
    }
}

// ----------------------------------------------------------------- scene

TQelSaveFileScene::TQelSaveFileScene() { Reset(); }
TQelSaveFileScene::~TQelSaveFileScene() = default;

// Also clears SaveMode and FromMenu, so whoever opens the scene must set them after a Reset, not
// before.
void TQelSaveFileScene::Reset()
{
    TQelScene::Reset();
    Opened = false;
    HelpWindow.Close();
    for (TQelSaveFileWindow& w : SlotWindows) w.Close();
    SaveMode = FromMenu = false;
    TopSlot = CursorSlot = 1;
    FrameCounter = ScrollOffset = 0;
}

void TQelSaveFileScene::Open()
{
    Screen().Clear();
    Present();
    // Has to be set before FadeIn, which calls Draw for its frames; Draw returns at once while
    // Opened is false.
    Opened = true;
    const TQelVocabulary& words = *QelVocabulary;
    HelpWindow.Setup(0, 0, 320, 32, false);
    HelpWindow.Text.clear();
    HelpWindow.SetText(SaveMode ? words.SavePrompt : words.LoadPrompt);
    for (int slot = 1; slot <= SlotCount; ++slot) Panel(slot).ShowSlot(slot, SaveMode);

    if (SaveMode) {
        // A damaged save may hold any number here.
        CursorSlot = Clamp(QelgSystem->LastSaveSlot, 1, SlotCount);
    } else {
        // The newest save; the first of equal ones; slot 1 when all are empty.
        CursorSlot = 1;
        for (int slot = 2; slot <= SlotCount; ++slot)
            if (Panel(slot).SaveTime > Panel(CursorSlot).SaveTime) CursorSlot = slot;
    }
    // Puts the cursor on the lowest visible panel where possible: slot 15 gives top slot 13, while
    // slots 1 to 3 give 1.
    TopSlot = std::max(1, CursorSlot - 2);
    Panel(CursorSlot).SetActive(true);
    FrameCounter = 0;
    FadeIn(20);
}

// Opened stays true until the fade is over, so the list is still painted while it darkens.
// SaveMode, FromMenu and CursorSlot are kept because the callers read them afterwards.
void TQelSaveFileScene::Close()
{
    FadeOut(20);
    Screen().Clear();
    Present();
    Opened = false;
    HelpWindow.Close();
    FrameCounter = ScrollOffset = 0;
}

// The caller checks the range first, since Panel indexes the array with slot - 1 unchecked.
// Scrolling is also left to the caller.
void TQelSaveFileScene::MoveCursorTo(int slot)
{
    PlaySystemSound(&TQelgSystem::GetCursorSound);
    Panel(CursorSlot).SetCursorVisible(false);
    CursorSlot = slot;
    Panel(CursorSlot).SetActive(true);
}

void TQelSaveFileScene::Update()
{
    if (!Opened) Open();
    HelpWindow.Update();
    for (TQelSaveFileWindow& w : SlotWindows) w.Update();

    FrameCounter += 1;
    if (ScrollOffset > 0) ScrollOffset = std::max(ScrollOffset - ScrollStep, 0);
    else if (ScrollOffset < 0) ScrollOffset = std::min(ScrollOffset + ScrollStep, 0);

    // Cursor moves wait until the scroll has come to rest, so TopSlot changes by one panel at a
    // time. A scroll of 64 pixels takes eight frames.
    if (ScrollOffset == 0) {
        const uint32_t repeated = RepeatedButtons();
        if ((repeated & IB_DOWN) && CursorSlot < SlotCount) {
            MoveCursorTo(CursorSlot + 1);
            if (CursorSlot - VisiblePanels >= TopSlot) {
                TopSlot += 1;
                // The offset cancels the change of TopSlot, so nothing jumps. Going from slot 3 to
                // 4 with top slot 1, panel 4 stays at y 232 at first and then slides up to 168.
                ScrollOffset = -PanelHeight;
            }
        } else if ((repeated & IB_UP) && CursorSlot > 1) {
            MoveCursorTo(CursorSlot - 1);
            if (CursorSlot < TopSlot) {
                TopSlot -= 1;
                ScrollOffset = PanelHeight;
            }
        }
    }

    if (PressedButtons() & IB_DECISION) {
        if (SaveMode) SaveToCursorSlot();
        else LoadCursorSlot();
        // A successful save, or a load that got as far as closing the list, ends the update here;
        // a refused choice leaves the list open and goes on.
        if (!Opened) return;
    }

    // The fades of a save or a load have dropped the presses made meanwhile.
    if (PressedButtons() & IB_CANCEL) {
        PlaySystemSound(&TQelgSystem::GetCancelSound);
        Close();
        if (SaveMode) QelgSystem->SceneId = FromMenu ? kSceneMenu : kSceneField;
        else QelgSystem->SceneId = kSceneTitle;
    }
}

void TQelSaveFileScene::SaveToCursorSlot()
{
    PlaySystemSound(&TQelgSystem::GetDecisionSound);
    // The file holds the slot and the count of its own save.
    const int32_t lastSlot = QelgSystem->LastSaveSlot, count = QelgSystem->SaveCount;
    QelgSystem->LastSaveSlot = CursorSlot;
    QelgSystem->SaveCount += 1;
    if (!QelgSaveData->SaveSlot(CursorSlot)) {
        // The slot keeps its old file; the game is as it was.
        QelgSystem->LastSaveSlot = lastSlot;
        QelgSystem->SaveCount = count;
        PlaySystemSound(&TQelgSystem::GetBuzzerSound);
        return;
    }
    Close();
    QelgSystem->SceneId = FromMenu ? kSceneMenu : kSceneField;
}

void TQelSaveFileScene::LoadCursorSlot()
{
    // A slot that shows a game but whose file has gone since is refused
    // before anything fades.
    if (Panel(CursorSlot).SaveTime <= 0 || !QelgSaveData->ReadSlotHeader(CursorSlot) ||
        QelgSaveHeader->SaveTime <= 0) {
        PlaySystemSound(&TQelgSystem::GetBuzzerSound);
        return;
    }
    PlaySystemSound(&TQelgSystem::GetDecisionSound);
    // The 48 frames waited below last 800 ms at 60 frames a second, the same length as this music
    // fade. Sixteen more frames pass after the stop before the game is replaced.
    QelgSystem->FadeOutMusic(800);
    Close();
    for (int i = 0; i < 48; ++i) WaitFrame();
    QelgSystem->StopMusic();
    for (int i = 0; i < 16; ++i) WaitFrame();
    if (!QelgSaveData->LoadSlot(CursorSlot)) {
        // The running game is as it was: the list comes back, the damaged
        // slot shown as it reads now.
        PlaySystemSound(&TQelgSystem::GetBuzzerSound);
        // Opened is false but the scene id is unchanged, so the next Update opens the list again
        // and rereads the headers.
        return;
    }
    // Written after LoadSlot, so the field takes over whatever scene id the load leaves behind.
    QelgSystem->SceneId = kSceneField;
    QelgSystem->CurrentMusic.FadeIn = 0;
    TQelMusic music;
    music.Assign(QelgSystem->CurrentMusic);
    QelgSystem->PlayMusic(music, true);
    if (QelgMap) QelgMap->Events.RefreshPages();
    // Called on the field scene so that its own Draw paints the fade. From brightness 0, steps of
    // 3 take 34 frames.
    if (FieldScene) FieldScene->FadeIn(3);
}

void TQelSaveFileScene::Draw()
{
    if (!Opened) return;
    TNimbraBoard& board = Screen();
    for (int slot = 1; slot <= SlotCount; ++slot) {
        TQelSaveFileWindow& w = Panel(slot);
        w.Y = PanelY(slot);
        // Panels far outside the screen are not drawn at all.
        if (w.Y > -PanelHeight && w.Y < 240) w.Draw();
    }
    HelpWindow.Draw();
    TQelSystemGraphic& graphic = QelgSystem->SystemGraphic;
    const uint32_t background = graphic.BackgroundColor();
    // The strips and the help window are painted after the panels to cover those sliding out of
    // the list area, which spans y 40 to 232, three panels of 64.
    board.FillRect(Bounds(0, 32, 320, 8), background);
    board.FillRect(Bounds(0, 232, 320, 8), background);
    // The arrows blink, 20 frames on and 20 off, starting visible because Open resets the counter.
    if ((FrameCounter / 20) % 2 == 0) {
        if (TopSlot > 1) graphic.DrawUpArrow(board, 152, 32);
        if (TopSlot < SlotCount - 2) graphic.DrawDownArrow(board, 152, 232);
    }
}
