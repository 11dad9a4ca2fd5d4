#pragma once
// The long-lived objects of start-up that the run-time state stands on, for
// tests that run a game without the main form: the map tree, the current
// map with its tile and character graphics, the database, the message pool
// and the message window, loaded from the game in `folder`.
#include <string>

#include "database/QD_Database.h"
#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "database/QD_Resource.h"
#include "graphics/GR_ChipSet.h"
#include "interpreter/QGD_SaveData.h"
#include "scenes/GameWindows.h"
#include "state/StartupFlags.h"

namespace testsupport {

// GameFolder := folder (a writable game folder), then the objects above.
inline void loadGameObjects(const std::string& folder)
{
    GameFolder = folder;
    ExeIsReadOnly = false;
    QelMapTree = new TQelMapTreeList();
    QelMap = new TQelMap();
    InstallMapGraphics(*QelMap);
    QelMapTree->Load();
    QelDatabaseRoot = new TQelDatabaseRoot();
    QelDatabaseRoot->Load();
    MessagePoolInstance = new TQelMessagePool();
    MessageWindowInstance = new TQelMessageWindow();
}

// Frees the save data (when there is one) and the objects above, and
// forgets the game folder.
inline void freeGameObjects()
{
    delete QelgSaveData;
    QelgSaveData = nullptr;
    delete MessageWindowInstance;
    MessageWindowInstance = nullptr;
    delete MessagePoolInstance;
    MessagePoolInstance = nullptr;
    delete QelDatabaseRoot;
    QelDatabaseRoot = nullptr;
    delete QelMap;
    QelMap = nullptr;
    delete QelMapTree;
    QelMapTree = nullptr;
    GameFolder.clear();
}

}  // namespace testsupport
