// Vehicles: where each kind may go, start positions and graphics, boarding
// and leaving the boat, the airship's rise, flight and landing rule, the
// animation and the saved chunk list.
#include "state/QGD_Ship.h"

#include <gtest/gtest.h>

#include "tests/state/WorldFixture.h"
#include "tests/support/RecordChunks.h"

namespace {

using namespace worldtest;

// Tests edit the map being written and place vehicles by hand on top of the fixture's 20 by 15
// floor map. Coast, Lower, Upper and AddEvent change only that written map, so the live map sees
// them after Enter, or after a save followed by LoadMap.
class Vehicles : public World {
protected:
    // Land in columns 0..5 and 10..19, water in 6..9 (rows all).
    void Coast()
    {
        for (int y = 0; y < 15; ++y)
            for (int x = 6; x <= 9; ++x) Lower(x, y, kWater);
    }
    // Sets the fields directly, with no passability check and no map loading. Map 1 matches the
    // default of Enter, so the vehicle shares the party's map.
    void Place(TQelgShip& v, int x, int y)
    {
        v.MapId = 1;
        v.X = x;
        v.Y = y;
    }
};

TEST_F(Vehicles, EachKindGoesWhereItsTerrainFlagAndTheUpperTileAllow)
{
    Coast();
    Upper(8, 3, kRoof);  // water under a tile that does not let the lower decide
    AddEvent(1, 7, 8).Layer = 1;
    Enter(15, 5);
    // CanMove judges the tiles passed to it, not the vehicle's position: the ship stands at 7,5
    // but is asked about 7,7 to 7,8. The target need not be adjacent either.
    Place(*boat, 7, 3);
    Place(*ship, 7, 5);
    Place(*airship, 3, 8);
    EXPECT_FALSE(boat->CanMove(7, 3, 8, 3)) << "no 0x10 flag above the water";
    EXPECT_TRUE(boat->CanMove(7, 3, 7, 4));
    EXPECT_FALSE(boat->CanMove(7, 3, 5, 3)) << "land";
    EXPECT_FALSE(ship->CanMove(7, 7, 7, 8)) << "an event on the vehicle's layer";
    EXPECT_TRUE(airship->CanMove(3, 8, 7, 8)) << "the airship ignores characters";
    EXPECT_TRUE(airship->CanMove(3, 8, 8, 3)) << "and the tiles";
    // The terrain record is changed after the map was loaded, so the check has to read the
    // database at the time of the call. Tile 7,4 is water, which is terrain 2. Column 20 is
    // outside because the map's columns run from 0 to 19.
    QelGround->GroundById(2)->AirshipPassable = false;
    EXPECT_FALSE(airship->CanMove(3, 8, 7, 4)) << "but not its terrain flag";
    EXPECT_FALSE(airship->CanMove(3, 8, 20, 8)) << "nor the map's edge";
    // A below-layer event showing a closed tile on the water blocks it.
    TQelgEventItem& e = Event(1);
    e.Layer = 0;
    // With no sheet name the event shows an upper tile picked by SheetIndex: 3 is tile 10003 and 4
    // is tile 10004.
    e.SheetName.clear();
    e.SheetIndex = 3;  // kBlock
    EXPECT_FALSE(boat->CanMove(7, 7, 7, 8));
    e.SheetIndex = 4;  // shows water: lets the tile below decide
    EXPECT_TRUE(boat->CanMove(7, 7, 7, 8));
    // The party never blocks its own vehicle.
    party->X = 7;
    // This is the very tile the boat is asked to enter.
    party->Y = 4;
    EXPECT_TRUE(boat->CanMove(7, 3, 7, 4));
}

TEST_F(Vehicles, ANewGameStartsThemAtTheTreesPositionsFacingLeft)
{
    // The start positions must be set before the vehicles are built, because the constructor reads
    // them. The fixture's own three were built earlier, so this test makes new ones.
    tree->StartPositions.SetPosition(1, 3, 4, 5);
    tree->StartPositions.SetPosition(3, 2, 9, 9);
    TQelgShip b(1), a(3);
    EXPECT_EQ(b.MapId, 3);
    EXPECT_EQ(b.X, 4);
    EXPECT_EQ(b.Y, 5);
    EXPECT_EQ(b.Facing, 3);
    EXPECT_EQ(b.Direction, 3);
    EXPECT_EQ(b.Speed, 4);
    EXPECT_EQ(a.MapId, 2);
    EXPECT_EQ(a.Speed, 5);
    EXPECT_EQ(a.ShipKind, 3);
}

TEST_F(Vehicles, TheDatabasesOwnGraphicClearsTheOverride)
{
    QelSystem->ShipGraphic = "Ships";
    QelSystem->ShipIndex = 1;
    TQelgShip s(2);
    EXPECT_EQ(s.SheetName, "Ships");
    s.SetGraphic("Other", 4);
    // A refresh must keep the override and not fall back to the database's graphic.
    s.RefreshGraphic();
    EXPECT_EQ(s.GetGraphicName(), "Other");
    EXPECT_EQ(s.SheetIndex, 4);
    s.SetGraphic("Ships", 2);
    EXPECT_EQ(s.GraphicOverrideName, "Ships") << "another index of the same sheet is an override";
    // Name and index both match the database again, so the override is dropped and chunk 111 must
    // be absent from the saved bytes below.
    s.SetGraphic("Ships", 1);
    EXPECT_TRUE(s.GraphicOverrideName.empty());
    const std::vector<uint8_t> bytes = s.SaveToBytes();
    for (const auto& [id, body] : testsupport::ChunksOf(bytes)) EXPECT_NE(id, 111);
    // A saved kind is not taken: the object keeps its own.
    TQelgShip ship2(2);
    // The kind is changed only so that the saved data disagrees with the object that loads it.
    ship2.ShipKind = 3;
    TQelgShip boat2(1);
    boat2.LoadFromBytes(ship2.SaveToBytes());
    EXPECT_EQ(boat2.ShipKind, 1);
    EXPECT_EQ(boat2.Speed, 4);
}

TEST_F(Vehicles, ThePartyBoardsSailsAndLeavesTheBoat)
{
    Coast();
    QelgSystem->MusicOverrides[TQelgSystem::msBoat].FileName = "Sea";
    QelgSystem->CurrentMusic.FileName = "Field";
    Enter(5, 5);
    Place(*boat, 6, 5);
    // Direction 1 is right: from 5,5 the party faces the boat at 6,5. The boat is boarded from the
    // neighbouring tile, unlike the airship, which is boarded from its own.
    party->Direction = party->Facing = 1;
    Press(IB_DECISION);
    Frame();
    EXPECT_TRUE(party->Boarding);
    EXPECT_EQ(party->VehicleKind, 1);
    EXPECT_EQ(party->X, 6);
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, "Sea");
    EXPECT_EQ(QelgSystem->MusicBeforeBoarding.FileName, "Field");
    // The position changes in the first frame, but InVehicle is set only once the boarding step is
    // over; ten frames are enough for that.
    Frames(10);
    EXPECT_TRUE(party->InVehicle);
    EXPECT_FALSE(party->Boarding);
    EXPECT_EQ(party->Facing, 3);
    // Sailing: the boat goes where the party goes, over water only.
    Hold(6);
    // Far more frames than the three tiles from column 6 to 9 need, so the stop comes from the
    // land at column 10 and not from running out of time.
    Frames(40);
    Hold(0);
    EXPECT_EQ(party->X, 9) << "the coast stops the boat";
    EXPECT_EQ(boat->X, 9);
    // Leaving onto a party-layer event or a closed edge is refused.
    AddEvent(1, 10, 5);
    Lower(10, 6, kWall);
    Coast();
    // The map is saved and reloaded here without Enter, which would also reposition the party
    // while it is aboard.
    file->SaveToFile(game.path() + TQelBaseMapUnit::MapFileName(1));
    map->LoadMap(false);
    party->Direction = party->Facing = 1;
    EXPECT_FALSE(party->BoardOrLeaveVehicle());
    // Party and boat are moved together so that they still share a tile. Facing right from column
    // 9, row 5 meets the event, row 6 the wall, and row 7 plain floor.
    party->Y = boat->Y = 6;
    EXPECT_FALSE(party->BoardOrLeaveVehicle());
    party->Y = boat->Y = 7;
    EXPECT_TRUE(party->BoardOrLeaveVehicle());
    EXPECT_FALSE(party->InVehicle);
    EXPECT_TRUE(party->Leaving);
    EXPECT_EQ(party->X, 10);
    EXPECT_EQ(boat->X, 9) << "left where the party stepped off";
    EXPECT_EQ(boat->Facing, 3);
    EXPECT_EQ(QelgSystem->CurrentMusic.FileName, "Field");
    // As with boarding, the new position is set at once, while Leaving lasts until the step is
    // finished.
    Frames(20);
    EXPECT_FALSE(party->Leaving);
}

TEST_F(Vehicles, TheAirshipRisesFliesAndLandsOnlyWhereItMay)
{
    Coast();
    Enter(4, 5);
    Place(*airship, 4, 5);
    Press(IB_DECISION);
    Frame();
    EXPECT_TRUE(party->InVehicle);
    EXPECT_EQ(party->VehicleKind, 3);
    EXPECT_TRUE(party->Airborne);
    EXPECT_TRUE(airship->Airborne);
    EXPECT_FALSE(party->BoardOrLeaveVehicle()) << "no landing while it rises";
    EXPECT_EQ(airship->Descent, 0);
    // 32 frames of rising, during which the party waits.
    Hold(6);
    int waited = 0;
    // The limit of 100 keeps the test from hanging if Ascent never reaches 0.
    while (airship->Ascent > 0 && waited < 100) {
        Frame();
        ++waited;
        EXPECT_EQ(party->X, 4);
    }
    EXPECT_EQ(waited, 32) << "256 down by 8 a frame after the boarding frame";
    Frames(30);  // fly over the water
    Hold(0);
    Frames(10);
    ASSERT_GE(party->X, 6);
    // Landing on water fails at the end of the descent: it climbs again.
    party->X = airship->X = 7;
    // Row 5 of column 7 is water, whose terrain has AirshipLanding off. The button still starts a
    // descent, because the landing rule is applied only at its end.
    Press(IB_DECISION);
    Frame();
    EXPECT_EQ(airship->Descent, 256);
    // The frame of the button press leaves Descent at 256, and 32 frames of 8 bring it to 0. The
    // refusal then sets Ascent to 256 for a new climb.
    for (int i = 0; i < 32; ++i) Frame();
    EXPECT_TRUE(party->InVehicle);
    EXPECT_EQ(airship->Ascent, 256);
    // The climb takes 32 frames and must be over before the button can start another descent.
    for (int i = 0; i < 40; ++i) Frame();
    // Over land it lands.
    party->X = airship->X = 12;
    Press(IB_DECISION);
    // One frame for the button press and 32 for the descent.
    for (int i = 0; i < 33; ++i) Frame();
    EXPECT_FALSE(party->InVehicle);
    EXPECT_FALSE(party->Airborne);
    EXPECT_FALSE(airship->Airborne);
    EXPECT_EQ(party->Facing, 2);
    EXPECT_EQ(party->Speed, 4);
    EXPECT_EQ(airship->X, 12);
}

TEST_F(Vehicles, LandingNeedsAFreeTileWithOpenEdges)
{
    Enter(4, 5);
    // Set by hand so that the landing rule can be asked directly, without boarding or waiting for
    // the rise.
    party->Airborne = true;
    EXPECT_TRUE(party->CanLandAirship());
    Place(*boat, 4, 5);
    EXPECT_FALSE(party->CanLandAirship()) << "a boat stands there";
    boat->MapId = 2;
    EXPECT_TRUE(party->CanLandAirship()) << "a boat on another map does not count";
    Lower(4, 6, kWall);
    AddEvent(1, 5, 5);
    // The wall and the event reach the live map only through this second save and load.
    Enter(4, 5);
    party->Y = 6;
    EXPECT_FALSE(party->CanLandAirship()) << "closed lower tile";
    party->X = 5;
    party->Y = 5;
    EXPECT_FALSE(party->CanLandAirship()) << "an event";
    // An event that is not active leaves its tile free.
    Event(1).Active = false;
    EXPECT_TRUE(party->CanLandAirship());
    // Terrain 1 belongs to the floor tile the party is over, so this alone turns the previous
    // answer around.
    QelGround->GroundById(1)->AirshipLanding = false;
    EXPECT_FALSE(party->CanLandAirship()) << "the terrain forbids landing";
}

TEST_F(Vehicles, ForcedLeavingPutsEverythingBackOnFoot)
{
    Enter(4, 5);
    Place(*airship, 4, 5);
    ASSERT_TRUE(party->BoardOrLeaveVehicle());
    // Called while the airship is still rising, when BoardOrLeaveVehicle would refuse. The forced
    // way out works at once and starts no descent.
    party->ForceLeaveVehicle();
    EXPECT_FALSE(party->InVehicle);
    EXPECT_EQ(party->VehicleKind, 0);
    EXPECT_FALSE(party->Airborne);
    EXPECT_FALSE(airship->Airborne);
    EXPECT_EQ(airship->Descent, 0);
    EXPECT_EQ(party->Speed, 4);
}

TEST_F(Vehicles, AnimationStepsEveryTwelveFramesMovingAndSixteenStanding)
{
    Enter(4, 5);
    Place(*boat, 8, 8);
    // A StopCount above 0 counts as standing: 64 frames at 16 a step give 4 changes.
    // UpdateAnimation is called directly, so no movement update alters StopCount in between.
    boat->StopCount = 5;
    boat->Pattern = 0;
    int changes = 0;
    for (int i = 0; i < 64; ++i) {
        const int p = boat->Pattern;
        boat->UpdateAnimation();
        changes += boat->Pattern != p;
    }
    EXPECT_EQ(changes, 4);
    // Zero counts as moving: 48 frames at 12 a step give 4 changes again.
    boat->StopCount = 0;
    changes = 0;
    for (int i = 0; i < 48; ++i) {
        const int p = boat->Pattern;
        boat->UpdateAnimation();
        changes += boat->Pattern != p;
    }
    EXPECT_EQ(changes, 4);
    // An airship that is not airborne does not cycle; a single update puts its pattern back to 1.
    airship->Pattern = 3;
    airship->UpdateAnimation();
    EXPECT_EQ(airship->Pattern, 1) << "on the ground";
}

}  // namespace
