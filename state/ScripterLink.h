#pragma once
// The map world's link to the event-script interpreter, which sits a layer
// above it: live events and live common events each own a parallel-process
// interpreter, and characters, events and the party walker ask whether the
// main interpreter is running. Everything the world needs of the
// interpreter goes through these few functions, defined beside the
// interpreter itself; a world built without the interpreter gets none
// (CreateRegularScripter gives nullptr) and every call on a missing one does
// nothing.
#include <memory>

#include "database/Catalog.h"

class TQelEventScriptList;
class TQelgRegularScripter;

struct TQelgRegularScripterDeleter {
    void operator()(TQelgRegularScripter* scripter) const;
};
using TQelgRegularScripterPtr = std::unique_ptr<TQelgRegularScripter, TQelgRegularScripterDeleter>;

// A new parallel-process interpreter (reset), or nullptr without one.
TQelgRegularScripterPtr CreateRegularScripter();
// The interpreter as a chunk list for the save files; nullptr for none.
TCatalogBaseItem* ScripterRecord(TQelgRegularScripter* scripter);
bool ScripterIsRunning(const TQelgRegularScripter* scripter);
// Reset, then one frame holding a copy of the script for that event id
// (0: no map event).
void ScripterStart(TQelgRegularScripter* scripter, int eventId, const TQelEventScriptList& script);
// One frame of the parallel pass.
void ScripterUpdate(TQelgRegularScripter* scripter);
void ScripterReset(TQelgRegularScripter* scripter);

// The field's main interpreter holds a script (false when there is none).
bool MainScripterIsRunning();
