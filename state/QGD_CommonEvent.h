#pragma once
// Live common events: for each common event of the database, the run-time
// state a game needs: an interpreter of its own for those that run as
// parallel processes, and the test whether one is ready to start
// automatically. Saved as one list (entry 114 of a save file).
#include "database/Catalog.h"
#include "state/ScripterLink.h"

class TQelCommonEventItem;

class TQelgCommonEventItem : public TCatalogItem {
public:
    explicit TQelgCommonEventItem(int id);

    TQelgRegularScripterPtr Scripter;

    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
    void Reset() override;

    // The database's common event of this id, or nullptr.
    TQelCommonEventItem* Record() const;
    // Each field frame: a parallel common event whose switch condition
    // holds runs one frame of its interpreter (started again when idle).
    void UpdateParallel();
    bool IsAutoStartReady() const;
};

class TQelgCommonEvent : public TCatalogOf<TQelgCommonEventItem> {
public:
    TQelgCommonEvent() { Reset(); }

    // Items 1..n for the database's n common events.
    void Reset();
    // The saved list only when the party's database save counter matches
    // the database; then items 1..n made sure to exist.
    void LoadFromStream(TReadStream& s) override;
    // Raises "Event script referenced a common event that does not exist.".
    TQelgCommonEventItem* CommonEventAt(int index) const;
    void UpdateParallel();
    bool AnyAutoStartReady() const;

private:
    void CreateMissing();
};

// The live common events; owned by the save data.
extern TQelgCommonEvent* QelgCommonEvent;
