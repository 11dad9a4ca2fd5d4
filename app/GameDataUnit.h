#pragma once
// The main block, the main form, start-up and the main loop of the player.
//
// Start-up: ProgramMain records the game folder, checks for the runtime
// package, creates the main form (FormCreate: display component, command
// line, window or full screen, title), shows it (FormShow: every long-lived
// object) and runs the application. The display component's idle handler
// calls NimbraDrawMain, the main loop, which resets the game and then runs
// one scene per frame until a reset or the end of the application unwinds
// it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/MultiInput.h"
#include "media/NimbraDraw.h"
#include "state/StartupFlags.h"

// ----------------------------------------------------- start-up globals

// BattleTestMode, TestPlayMode, ShowStartLogo, ShowTitleScreen,
// ExeIsReadOnly and GameFolderName: state/StartupFlags.h. NimbraDrawInstance
// and MultiInputInstance: with their classes in media/.

// The test-play keyword of the command line.
inline constexpr const char* TestPlayKeyword = "PLOWSKAR";

// The arguments after the program name; ParamStr(i) is argument i (1-based),
// "" when missing.
extern std::vector<std::string> CommandLineArguments;
std::string ParamStr(int index);
// Sets the command-line globals from arguments 1..3 (exact, case-sensitive).
void ParseCommandLine();

// The game's title from the ini file named after the executable:
// [Velmor] GameTitle, default "Untitled" (CP932).
std::string ReadGameTitle();

// Unless the game carries all its assets, the runtime package must be
// there; otherwise the Halvane message is shown and false returned.
bool CheckRuntimePackage();

class TFormQelGameMain : public TForm {
public:
    TFormQelGameMain();
    ~TFormQelGameMain() override;

    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    void FormDestroy();

    // The main loop (the display component's OnMain).
    void NimbraDrawMain();
    // Start or restart of a game run.
    void ResetGame();

    std::unique_ptr<TNimbraDraw> NimbraDraw;  // owned by the form
    std::unique_ptr<TMultiInput> MultiInput;
    bool Destroyed = false;
};
extern TFormQelGameMain* FormQelGameMain;

// One pass of the main loop: count, input, the scene's update, then draw,
// present and wait unless the update changed the scene.
void MainLoopPass();
// False once a battle test's battle is over.
bool MainLoopContinues();
// Battle-test set-up from arguments 4 to 7.
void SetupBattleTest();

// Places for the objects of the game's later layers.
// FormShow, after the input object: map tree and current map, database,
// save data, message pool and window, the nine scenes.
void CreateGameObjects();
// ResetGame steps 3 to 5: run-time state, message pool and window, scenes.
void ResetGameObjects();
// FormDestroy, after the input object, in creation order.
void FreeGameObjects();
// Audio facade: created first in FormShow, stopped by ResetGame, freed by
// FormCloseQuery and FormDestroy.
void CreateAudio();
void StopAudio();
void FreeAudio();
// The scene of an id: its per-frame update, its drawing, and whether it
// must be drawn even while lagging. An id without a scene does nothing.
inline constexpr int SceneCount = 9;
class TQelScene;
TQelScene* SceneOfId(int sceneId);
void SceneUpdate(int sceneId);
void SceneDraw(int sceneId);
bool SceneForcesDraw(int sceneId);

// The window icon (the built-in resource) as 32-bit ARGB pixels.
std::vector<uint32_t> ApplicationIcon(int& width, int& height);

// Creates the main form and runs FormCreate and FormShow; the caller then
// runs NimbraDrawInstance->Run() and DestroyMainForm().
TFormQelGameMain* CreateMainForm();
void DestroyMainForm();

// Runs the program; returns the process exit status.
int ProgramMain(int argc, char** argv);
