// Every script of the sample game's map events runs through the main
// interpreter to its end: a new game on a copy of the sample game, each
// map entered in turn, each page script started as its event would start
// it, messages closed and choices answered as a player would, routes walked
// by the characters' own updates.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/QD_Database.h"
#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "database/QD_Resource.h"
#include "graphics/GR_ChipSet.h"
#include "interpreter/QGD_SaveData.h"
#include "interpreter/QGD_Scripter.h"
#include "media/NimbraDraw.h"
#include "platform/Files.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Field.h"
#include "state/QGD_Character.h"
#include "state/QGD_Event.h"
#include "state/QGD_Map.h"
#include "state/QGD_Party.h"
#include "state/QGD_System.h"
#include "state/StartupFlags.h"
#include "tests/support/GameObjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualTime.h"

namespace {

namespace fs = std::filesystem;

const std::string kSampleGame = VELMOR_BINARY_DIR "/game/";

// The field as the interpreter calls it: teleports place the party, the
// rest is recorded.
class SampleField : public TQelFieldScene {
public:
    std::vector<std::string> calls;
    void StartBattle() override { calls.push_back("battle"); }
    void RestAtInn() override { calls.push_back("inn"); }
    void CheckPartyDefeated() override {}
    void PerformTeleport() override
    {
        calls.push_back("teleport");
        TeleportPending = false;
        QelgParty->SetPosition(TeleportMapId, TeleportX, TeleportY);
    }
    void Update() override {}
    void Draw() override {}
};

class SampleScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!platform::fileExists(kSampleGame + "Velmor.qdb")) GTEST_SKIP() << "the sample game is not built";
        fs::copy(kSampleGame, game.path(), fs::copy_options::recursive);
        testsupport::loadGameObjects(game.path());
        FieldScene = &field;
        QelgSaveData = new TQelgSaveData();
        QelgSaveData->ResetAll();
        QelgSaveData->StartNewGame();
    }
    void TearDown() override
    {
        FieldScene = nullptr;
        testsupport::freeGameObjects();
    }

    // One frame as the field runs it: the characters move, the main pass
    // runs, the window closes at a press and the first choice is taken.
    void Frame()
    {
        for (int i = 0; i < QelgMap->CharacterCount(); ++i) QelgMap->CharacterAt(i)->UpdatedThisFrame = false;
        for (int i = 0; i < QelgMap->CharacterCount(); ++i) QelgMap->CharacterAt(i)->Update();
        QelgScripter->Update();
        TQelMessageWindow& w = *MessageWindowInstance;
        if (w.IsVisible()) {
            if (w.NumberDigits > 0 && QelgSystem) QelgSystem->SetVariable(w.NumberVariable, 1);
            w.ChoiceResult.Write(0);
            w.Close();
        }
        QelgSystem->SceneId = 0;
    }

    testsupport::VirtualClockScope time;
    testsupport::TempFolder game;
    SampleField field;
};

TEST_F(SampleScripts, EveryMapEventScriptRunsToItsEnd)
{
    int scripts = 0;
    std::vector<int> maps;
    for (const TQelMapTreeEntry& e : *QelMapTree)
        if (platform::fileExists(GameFolder + TQelBaseMapUnit::MapFileName(e.Id))) maps.push_back(e.Id);
    ASSERT_FALSE(maps.empty());
    for (int mapId : maps) {
        QelgParty->SetPosition(mapId, 1, 1);
        ASSERT_EQ(QelgParty->MapId, mapId);
        std::vector<int> ids;
        for (const TQelgEventItem& e : QelgMap->Events) ids.push_back(e.Id);
        for (int id : ids) {
            if (QelgParty->MapId != mapId) QelgParty->SetPosition(mapId, 1, 1);
            TQelEventItem* mapEvent = QelMap->MapEvents.FindById(id);
            ASSERT_NE(mapEvent, nullptr);
            for (const TQelEventPageItem& page : mapEvent->Pages) {
                if (page.Script.Count() <= 1) continue;
                if (QelgParty->MapId != mapId) QelgParty->SetPosition(mapId, 1, 1);
                QelgScripter->Start(id, page.Script);
                int frames = 0;
                try {
                    while (QelgScripter->IsRunning() && frames < 3000) {
                        Frame();
                        ++frames;
                    }
                } catch (const ENimbraDrawReset&) {
                    QelgScripter->Reset();  // a return to the title
                }
                EXPECT_FALSE(QelgScripter->IsRunning())
                    << "map " << mapId << ", event " << id << " \"" << mapEvent->Name << "\", page " << page.Id
                    << " still runs at line " << QelgScripter->TopFrame().LineIndex;
                QelgScripter->Reset();
                ++scripts;
            }
        }
    }
    EXPECT_GT(scripts, 10);

    // The common events, called as a script calls them.
    for (const TQelCommonEventItem& e : *QelCommonEvent) {
        QelgScripter->Start(0, TQelEventScriptList());
        QelgScripter->PushCommonEvent(e.Id);
        int frames = 0;
        while (QelgScripter->IsRunning() && frames < 3000) {
            Frame();
            ++frames;
        }
        EXPECT_FALSE(QelgScripter->IsRunning()) << "common event " << e.Id;
        QelgScripter->Reset();
    }
}

}  // namespace
