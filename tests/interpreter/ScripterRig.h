#pragma once
// What the interpreter tests stand on: the scene rig (clock, display, input,
// database, system record), the screen effects and pictures, the message
// window and pool, a recording field scene and a battle scene, and small
// scripts written line by line.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/QD_Database.h"
#include "database/QD_Event.h"
#include "interpreter/QGD_Scripter.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Battle.h"
#include "scenes/QS_Field.h"
#include "state/QGD_Picture.h"
#include "state/QGD_Screen.h"
#include "state/QGD_System.h"
#include "tests/scenes/SceneTestRig.h"

namespace scripttest {

// A field scene that records the calls the interpreter makes.
class RecordingField : public TQelFieldScene {
public:
    std::vector<std::string> Calls;
    void StartBattle() override { Calls.push_back("StartBattle"); }
    void RestAtInn() override { Calls.push_back("RestAtInn"); }
    void CheckPartyDefeated() override
    {
        Calls.push_back("CheckPartyDefeated");
        if (OnDefeatCheck) OnDefeatCheck();
    }
    // Runs inside the defeat check (a nested frame loop of the field).
    std::function<void()> OnDefeatCheck;
    void QueueTeleport(int mapId, int x, int y, int direction) override
    {
        TQelFieldScene::QueueTeleport(mapId, x, y, direction);
        Calls.push_back("QueueTeleport " + std::to_string(mapId) + " " + std::to_string(x) + " " +
                        std::to_string(y) + " " + std::to_string(direction));
    }
    void PerformTeleport() override
    {
        Calls.push_back("PerformTeleport");
        TeleportPending = false;
    }
    void Update() override {}
    void Draw() override {}
};

// A script written line by line: Line(code, {params}), or with an indent
// and a text.
struct Script {
    TQelEventScriptList list;
    Script& Line(int code, std::vector<int32_t> params = {}, int indent = 0, std::string text = {})
    {
        list.Add(code, indent, std::move(text), std::move(params));
        return *this;
    }
    // var[id] := value (Control Variables, set, constant).
    Script& Set(int id, int value, int indent = 0) { return Line(10220, {0, id, 0, 0, 0, value}, indent); }
    // var[id] += value.
    Script& Add(int id, int value, int indent = 0) { return Line(10220, {0, id, 0, 1, 0, value}, indent); }
    // The end of the script.
    Script& End(int indent = 0) { return Line(0, {}, indent); }
    // The empty line that closes a block's body (a code without a handler).
    Script& Blk(int indent) { return Line(10, {}, indent); }
};

class Rig : public scenetest::SceneRig {
public:
    Rig()
    {
        CreateScreenRecord();
        CreatePictureRecord();
        window = std::make_unique<TQelMessageWindow>();
        MessageWindowInstance = window.get();
        pool = std::make_unique<TQelMessagePool>();
        MessagePoolInstance = pool.get();
        field = std::make_unique<RecordingField>();
        FieldScene = field.get();
        battle = std::make_unique<TQelBattleScene>();
        BattleScene = battle.get();
        QelgSystem->SceneId = 0;
    }
    ~Rig()
    {
        BattleScene = nullptr;
        FieldScene = nullptr;
        MessagePoolInstance = nullptr;
        MessageWindowInstance = nullptr;
        FreePictureRecord();
        FreeScreenRecord();
    }

    int Var(int id) const { return QelgSystem->GetVariable(id); }
    bool Switch(int id) const { return QelgSystem->GetSwitch(id); }
    // Common event `id` with the script.
    void CommonEvent(int id, const Script& s)
    {
        TQelCommonEventItem* e = QelCommonEvent->GetOrCreate(id);
        e->Script.Assign(s.list);
    }
    // Runs main passes until the stack is empty (at most `frames`); the
    // passes run.
    int RunMain(TQelgScripter& scripter, int frames = 1000)
    {
        int n = 0;
        while (scripter.IsRunning() && n < frames) {
            scripter.Update();
            ++n;
        }
        return n;
    }

    std::unique_ptr<TQelMessageWindow> window;
    std::unique_ptr<TQelMessagePool> pool;
    std::unique_ptr<RecordingField> field;
    std::unique_ptr<TQelBattleScene> battle;
};

}  // namespace scripttest
