// The map world's link to the interpreter (declared in state/, which sits
// below the interpreter): the parallel-process interpreters of live events
// and live common events, and the main interpreter's state.
#include "state/ScripterLink.h"

#include "interpreter/QGD_Scripter.h"

void TQelgRegularScripterDeleter::operator()(TQelgRegularScripter* scripter) const { delete scripter; }

TQelgRegularScripterPtr CreateRegularScripter() { return TQelgRegularScripterPtr(new TQelgRegularScripter()); }

TCatalogBaseItem* ScripterRecord(TQelgRegularScripter* scripter) { return scripter; }

bool ScripterIsRunning(const TQelgRegularScripter* scripter) { return scripter && scripter->IsRunning(); }

void ScripterStart(TQelgRegularScripter* scripter, int eventId, const TQelEventScriptList& script)
{
    if (scripter) scripter->Start(eventId, script);
}

void ScripterUpdate(TQelgRegularScripter* scripter)
{
    if (scripter) scripter->Update();
}

void ScripterReset(TQelgRegularScripter* scripter)
{
    if (scripter) scripter->Reset();
}

bool MainScripterIsRunning() { return QelgScripter && QelgScripter->IsRunning(); }
