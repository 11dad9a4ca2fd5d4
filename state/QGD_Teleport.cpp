/*
 * Keeps the list of places the party can be taken to and carries out the jump itself. Points are
 * stored by map id through AddPoint, and Execute on a chosen point moves the party, sets the
 * arrival switch and refreshes the events. Reset, load and removal all keep entry 0, because
 * GetEscapePoint reads index 0.
 */
#include "state/QGD_Teleport.h"

#include "database/QD_MapTree.h"
#include "state/QGD_Map.h"
#include "state/QGD_Party.h"
#include "state/QGD_System.h"

TQelgTeleport* QelgTeleport = nullptr;

namespace {

[[noreturn]] void AssertionFailure() { throw Exception("Assertion failure (QGD_Teleport)"); }

}  // namespace

void TQelgTeleportItem::Reset()
{
    Name.clear();
    MapId = X = Y = SwitchId = 0;
    SwitchOn = false;
}

void TQelgTeleportItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetInteger(MapId, 0); break;
    case 2: d.SetInteger(X, 0); break;
    case 3: d.SetInteger(Y, 0); break;
    case 4: d.SetBoolean(SwitchOn, false); break;
    case 5: d.SetInteger(SwitchId, 0); break;
    }
}

void TQelgTeleportItem::Execute()
{
    int map = MapId;
    // An area's entry is replaced by its parent for the move; without a tree or an entry the
    // stored id is used as it is.
    if (QelMapTree)
        if (TQelMapTreeEntry* entry = QelMapTree->EntryById(MapId); entry && entry->IsArea()) map = entry->ParentId;
    if (QelgParty) {
        QelgParty->ForceLeaveVehicle();
        QelgParty->SetPosition(map, X, Y);
        QelgParty->Direction = QelgParty->Facing = 2;
    }
    if (SwitchOn && QelgSystem) QelgSystem->SetSwitch(SwitchId, true);
    // Comes last so that the pages are chosen with the new position and switch in place.
    if (QelgMap) QelgMap->Events.RefreshPages();
}

void TQelgTeleport::Reset()
{
    Clear();
    GetOrCreate(0);
}

void TQelgTeleport::LoadFromStream(TReadStream& s)
{
    try {
        TCatalog::LoadFromStream(s);
    } catch (...) {
        // A failed load leaves a fresh list with its escape point instead of half-read entries,
        // then passes the error on.
        Reset();
        throw;
    }
    while (Count() > 0 && ItemAt(0)->Id < 0) TCatalog::Items.erase(TCatalog::Items.begin());
    GetOrCreate(0);
}

TQelgTeleportItem& TQelgTeleport::GetEscapePoint() const { return DestinationAt(0); }

TQelgTeleportItem& TQelgTeleport::DestinationAt(int index) const
{
    TQelgTeleportItem* item = ItemAt(index);
    if (!item) AssertionFailure();
    return *item;
}

TQelgTeleportItem& TQelgTeleport::DestinationByMapId(int mapId) const
{
    TQelgTeleportItem* item = FindById(mapId);
    if (!item) AssertionFailure();
    return *item;
}

void TQelgTeleport::AddPoint(int mapId, int x, int y, bool switchOn, int switchId)
{
    if (mapId <= 0) return;
    TQelgTeleportItem* item = GetOrCreate(mapId);
    item->MapId = mapId;
    item->X = x;
    item->Y = y;
    item->SwitchOn = switchOn;
    item->SwitchId = switchId;
}

void TQelgTeleport::RemovePoint(int mapId)
{
    // Refusing id 0 keeps the escape point at index 0.
    if (mapId <= 0 || !FindById(mapId)) return;
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i]->Id == mapId) {
            Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}
