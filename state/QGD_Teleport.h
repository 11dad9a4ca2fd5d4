#pragma once
// The teleport destinations that events register (one per map id) and the
// escape point (id 0), which the teleport and escape skills use. Saved as
// one list (entry 110 of a save file).
#include <cstdint>

#include "database/Catalog.h"

class TQelgTeleportItem : public TCatalogItem {
public:
    // The id is the map id it was registered for; 0 is the escape point.
    explicit TQelgTeleportItem(int id) : TCatalogItem(id) { Reset(); }

    int32_t MapId = 0;
    int32_t X = 0, Y = 0;
    bool SwitchOn = false;  // turn switch SwitchId on on arrival
    int32_t SwitchId = 0;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
    // Leaves any vehicle and takes the party there (an area's parent map),
    // facing down; turns the switch on; the live events choose their pages
    // again.
    void Execute();
};

// Kept in ascending id order, so the escape point is always at index 0.
class TQelgTeleport : public TCatalogOf<TQelgTeleportItem> {
public:
    TQelgTeleport() { Reset(); }

    // Only the escape point.
    void Reset();
    // The list's load; ids below 0 are dropped and the escape point made
    // again when the file had none.
    void LoadFromStream(TReadStream& s) override;

    TQelgTeleportItem& GetEscapePoint() const;
    // Raise "Assertion failure (QGD_Teleport)" when missing.
    TQelgTeleportItem& DestinationAt(int index) const;
    TQelgTeleportItem& DestinationByMapId(int mapId) const;
    // Gets or creates the point of the map; nothing for a map id of 0 or
    // less (the escape point is set field by field).
    void AddPoint(int mapId, int x, int y, bool switchOn, int switchId);
    void RemovePoint(int mapId);
};

// The one teleport list. The save data creates, resets and frees it.
extern TQelgTeleport* QelgTeleport;
