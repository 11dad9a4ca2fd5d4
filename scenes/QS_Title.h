#pragma once
// The title scene (scene id 6): the first scene of every game run. Once per
// program run, and never in test play, it shows the built-in logo; then the
// game's title picture with the title music and a three-row command window:
// new game, continue, shut down.
#include "media/NimbraSheet.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Scene.h"

class TQelTitleScene : public TQelScene {
public:
    // The command window's rows.
    enum TCommand { tcNewGame = 0, tcContinue = 1, tcShutDown = 2 };

    TQelTitleScene();
    ~TQelTitleScene() override;

    // True after every Reset, false once the scene was left through Close:
    // decides the logo, the slow fade-in and the window's opening animation.
    bool FirstVisit = true;
    // Some save slot holds a game.
    bool ContinueEnabled = false;
    TNimbraSheet Picture;  // 320x240: the logo, then the title picture
    TQelWindow CommandWindow;

    void Reset() override;
    void Open();
    void Close();
    // The logo already in Picture: fades in, stays 20 frames and up to 60
    // more unless the decision button is held, fades out.
    void ShowLogo();
    // Once per frame from the main loop.
    void Update() override;
    void Draw() override;
};

extern TQelTitleScene* TitleScene;

// Whether any of the fifteen save slots holds a game (a save time above 0).
bool AnySaveSlotHoldsAGame();
