#pragma once
// The battle scene (scene id 2): the party against a troop of monsters. The
// party walker, the battle event command and the battle test fill its set-up
// fields before they set the scene id to 2; the battle rules read its
// condition, and the main interpreter waits while it may not act.
#include <cstdint>
#include <string>

#include "scenes/QS_Scene.h"

class TQelBattleScene : public TQelScene {
public:
    TQelBattleScene();
    ~TQelBattleScene() override;

    // Set-up fields.
    int32_t MonsterGroupId = 0;
    std::string BackdropName;  // folder "Backdrop", when the terrain has no frame background
    bool CanEscape = false;
    bool DefeatContinues = false;
    bool FirstStrike = false;
    // Where the result is written (0 victory, 1 escape, 2 defeat, 3 aborted);
    // null for random encounters.
    uint8_t* ResultTarget = nullptr;
    int32_t Formation = 0;
    // 0 normal, 1 initiative, 2 back attack, 3 surround, 4 pincer.
    int32_t Condition = 0;
    int32_t TerrainId = 0;
    bool ByEvent = false;
    bool ScreenWasBlack = false;

    // Read by the hero sprites: phase 4 makes them run away, end state 2
    // gives the victory pose; AutoBattle is set while the party fights on
    // its own.
    int32_t Phase = 0;
    int32_t EndState = 0;  // 0 running, 1 defeat, 2 victory, 3 ended
    bool AutoBattle = false;
    // The target and hero id of the last hero action queued (-1 after a
    // monster's), read by the battle events.
    uint8_t LastTargetKind = 0;
    int32_t LastTargetIndex = -1;
    int32_t LastActorId = 0;

    // The main interpreter's pass runs only while this is set.
    bool MayAct = true;
    // The battle interpreter steps while this is set.
    bool RunEvents = false;

    void Reset() override;
    void Update() override;
    void Draw() override;
};

extern TQelBattleScene* BattleScene;
