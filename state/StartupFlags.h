#pragma once
// What the command line and the game folder decided at start-up. The main
// form sets them; the run-time state, the interpreter and the scenes read
// them.
#include <string>

extern bool BattleTestMode;   // argument 1 is "BattleTest"
extern bool TestPlayMode;     // battle test, or argument 1 is the test-play keyword
extern bool ShowStartLogo;    // not test play: the title shows the built-in logo once
extern bool ShowTitleScreen;  // argument 2 is not "HideTitle"
extern bool ExeIsReadOnly;    // the game folder cannot be written: saves go elsewhere
extern std::string GameFolderName;  // last component of the game folder
