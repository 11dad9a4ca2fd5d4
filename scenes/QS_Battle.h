#pragma once
// The battle scene (scene id 2): the party against a troop of monsters. The
// party walker, the battle event command and the battle test fill its set-up
// fields before they set the scene id to 2; the battle rules read its
// condition, and the main interpreter waits while it may not act.
//
// Also the battle's own windows: the enemy target list with its condition
// line, the party status window (also the ally target list), the hero
// command window and the battle message window.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scenes/GameWindows.h"
#include "scenes/QS_Scene.h"

// The living monsters of the troop by name; the selected one's conditions
// on a line of their own at the top of the screen. Layouts 1 and 2 place
// the list below the screen: there the target is chosen by the pointer alone.
class TQelBattleMonsterWindow : public TQelWindow {
public:
    std::array<int32_t, 10> MonsterIndices{};  // troop index of each entry
    TQelWindow ConditionWindow;

    using TQelWindow::Setup;
    // Places the list for the layout and fills it with the monsters present
    // and alive, in troop order (at most ten).
    void Setup();
    void DrawItem(int x, int y, int index) override;
    void Close() override;
    // The troop index of the entry under the cursor.
    int SelectedMonster() const;
    bool HasConditions() const;
    // Draws the condition line when the selected monster shows a condition.
    void DrawConditions();
};

// One row per party member: name, worst condition, HP (and in layouts 1
// and 2 SP and the maximum HP), with the time gauges drawn over it.
class TQelgUnitItem;

class TQelBattleStatusWindow : public TQelWindow {
public:
    bool ReturnRequested = false;
    int32_t LastFlashedCursor = -1;

    using TQelWindow::Setup;
    // Places the window for the layout and draws the rows.
    void Setup();
    void DrawRows();
    // The first party index of the ready queue whose hero is alive and acts
    // by itself; -1 when none.
    int FirstAutoReadyHero() const;
    // Up and down move only between heroes whose gauge is full.
    void CustomMoveCursor() override;
    // The time-gauge engine: every battler's gauge fills by its share of
    // the agility of all; a full hero joins the ready queue, a full monster
    // queues its action; in status selection a ready hero is taken (the
    // first by itself in layout 0, the one the player confirms in layouts
    // 1 and 2, one acting by itself before either).
    void Update() override;
    // The monster half, with the agility sum of all battlers present.
    void UpdateMonsterGauges(int agilitySum);
    void Draw() override;
};

// The battle commands of one hero and the row change.
class TQelCommandWindow2 : public TQelWindow {
public:
    int32_t HeroId = 0;

    void DrawItem(int x, int y, int index) override;
};

// The top line of battle messages.
class TQelBattleMessageWindow : public TQelWindow {
public:
    std::array<std::string, 4> Lines;

    // At the top of the screen, at once, with the lines emptied.
    void Open();
    void Refresh() override;
    // Raises "Assertion failure (QS_Battle, line 1364)" for i outside 0..3.
    void SetLine(int i, const std::string& text);
    void Close() override;
};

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

    // The battle's windows.
    TQelBattleStatusWindow StatusWindow;
    TQelCommandWindow2 CommandWindow;
    TQelBattleStatusWindow AllyTargetWindow;
    TQelBattleMonsterWindow EnemyTargetWindow;
    TQelBattleMessageWindow MessageWindow;

    TQelWindow PartyCommandWindow;

    // Party indices of the heroes whose gauge is full and who have not
    // chosen yet, in the order they became ready; -1 empty. Entry 4 stays -1.
    std::array<int32_t, 5> ReadyQueue{-1, -1, -1, -1, -1};
    // Battlers whose chosen action waits to be carried out, oldest first.
    std::vector<TQelgUnitItem*> ActionQueue;
    // The hero whose command is being chosen (-1 after a party command).
    int32_t ActingPartyIndex = -1;
    TQelgUnitItem* ActingHero = nullptr;

    // The main interpreter's pass runs only while this is set.
    bool MayAct = true;
    // The battle interpreter steps while this is set.
    bool RunEvents = false;

    // A hero's escape command may be tried (not in a pincer attack).
    bool CanHeroEscape() const { return CanEscape && Condition >= 0 && Condition <= 3; }

    // Stores the phase; the escape phase (4) is never left.
    void SetPhase(int value);
    // Phase 1: waiting for a ready hero.
    void EnterStatusSelection();
    // The hero command window for a hero, at (x, y) (12 lower with small
    // windows), with the hero's commands up to the first missing one and
    // the row change.
    void PlaceHeroCommandWindow(int heroId, int x, int y);
    // Placed for the hero under the status cursor.
    void PlaceCursorHeroCommand();
    // Phase 2: the hero's command choice.
    void OpenHeroCommand(int partyIndex);
    // The chosen action of a hero or a monster enters the action queue.
    void QueueHeroAction(int partyIndex);
    void QueueMonsterAction(int troopIndex);
    // The ready queue without entry k, the entries behind it moved forward.
    void RemoveReady(int k);

    void Reset() override;
    void Update() override;
    void Draw() override;
};

extern TQelBattleScene* BattleScene;
