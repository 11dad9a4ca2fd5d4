#include "state/ScripterLink.h"

// Without the interpreter there are no parallel-process interpreters and the
// main interpreter is always idle.

void TQelgRegularScripterDeleter::operator()(TQelgRegularScripter*) const {}

TQelgRegularScripterPtr CreateRegularScripter() { return nullptr; }
TCatalogBaseItem* ScripterRecord(TQelgRegularScripter*) { return nullptr; }
bool ScripterIsRunning(const TQelgRegularScripter*) { return false; }
void ScripterStart(TQelgRegularScripter*, int, const TQelEventScriptList&) {}
void ScripterUpdate(TQelgRegularScripter*) {}
void ScripterReset(TQelgRegularScripter*) {}
bool MainScripterIsRunning() { return false; }
