#pragma once
// Writes the data files of an empty game (a database and a map tree at their
// reset values) into a folder, so the start-up has something to load. With a
// start map, the tree holds map 1 (an empty map at its reset size) with the
// party's start position on it, so that a new game can begin.
#include <string>

#include "database/QD_Database.h"
#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "database/StreamUtils.h"
#include "platform/Files.h"

namespace testsupport {

inline void writeMinimalGameData(const std::string& folder, bool withStartMap = false)
{
    {
        TQelDatabaseRoot root;  // every table at its reset value
        TWriteStream s;
        root.SaveToStream(s);
        platform::writeFileAtomic(folder + "Velmor.qdb", s.Data());
    }
    TQelMapTreeList tree;
    if (withStartMap) {
        tree.GetOrCreate(1);
        tree.SetTreeOrderById();
        tree.StartPositions.SetPosition(0, 1, 0, 0);
        TQelMap map;
        map.SaveToFile(folder + TQelMap::MapFileName(1));
    }
    tree.SaveToFile(folder + "Velmor.qmt");
}

}  // namespace testsupport
