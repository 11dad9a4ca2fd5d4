#pragma once
// Live events: the run-time side of the events of the loaded map file. Each
// follows the highest page whose conditions hold, moves by that page's move
// type, asks the main interpreter to run the page's script when its trigger
// fires, and runs the script itself every frame when the page is a parallel
// process. TQelgEvent is the list of them, owned by the live map and saved
// inside its save entry.
#include <cstdint>

#include "database/Catalog.h"
#include "database/QD_Event.h"
#include "state/QGD_Character.h"
#include "state/ScripterLink.h"

class TQelgEventItem : public TQelgCharacter {
public:
    // Triggers of a page.
    enum : int { trDecisionKey = 0, trTouched = 1, trTouching = 2, trAutomatic = 3, trParallel = 4, trNone = 5 };

    explicit TQelgEventItem(int id);

    // ------------------------------------------------------------ saved
    bool StartRequest = false;
    int32_t PageRouteIndex = 0;
    bool StartedByKey = false;

    // -------------------------------------------------------- not saved
    TQelEventItem* MapEvent = nullptr;      // the map file's event of this id
    TQelEventPageItem* Page = nullptr;      // the active page, or none
    TQelgRegularScripterPtr Scripter;       // the parallel-process interpreter

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

    int ActivePageId() const { return Page ? Page->Id : 0; }
    int GetTrigger() const { return Page ? int(Page->Trigger) : int(trNone); }
    // The page whose conditions hold now (highest number first), or none.
    TQelEventPageItem* FindPage() const;
    void RefreshPage();
    void RequestStart();
    bool CheckTouchHero();
    bool CheckBumpHero();

    bool Step(int direction) override;
    void UpdateFacing() override;
    void UpdateIdle() override;
    void Update() override;
    void Draw(TNimbraBoard& board) override;

protected:
    void AfterLoad() override;

private:
    void BindMapEvent();
    void ApplyPage(TQelEventPageItem* page);
    void StartBy(bool byKey);
};

class TQelgEvent : public TCatalogOf<TQelgEventItem> {
public:
    // Raise "Event script referenced an event that does not exist.".
    TQelgEventItem* EventAt(int index) const;
    TQelgEventItem* EventById(int id) const;
    void RefreshPages();
    // The saved list only when the party's map save counter matches the
    // map file now loaded; saved ids the map file lacks are dropped.
    void LoadFromStream(TReadStream& s) override;
};

// Whether an event page's conditions hold now.
bool PageConditionsHold(const TQelEventCondition& c);
