// A whole save file loaded into a running game of the sample game (built
// into the build tree's game folder): the first byte picks a full load or
// the header-only read of the load screen, the rest is the file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "database/QD_Database.h"
#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "database/QD_Resource.h"
#include "graphics/GR_ChipSet.h"
#include "interpreter/QGD_SaveData.h"
#include "platform/Files.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Field.h"
#include "state/QGD_Party.h"
#include "state/StartupFlags.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

// The field as far as a load needs it: a teleport only places the party.
class QuietField : public TQelFieldScene {
public:
    void Update() override {}
    void Draw() override {}
    void SettleEvents() override {}
    void StartBattle() override {}
    void RestAtInn() override {}
    void CheckPartyDefeated() override {}
    void PerformTeleport() override
    {
        if (QelgParty) QelgParty->SetPosition(TeleportMapId, TeleportX, TeleportY);
    }
};

std::string savePath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* game = std::getenv("VELMOR_FUZZ_GAME");
    GameFolder = AddTrailingBackslash(game ? game : VELMOR_BINARY_DIR "/game");
    if (!platform::fileExists(GameFolder + "Velmor.qdb")) {
        std::fprintf(stderr, "fuzz_savedata: no sample game at %s (build the sample_game target)\n", GameFolder.c_str());
        std::exit(1);
    }
    ExeIsReadOnly = false;
    GameFolderName = "Sample";
    QelMapTree = new TQelMapTreeList();
    QelMap = new TQelMap();
    InstallMapGraphics(*QelMap);
    QelMapTree->Load();
    QelDatabaseRoot = new TQelDatabaseRoot();
    QelDatabaseRoot->Load();
    MessagePoolInstance = new TQelMessagePool();
    MessageWindowInstance = new TQelMessageWindow();
    FieldScene = new QuietField();
    QelgSaveData = new TQelgSaveData();
    QelgSaveData->StartNewGame();
    // tools/fuzz asks for the new game's save file as a first input.
    if (const char* seed = std::getenv("VELMOR_FUZZ_WRITE_SEED")) {
        TWriteStream s;
        QelgSaveData->SaveToStream(s);
        std::vector<uint8_t> bytes{0};
        bytes.insert(bytes.end(), s.Data().begin(), s.Data().end());
        platform::writeFileAtomic(seed, bytes);
    }
    savePath = "/tmp/velmor-fuzz-save-" + std::to_string(getpid()) + ".qsd";
    std::atexit([] { std::remove(savePath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    return fuzz::feed([&] {
        platform::writeFileAtomic(savePath, std::vector<uint8_t>(data + 1, data + size));
        QelgSaveData->HeaderOnly = (data[0] & 1) != 0;
        QelgSaveData->LoadFromFile(savePath);
        QelgSaveData->HeaderOnly = false;
    });
}
