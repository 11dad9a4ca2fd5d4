// The party info and the teleport points with the live world: timer seconds
// that make the live events choose their pages again, and a teleport to a
// registered destination.
#include <gtest/gtest.h>

#include "database/QD_MapTree.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Teleport.h"
#include "tests/state/WorldFixture.h"

namespace {

class PartyWorld : public worldtest::World {
protected:
    void SetUp() override
    {
        World::SetUp();
        QelgTeleport = &teleports;
    }
    void TearDown() override
    {
        QelgTeleport = nullptr;
        World::TearDown();
    }
    TQelgTeleport teleports;
};

TEST_F(PartyWorld, EachShownSecondOfATimerRefreshesThePages)
{
    AddEvent(1, 5, 5);
    // Page 2 holds while timer 1 shows at most 88 seconds.
    TQelEventPageItem& p2 = *file->MapEvents.FindById(1)->Pages.GetOrCreate(2);
    p2.Condition.Flags = TQelEventCondition::cfTimer1;
    p2.Condition.Timer1Seconds = 88;
    p2.Script.Add(0, 0);
    QelgPartyInfo->SetTimer(0, 90);
    QelgPartyInfo->StartTimer(0, true, false);
    Enter(0, 0);
    ASSERT_EQ(Event(1).ActivePageId(), 1);
    for (int frame = 1; frame <= 120; ++frame) {
        QelgPartyInfo->UpdateTimers();
        // 88 seconds are shown from the 120th frame on.
        ASSERT_EQ(Event(1).ActivePageId(), frame < 120 ? 1 : 2) << frame;
    }
}

TEST_F(PartyWorld, ATeleportTakesThePartyToTheDestination)
{
    // Map 2 is an area of map 1: the party goes to map 1.
    TQelMapTreeEntry& area = *QelMapTree->GetOrCreate(2);
    area.ParentId = 1;
    area.EntryKind = EntryKindArea;
    Enter(0, 0);
    party->Direction = party->Facing = 0;
    party->InVehicle = true;  // riding the boat
    party->VehicleKind = 1;
    QelgTeleport->AddPoint(2, 7, 4, true, 6);
    QelgTeleport->DestinationByMapId(2).Execute();
    EXPECT_EQ(party->MapId, 1);
    EXPECT_EQ(party->X, 7);
    EXPECT_EQ(party->Y, 4);
    EXPECT_EQ(party->Direction, 2);
    EXPECT_EQ(party->Facing, 2);
    EXPECT_TRUE(QelgSystem->GetSwitch(6));
    EXPECT_FALSE(party->InVehicle);
    EXPECT_EQ(party->VehicleKind, 0);
}

}  // namespace
