/*
 * Holds the start-up flags, preset as for a start without arguments.
 */
#include "state/StartupFlags.h"

bool BattleTestMode = false;
bool TestPlayMode = false;
bool ShowStartLogo = true;
bool ShowTitleScreen = true;
bool ExeIsReadOnly = false;
std::string GameFolderName;
