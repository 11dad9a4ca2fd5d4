/*
 * Keeps one live item for each common event in the database, with ids running from 1 to the record
 * count. An item holds an interpreter but no pointer to its record, which it looks up by id
 * whenever it needs it. Parallel items run their own interpreter from the list's update, while
 * automatic ones merely report that they are ready and leave the start to the caller.
 */
#include "state/QGD_CommonEvent.h"

#include "database/QD_Database.h"
#include "database/QD_Event.h"
#include "database/QD_System.h"
#include "state/QGD_Party.h"
#include "state/QGD_System.h"

TQelgCommonEvent* QelgCommonEvent = nullptr;

namespace {

constexpr int kAutomatic = 3;
constexpr int kParallel = 4;

bool SwitchConditionHolds(const TQelCommonEventItem& e)
{
    return !e.SwitchCondition || (QelgSystem && QelgSystem->GetSwitch(e.SwitchId));
}

}  // namespace

TQelgCommonEventItem::TQelgCommonEventItem(int id) : TCatalogItem(id), Scripter(CreateRegularScripter()) {}

void TQelgCommonEventItem::Reset() { ScripterReset(Scripter.get()); }

void TQelgCommonEventItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    if (id == 1)
        if (TCatalogBaseItem* record = ScripterRecord(Scripter.get())) d.SetRecord(*record);
}

TQelCommonEventItem* TQelgCommonEventItem::Record() const
{
    return QelCommonEvent ? QelCommonEvent->FindById(Id) : nullptr;
}

void TQelgCommonEventItem::UpdateParallel()
{
    const TQelCommonEventItem* e = Record();
    if (!e || e->Trigger != kParallel || !SwitchConditionHolds(*e)) return;
    // An idle interpreter is started from the top and then updated in the same call, so a finished
    // script loops for as long as the switch holds.
    if (!ScripterIsRunning(Scripter.get())) ScripterStart(Scripter.get(), 0, e->Script);
    ScripterUpdate(Scripter.get());
}

bool TQelgCommonEventItem::IsAutoStartReady() const
{
    const TQelCommonEventItem* e = Record();
    // A script of one command or none counts as empty and does not report ready.
    return e && SwitchConditionHolds(*e) && e->Trigger == kAutomatic && e->Script.Count() > 1;
}

void TQelgCommonEvent::Reset()
{
    Clear();
    CreateMissing();
}

void TQelgCommonEvent::CreateMissing()
{
    const int n = QelCommonEvent ? QelCommonEvent->Count() : 0;
    for (int id = 1; id <= n; ++id) GetOrCreate(id);
}

void TQelgCommonEvent::LoadFromStream(TReadStream& s)
{
    // If the counters differ, nothing is read from the stream and the items already present stay.
    if (QelgParty && QelSystem && QelgParty->DatabaseSaveCounter == QelSystem->SaveCount) {
        TCatalogOf<TQelgCommonEventItem>::LoadFromStream(s);
        // Items the database no longer has are dropped.
        const int n = QelCommonEvent ? QelCommonEvent->Count() : 0;
        // Walking from the end keeps the indexes still to be visited valid after an erase.
        for (int i = Count() - 1; i >= 0; --i)
            if (ItemAt(i)->Id < 1 || ItemAt(i)->Id > n) Items.erase(Items.begin() + i);
    }
    CreateMissing();
}

TQelgCommonEventItem* TQelgCommonEvent::CommonEventAt(int index) const
{
    return RequireItem(ItemAt(index), "Event script referenced a common event that does not exist.");
}

void TQelgCommonEvent::UpdateParallel()
{
    for (TQelgCommonEventItem& e : *this) e.UpdateParallel();
}

bool TQelgCommonEvent::AnyAutoStartReady() const
{
    for (const TQelgCommonEventItem& e : *this)
        if (e.IsAutoStartReady()) return true;
    return false;
}
