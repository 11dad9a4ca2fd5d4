#include "scenes/QS_Title.h"

#include <algorithm>
#include <memory>
#include <string>

#include "media/MultiInput.h"
#include "media/NimbraDraw.h"
#include "state/StartupFlags.h"
#include "database/QD_Database.h"
#include "database/QD_Resource.h"
#include "database/QD_System.h"
#include "graphics/PictureLookup.h"
#include "platform/Events.h"
#include "platform/Resources.h"
#include "interpreter/QGD_SaveData.h"
#include "platform/Timers.h"
#include "scenes/QS_Field.h"
#include "scenes/QS_SaveFile.h"
#include "state/QGD_System.h"

TQelTitleScene* TitleScene = nullptr;

namespace {

constexpr int kSceneField = 0;
constexpr int kSceneSaveFile = 5;

// Colours of the command words: normal, and greyed out.
constexpr int kColorNormal = 0;
constexpr int kColorDisabled = 3;

// The close message to the main form: handled from the message loop of a
// later frame wait, like a click on the window's close box.
void PostCloseToMainForm()
{
    auto id = std::make_shared<platform::TimerId>(0);
    *id = platform::startTimer(1, [id] {
        platform::stopTimer(*id);
        if (platform::EventSink* sink = platform::eventSink()) sink->onCloseRequest();
    });
}

// The start of a new game: every run-time state object at its new-game
// values, the party at its start position, then the field fading in by 3
// per frame.
void StartNewGameOnField()
{
    QelgSaveData->StartNewGame();
    if (FieldScene) FieldScene->FadeIn(3);
}

}  // namespace

bool AnySaveSlotHoldsAGame()
{
    // A missing or unreadable file leaves its slot out.
    for (int slot = 1; slot <= TQelgSaveData::SlotCount; ++slot)
        if (QelgSaveData->ReadSlotHeader(slot) && QelgSaveHeader->SaveTime > 0) return true;
    return false;
}

TQelTitleScene::TQelTitleScene() { Reset(); }

TQelTitleScene::~TQelTitleScene() = default;

void TQelTitleScene::Reset()
{
    TQelScene::Reset();
    Opened = false;
    FirstVisit = true;
    Picture.FreePixels();
    CommandWindow.Close();
}

void TQelTitleScene::ShowLogo()
{
    FadeIn(10);
    NimbraDrawInstance->ResetTiming();
    for (int i = 0; i < 20; ++i) DrawFrame();
    for (int i = 0; i < 60; ++i) {
        if (MultiInputInstance) {
            MultiInputInstance->Update();
            if (MultiInputInstance->Held & IB_DECISION) break;
        }
        DrawFrame();
    }
    FlushInput();
    FadeOut(10);
}

void TQelTitleScene::Open()
{
    Opened = true;
    Picture.SetSize(320, 240);
    if (FirstVisit && ShowStartLogo) {
        for (int i = 0; i < 10; ++i) DrawFrame();
        Picture.LoadFromXyzResource(platform::loadResource("LOGO1"), true);
        ShowLogo();
        ShowStartLogo = false;
    }

    ContinueEnabled = AnySaveSlotHoldsAGame();

    // An empty name leaves the picture cleared at its size: black.
    LoadPictureFile(Picture, QelSystem->TitleGraphic, "Title");

    if (ShowTitleScreen) QelgSystem->PlayMusic(QelgSystem->GetTitleMusic(), false);

    const TQelVocabulary& words = *QelVocabulary;
    size_t longest = std::max({words.NewGame.size(), words.Continue.size(), words.Shutdown.size()});
    int w = 6 * static_cast<int>(longest) + 16;

    if (ShowTitleScreen && FirstVisit) FadeIn(3);

    if (ShowTitleScreen) CommandWindow.Setup(160 - w / 2, 148, w, 64, FirstVisit);
    else CommandWindow.Setup(160 - w / 2, 88, w, 64, false);

    CommandWindow.DrawText(8, 8, words.NewGame, kColorNormal, true);
    CommandWindow.DrawText(8, 24, words.Continue, ContinueEnabled ? kColorNormal : kColorDisabled, true);
    CommandWindow.DrawText(8, 40, words.Shutdown, kColorNormal, true);

    CommandWindow.SetActive(true);
    if (!FirstVisit) CommandWindow.SetCursor(tcContinue);
    FadeIn(20);
}

void TQelTitleScene::Close()
{
    FadeOut(20);
    Screen().Clear();
    Present();
    Reset();
    FirstVisit = false;
}

void TQelTitleScene::Update()
{
    if (!Opened) Open();
    CommandWindow.Update();
    bool decided = MultiInputInstance && (MultiInputInstance->Pressed & IB_DECISION);
    if (!CommandWindow.IsOpen() || !decided) return;

    switch (CommandWindow.Cursor) {
    case tcNewGame:
        QelgSystem->PlaySound(QelgSystem->GetDecisionSound());
        QelgSystem->FadeOutMusic(800);
        Close();
        for (int i = 0; i < 48; ++i) WaitFrame();
        QelgSystem->StopMusic();
        for (int i = 0; i < 16; ++i) WaitFrame();
        QelgSystem->SceneId = kSceneField;
        StartNewGameOnField();
        break;
    case tcContinue:
        if (ContinueEnabled) {
            QelgSystem->PlaySound(QelgSystem->GetDecisionSound());
            Close();
            QelgSystem->SceneId = kSceneSaveFile;
            if (SaveFileScene) SaveFileScene->SaveMode = false;
        } else {
            QelgSystem->PlaySound(QelgSystem->GetBuzzerSound());
        }
        break;
    case tcShutDown:
        QelgSystem->PlaySound(QelgSystem->GetDecisionSound());
        QelgSystem->FadeOutMusic(400);
        FadeOut(4);
        PostCloseToMainForm();
        break;
    default:
        break;
    }
}

void TQelTitleScene::Draw()
{
    if (!Opened) return;
    TNimbraBoard& board = Screen();
    board.FillRect(TRect{0, 0, 320, 240}, QelgSystem->SystemGraphic.BackgroundColor());
    if (ShowStartLogo || ShowTitleScreen) board.DrawSheet(0, 0, Picture, Picture.GetBoundsRect());
    CommandWindow.Draw();
}
