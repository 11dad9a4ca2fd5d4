#pragma once
// A small live world for the tests of map characters, the live map, live
// events, the party walker and the vehicles: a database with one tileset
// and two terrains, a map tree, a map file written into a temporary game
// folder and loaded through the party, the live map and its panorama, the
// party, the three vehicles, the system record, recording field and battle
// scenes and an input object whose buttons the test sets.
//
// Tiles of the test tileset:
//   lower 5000 floor (open, terrain 1)    5001 wall (closed, terrain 1)
//   lower 5002 water (closed, terrain 2: boats and ships, no landing)
//   upper 10000 nothing (0x1F: the lower tile decides)
//   upper 10001 open roof (0x0F: open, decides itself)
//   upper 10002 counter (0x40, closed)
//   upper 10003 closed block (0x00)
//   upper 10004 water surface (0x1F, the same as 10000)
// Heroes 1..3 with 100 HP, items 1..5; the party starts with hero 1.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/QD_ChipSet.h"
#include "database/QD_Database.h"
#include "database/QD_Event.h"
#include "database/QD_Item.h"
#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Player.h"
#include "database/QD_Resource.h"
#include "database/QD_System.h"
#include "media/MultiInput.h"
#include "platform/Random.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Battle.h"
#include "scenes/QS_Field.h"
#include "state/QGD_CommonEvent.h"
#include "state/QGD_Map.h"
#include "state/QGD_Party.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Picture.h"
#include "state/QGD_Player.h"
#include "state/QGD_Screen.h"
#include "state/QGD_Ship.h"
#include "state/QGD_System.h"
#include "tests/support/TempFolder.h"

namespace worldtest {

enum : int {
    kFloor = 5000,
    kWall = 5001,
    kWater = 5002,
    kNoUpper = 10000,
    kRoof = 10001,
    kCounter = 10002,
    kBlock = 10003,
};

// The field scene as the world calls it, recording.
class RecordingField : public TQelFieldScene {
public:
    int battles = 0;
    bool switchesScene = false;  // as the real one does: scene 2
    void StartBattle() override
    {
        ++battles;
        if (switchesScene) QelgSystem->SceneId = 2;
    }
    void QueueTeleport(int mapId, int x, int y, int direction) override
    {
        teleports.push_back({mapId, x, y, direction});
    }
    std::vector<std::vector<int>> teleports;
};

class World : public ::testing::Test {
protected:
    testsupport::TempFolder game;
    std::unique_ptr<TQelDatabaseRoot> root;
    std::unique_ptr<TQelMapTreeList> tree;
    std::unique_ptr<TQelMap> file;  // the map file being written
    std::unique_ptr<TQelMap> loaded;
    std::unique_ptr<TQelMessagePool> pool;
    std::unique_ptr<TQelgPlayer> heroes;
    std::unique_ptr<TQelgPartyInfo> partyInfo;
    std::unique_ptr<TQelgMap> map;
    std::unique_ptr<TQelgPanorama> panorama;
    std::unique_ptr<TQelgParty> party;
    std::unique_ptr<TQelgShip> boat, ship, airship;
    std::unique_ptr<TQelgCommonEvent> common;
    std::unique_ptr<RecordingField> field;
    std::unique_ptr<TQelBattleScene> battle;
    std::unique_ptr<TQelMessageWindow> message;
    std::unique_ptr<TMultiInput> input;

    void SetUp() override
    {
        platform::seedRandom(1234);
        GameFolder = game.path();
        root = std::make_unique<TQelDatabaseRoot>();
        TQelChipSetItem& cs = *QelChipSet->ChipSetById(1);
        cs.LowerPassability[18] = 15;
        cs.LowerPassability[19] = 0;
        cs.LowerPassability[20] = 0;
        cs.SetTerrainIdAt(18, 1);
        cs.SetTerrainIdAt(19, 1);
        cs.SetTerrainIdAt(20, 2);
        cs.UpperPassability[0] = 0x1F;
        cs.UpperPassability[1] = 0x0F;
        cs.UpperPassability[2] = 0x40;
        cs.UpperPassability[3] = 0x00;
        cs.UpperPassability[4] = 0x1F;
        TQelDatabaseRoot::ResetList(*QelGround, 2);
        TQelGroundItem& water = *QelGround->GroundById(2);
        water.BoatPassable = water.ShipPassable = true;
        water.AirshipLanding = false;
        TQelDatabaseRoot::ResetList(*QelMonGroup, 3);
        TQelDatabaseRoot::ResetList(*QelPlayer, 3);
        TQelDatabaseRoot::ResetList(*QelItem, 5);
        for (TQelPlayerItem& h : *QelPlayer)
            for (int level = 1; level <= 99; ++level) h.Curves.SetValueAt(0, level, 100);
        QelSystem->PartyCount = 1;
        QelSystem->Party = {1, 0};
        tree = std::make_unique<TQelMapTreeList>();
        QelMapTree = tree.get();
        TQelMapTreeEntry& e = *tree->GetOrCreate(1);
        e.EncounterSteps = 25;
        tree->SetTreeOrderById();
        CreateSystemRecord();
        pool = std::make_unique<TQelMessagePool>();
        MessagePoolInstance = pool.get();
        heroes = std::make_unique<TQelgPlayer>();
        QelgPlayer = heroes.get();
        partyInfo = std::make_unique<TQelgPartyInfo>();
        QelgPartyInfo = partyInfo.get();
        loaded = std::make_unique<TQelMap>();
        QelMap = loaded.get();
        map = std::make_unique<TQelgMap>();
        QelgMap = map.get();
        panorama = std::make_unique<TQelgPanorama>();
        QelgPanorama = panorama.get();
        party = std::make_unique<TQelgParty>();
        QelgParty = party.get();
        boat = std::make_unique<TQelgShip>(1);
        ship = std::make_unique<TQelgShip>(2);
        airship = std::make_unique<TQelgShip>(3);
        QelgBoat = boat.get();
        QelgShip = ship.get();
        QelgAirship = airship.get();
        common = std::make_unique<TQelgCommonEvent>();
        QelgCommonEvent = common.get();
        field = std::make_unique<RecordingField>();
        FieldScene = field.get();
        battle = std::make_unique<TQelBattleScene>();
        BattleScene = battle.get();
        message = std::make_unique<TQelMessageWindow>();
        MessageWindowInstance = message.get();
        input = std::make_unique<TMultiInput>();
        MultiInputInstance = input.get();
        NewMap(20, 15);
    }

    void TearDown() override
    {
        MultiInputInstance = nullptr;
        MessageWindowInstance = nullptr;
        BattleScene = nullptr;
        FieldScene = nullptr;
        QelgCommonEvent = nullptr;
        QelgBoat = QelgShip = QelgAirship = nullptr;
        QelgParty = nullptr;
        QelgPanorama = nullptr;
        QelgMap = nullptr;
        QelMap = nullptr;
        // Characters refer to the globals while they are destroyed.
        common.reset();
        boat.reset();
        ship.reset();
        airship.reset();
        party.reset();
        map.reset();
        QelgPartyInfo = nullptr;
        partyInfo.reset();
        QelgPlayer = nullptr;
        heroes.reset();
        MessagePoolInstance = nullptr;
        pool.reset();
        FreeSystemRecord();
        QelMapTree = nullptr;
        root.reset();
        GameFolder.clear();
    }

    // A fresh map file of floor tiles with nothing above them.
    TQelMap& NewMap(int width, int height, int loopMode = 0)
    {
        file = std::make_unique<TQelMap>();
        file->Width = width;
        file->Height = height;
        file->LowerLayer.Resize(width, height);
        file->UpperLayer.Resize(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                file->LowerLayer.SetTile(x, y, kFloor);
                file->UpperLayer.SetTile(x, y, kNoUpper);
            }
        file->SetLoopMode(loopMode);
        file->MapEvents.Clear();
        return *file;
    }
    void Lower(int x, int y, int tile) { file->LowerLayer.SetTile(x, y, tile); }
    void Upper(int x, int y, int tile) { file->UpperLayer.SetTile(x, y, tile); }

    // An event with one page whose script has a line to run.
    TQelEventPageItem& AddEvent(int id, int x, int y)
    {
        TQelEventItem& e = *file->MapEvents.GetOrCreate(id);
        e.X = x;
        e.Y = y;
        TQelEventPageItem& page = *e.Pages.GetOrCreate(1);
        page.Layer = 1;
        page.Script.Clear();
        page.Script.Add(10110, 0, "Hello");
        page.Script.Add(0, 0);
        return page;
    }

    // Writes the map file as map 1 and puts the party on it.
    void Enter(int x, int y, int mapId = 1)
    {
        file->SaveToFile(game.path() + TQelBaseMapUnit::MapFileName(mapId));
        party->MapId = 0;  // arriving from elsewhere: the map loads
        party->SetPosition(mapId, x, y);
    }

    TQelgEventItem& Event(int id) { return *map->Events.EventById(id); }

    // One field frame of character updates.
    void Frame()
    {
        for (int i = 0; i < map->CharacterCount(); ++i) map->CharacterAt(i)->UpdatedThisFrame = false;
        for (int i = 0; i < map->CharacterCount(); ++i) map->CharacterAt(i)->Update();
        input->Pressed = 0;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Holds a direction (2 down, 4 left, 6 right, 8 up) for the next frames.
    void Hold(int direction) { input->Direction = direction; }
    void Press(uint32_t button) { input->Pressed |= button; }
};

}  // namespace worldtest
