// Saving and loading a full save of the sample game: the whole party with
// grown heroes, every item held 99 times, fifty pictures shown, thousands of
// switches and variables, a teleport point on every map. Each save goes to
// its slot file through a temporary file; each load reads the file, checks
// it and replaces the running game. Aim: under 2 ms each.
//
// The sample game is taken from the build tree ("game" beside the bench
// folder) or from the folder named by VELMOR_GAME.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/QD_Database.h"
#include "database/QD_Item.h"
#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "database/QD_Resource.h"
#include "graphics/GR_ChipSet.h"
#include "interpreter/QGD_SaveData.h"
#include "scenes/GameWindows.h"
#include "state/QGD_Party.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Picture.h"
#include "state/QGD_Player.h"
#include "state/QGD_System.h"
#include "state/QGD_Teleport.h"

namespace {

namespace fs = std::filesystem;

// A copy of the sample game with a running game in a full state.
bool SetUpGame(const std::string& sample, const std::string& folder)
{
    if (!fs::exists(sample + "Velmor.qdb")) return false;
    fs::remove_all(folder);
    fs::copy(sample, folder, fs::copy_options::recursive);
    GameFolder = folder;
    QelMapTree = new TQelMapTreeList();
    QelMap = new TQelMap();
    InstallMapGraphics(*QelMap);
    QelMapTree->Load();
    QelDatabaseRoot = new TQelDatabaseRoot();
    QelDatabaseRoot->Load();
    MessagePoolInstance = new TQelMessagePool();
    MessageWindowInstance = new TQelMessageWindow();
    QelgSaveData = new TQelgSaveData();
    QelgSaveData->StartNewGame();

    for (int id = 1; id <= QelgPlayer->Count(); ++id) {
        QelgPartyInfo->AddMember(id);
        QelgPlayer->HeroById(id)->GainLevels(20, false);
    }
    for (int id = 1; id <= QelItem->Count(); ++id) QelgPartyInfo->AddItems(id, 99);
    QelgPartyInfo->GainGold(999999);
    for (int id = 1; id <= 5000; ++id) {
        QelgSystem->SetSwitch(id, id % 3 == 0);
        QelgSystem->SetVariable(id, id * 37);
    }
    for (int i = 0; i < QelgPicture->Count(); ++i)
        QelgPicture->ItemAt(i)->Show("Crystal", 10 + i, 20 + i, false, 100, 0, 0, true, 100, 100, 100, 100, 0, 0);
    for (int id = 1; id <= QelMapTree->Count(); ++id) QelgTeleport->AddPoint(id, id, id, true, id);
    return true;
}

void BM_SaveFullGame(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state) {
        if (!QelgSaveData->SaveSlot(1)) state.SkipWithError("the save failed");
    }
    bytes = fs::file_size(QelgSaveData->GetSlotFileName(1));
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveFullGame)->Unit(benchmark::kMicrosecond);

void BM_LoadFullGame(benchmark::State& state)
{
    QelgSaveData->SaveSlot(2);
    for (auto _ : state) {
        if (!QelgSaveData->LoadSlot(2)) state.SkipWithError("the load failed");
    }
}
BENCHMARK(BM_LoadFullGame)->Unit(benchmark::kMicrosecond);

// The same game with no picture shown: most of a load's time goes to
// reading the pictures' image files again.
void BM_LoadWithoutPictures(benchmark::State& state)
{
    QelgSaveData->SaveSlot(2);
    for (int i = 0; i < QelgPicture->Count(); ++i) QelgPicture->ItemAt(i)->Erase();
    QelgSaveData->SaveSlot(3);
    for (auto _ : state) {
        if (!QelgSaveData->LoadSlot(3)) state.SkipWithError("the load failed");
    }
    QelgSaveData->LoadSlot(2);
}
BENCHMARK(BM_LoadWithoutPictures)->Unit(benchmark::kMicrosecond);

// The save in memory only, without the file.
void BM_SaveToMemory(benchmark::State& state)
{
    for (auto _ : state) {
        TWriteStream s;
        QelgSaveData->SaveToStream(s);
        benchmark::DoNotOptimize(s.Size());
    }
}
BENCHMARK(BM_SaveToMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const char* env = std::getenv("VELMOR_GAME");
    std::string sample = env && *env ? std::string(env)
                                     : (fs::absolute(argv[0]).parent_path().parent_path() / "game").string();
    if (sample.back() != '/') sample += '/';
    const std::string folder = (fs::temp_directory_path() / "velmor-bench-save").string() + "/";
    if (!SetUpGame(sample, folder)) {
        std::fprintf(stderr, "The sample game was not found in %s (set VELMOR_GAME).\n", sample.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete QelgSaveData;
    QelgSaveData = nullptr;
    fs::remove_all(folder);
    return 0;
}
