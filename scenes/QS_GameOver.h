#pragma once
// The game-over scene (scene id 7): the game's game-over picture after the
// party was defeated; a key press returns the program to the title through
// the game reset.
#include "media/NimbraSheet.h"
#include "scenes/QS_Scene.h"

class TQelGameOverScene : public TQelScene {
public:
    TQelGameOverScene();
    ~TQelGameOverScene() override;

    TNimbraSheet Picture;  // 320x240

    void Reset() override;
    void Open();
    // Fades out and resets the game: never returns.
    [[noreturn]] void Close();
    // Once per frame from the main loop.
    void Update() override;
    void Draw() override;
};

extern TQelGameOverScene* GameOverScene;
