#include "scenes/QS_GameOver.h"

#include "media/MultiInput.h"
#include "media/NimbraDraw.h"
#include "database/QD_Database.h"
#include "database/QD_System.h"
#include "graphics/PictureLookup.h"

TQelGameOverScene* GameOverScene = nullptr;

TQelGameOverScene::TQelGameOverScene() { Reset(); }

TQelGameOverScene::~TQelGameOverScene() = default;

void TQelGameOverScene::Reset()
{
    TQelScene::Reset();
    Opened = false;
    Picture.FreePixels();
}

void TQelGameOverScene::Open()
{
    Picture.SetSize(320, 240);
    // A name that matches no file ends the program with the loader's error;
    // an empty name leaves the picture cleared at its size: black.
    LoadPictureFile(Picture, QelSystem->GameOverGraphic, "GameOver");
    Opened = true;
    FadeIn(1);  // 100 frames from a black screen; presses meanwhile are dropped
}

void TQelGameOverScene::Close()
{
    FadeOut(1);
    Reset();
    NimbraDrawInstance->Reset();  // the next game run starts at the title
}

void TQelGameOverScene::Update()
{
    if (!Opened) Open();
    if (MultiInputInstance && (MultiInputInstance->Pressed & (IB_DECISION | IB_CANCEL))) Close();
}

void TQelGameOverScene::Draw()
{
    if (!Opened) return;
    TNimbraBoard& board = Screen();
    board.FillRect(TRect{0, 0, 320, 240}, 0);
    board.DrawSheet(0, 0, Picture, Picture.GetBoundsRect());
}
