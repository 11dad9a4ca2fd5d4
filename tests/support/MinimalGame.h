#pragma once
// Writes the data files of an empty game (a database and a map tree at their
// reset values) into a folder, so the start-up has something to load.
#include <string>

#include "database/QD_Database.h"
#include "database/QD_MapTree.h"
#include "database/StreamUtils.h"
#include "platform/Files.h"

namespace testsupport {

inline void writeMinimalGameData(const std::string& folder)
{
    {
        TQelDatabaseRoot root;  // every table at its reset value
        TWriteStream s;
        root.SaveToStream(s);
        platform::writeFileAtomic(folder + "Velmor.qdb", s.Data());
    }
    TQelMapTreeList tree;
    tree.SaveToFile(folder + "Velmor.qmt");
}

}  // namespace testsupport
