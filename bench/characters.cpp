// Frames of map-character updates: a 100x100 map with scattered walls, 200
// live events walking at random, toward the party and along routes, the
// party and the three vehicles. One benchmark iteration is one field frame
// of character updates (aim: well under 0.1 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "database/QD_ChipSet.h"
#include "database/QD_Database.h"
#include "database/QD_Event.h"
#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "database/QD_Resource.h"
#include "platform/Random.h"
#include "state/QGD_CommonEvent.h"
#include "state/QGD_Map.h"
#include "state/QGD_Party.h"
#include "state/QGD_Ship.h"
#include "state/QGD_System.h"

namespace {

// Owns a complete small game state for the benchmark. The unique_ptr members hold the objects,
// while the globals the game code reads are plain pointers into them, so only one World can be
// live at a time.
class World {
public:
    World()
    {
        // A fixed seed makes the random draws repeat from run to run, which keeps timings
        // comparable.
        platform::seedRandom(42);
        // The process id in the name keeps two benchmarks running at once out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("velmor-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // The map file name is appended directly to this string, so the trailing slash is
        // required.
        GameFolder = folder.string() + "/";
        root = std::make_unique<TQelDatabaseRoot>();
        TQelChipSetItem& cs = *QelChipSet->ChipSetById(1);
        cs.LowerPassability[19] = 0;  // 5001: wall
        tree = std::make_unique<TQelMapTreeList>();
        QelMapTree = tree.get();
        tree->GetOrCreate(1)->EncounterSteps = 0;
        CreateSystemRecord();
        TQelMap file;
        file.Width = file.Height = 100;
        file.LowerLayer.Resize(100, 100);
        file.UpperLayer.Resize(100, 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                // Since 7 and 23 share no factor, a wall recurs every 23 columns, giving four or
                // five per row: row 0 has them at x = 0, 23, 46, 69 and 92.
                file.LowerLayer.SetTile(x, y, (x * 7 + y * 13) % 23 == 0 ? 5001 : 5000);
                file.UpperLayer.SetTile(x, y, 10000);
            }
        for (int id = 1; id <= 200; ++id) {
            TQelEventItem& e = *file.MapEvents.GetOrCreate(id);
            // The start tiles repeat after 100 ids, so events pair up: 1 and 101 both start at
            // (37, 53).
            e.X = (id * 37) % 100;
            e.Y = (id * 53) % 100;
            TQelEventPageItem& p = *e.Pages.GetOrCreate(1);
            p.Layer = 1;
            // Splits the 200 events almost evenly: 66 get type 4, 67 get type 1 and 67 get type 6.
            p.MoveType = uint8_t(id % 3 == 0 ? 4 : id % 3 == 1 ? 1 : 6);
            p.MoveFrequency = 8;
            p.MoveSpeed = 4;
            p.MoveRoute.Commands.resize(4);
            for (int i = 0; i < 4; ++i) p.MoveRoute.Commands[size_t(i)].Code = i;
            // Called once the codes are filled in, since it works from the command list.
            p.MoveRoute.EncodeCommands();
            p.Script.Add(10110, 0, "Hello");
            p.Script.Add(0, 0);
        }
        file.SaveToFile(GameFolder + TQelBaseMapUnit::MapFileName(1));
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
        for (TQelgShip* v : {QelgBoat, QelgShip, QelgAirship}) v->MapId = 1;
        party->SetPosition(1, 50, 50);
    }
    ~World()
    {
        // Each global is cleared before or together with the release of its object, so none is
        // left dangling. The panorama, loaded map and map tree are freed after this body, in
        // reverse order of declaration.
        QelgBoat = QelgShip = QelgAirship = nullptr;
        boat.reset();
        ship.reset();
        airship.reset();
        QelgParty = nullptr;
        party.reset();
        QelgMap = nullptr;
        map.reset();
        QelgPanorama = nullptr;
        QelMap = nullptr;
        FreeSystemRecord();
        QelMapTree = nullptr;
        root.reset();
        std::filesystem::remove_all(folder);
    }

    // Flags are cleared in a pass of their own; clearing inside the update loop could erase a mark
    // set on a later character by an earlier one's update.
    void Frame()
    {
        const int n = map->CharacterCount();
        for (int i = 0; i < n; ++i) map->CharacterAt(i)->UpdatedThisFrame = false;
        for (int i = 0; i < n; ++i) map->CharacterAt(i)->Update();
        // Nothing is run by an interpreter here: let every event go again.
        for (TQelgEventItem& e : map->Events) e.StartRequest = e.Locked = false;
    }

private:
    std::filesystem::path folder;
    std::unique_ptr<TQelDatabaseRoot> root;
    std::unique_ptr<TQelMapTreeList> tree;
    std::unique_ptr<TQelMap> loaded;
    std::unique_ptr<TQelgMap> map;
    std::unique_ptr<TQelgPanorama> panorama;
    std::unique_ptr<TQelgParty> party;
    std::unique_ptr<TQelgShip> boat, ship, airship;
};

void BM_CharacterFrame(benchmark::State& state)
{
    World world;
    // Setup and these 60 frames stay outside the timed loop. The same world then carries on
    // through the iterations, each starting where the previous one ended.
    for (int i = 0; i < 60; ++i) world.Frame();  // everyone under way
    // The time per iteration is the time per frame.
    for (auto _ : state) world.Frame();
}
// In this unit the aim of 0.1 ms reads as 100.
BENCHMARK(BM_CharacterFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
