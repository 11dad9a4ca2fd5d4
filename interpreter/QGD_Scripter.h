#pragma once
// The event-script interpreter. A script is a list of lines (command code,
// indent, text, integer parameters); an interpreter runs one on a stack of
// call frames, one command at a time, until a command must wait (a message,
// a wait, a move route, a key) or the frame's budget of commands is spent.
//
//   TQelgBaseScripter     call stack, wait state, the one-command step and
//                         every command handler;
//   TQelgScripter         the field's one main interpreter (QelgScripter),
//                         with the main pass the field scene runs each frame;
//   TQelgRegularScripter  a parallel process: each live map event and each
//                         live common event owns one;
//   TQelgBattleScripter   the battle-event interpreter.
//
// Branches work by indent: a head command (conditional branch, choices,
// battle, shop, inn) stores a result in the frame's branch byte of its
// indent; its case lines at the same indent compare it with their value and
// either run their body or skip to the next line of that indent.
//
// Scenes and the message window report outcomes through a TQelgBranchTarget
// (the frame and the indent), never through an address into a frame.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "database/Catalog.h"
#include "database/QD_Event.h"
#include "interpreter/QGD_BranchTarget.h"

class TQelgCharacter;

// One call frame. Its id is its depth in the stack (1 for the bottom frame).
class TQelgScriptData : public TCatalogItem {
public:
    explicit TQelgScriptData(int id);

    // The script in its stream form; filled only for saving and by a load.
    int32_t EncodedLength = 0;
    std::vector<uint8_t> EncodedScript;
    // A private copy of the script being run.
    TQelEventScriptList Script;
    int32_t LineIndex = 0;  // next line to run
    int32_t EventId = 0;    // the live event whose page runs; 0 for none
    bool ByKey = false;     // started by the decision key
    int32_t BranchCount = 0;
    // One result byte per indent level. Shared only so that a
    // TQelgBranchTarget can tell whether the frame still exists.
    std::shared_ptr<std::vector<uint8_t>> BranchBytes;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

    // The line at `index`; nullptr past the end (which reads as the end of
    // the script).
    const TQelEventScriptLine* LineAt(int index) const { return Script.LineAt(index); }
    // Grows the branch bytes to at least n (new bytes 0).
    void EnsureBranchBytes(int n);
    // Byte k after EnsureBranchBytes(k + 1).
    uint8_t& Branch(int k);
    // The target for the branch byte of `indent` (grown first).
    TQelgBranchTarget BranchTarget(int indent);

protected:
    void BeforeSave() override;
    // Parses the script back; the script length must equal its block and the
    // branch count its bytes, else EReadError.
    void AfterLoad() override;
};

// The call stack: frames 1..n in id order, the last on top.
class TQelgScriptDataList : public TCatalogOf<TQelgScriptData> {
public:
    // The frame at `index`; raises the missing-event message when there is
    // none.
    TQelgScriptData& FrameAt(int index) const;
    // More frames than the stack may hold raise EReadError; the ids are
    // renumbered 1..n in their order, so that a push never meets an id
    // already there.
    void LoadFromStream(TReadStream& s) override;
};

class TQelgBaseScripter : public TCatalogBaseItem {
public:
    // Commands one pass may run.
    static constexpr int CommandBudget = 10000;
    // A call finding more frames than this raises the overflow message; the
    // stack holds at most MaxFrames + 1.
    static constexpr int MaxFrames = 1000;

    TQelgBaseScripter();
    ~TQelgBaseScripter() override;

    // ------------------------------------------------------------ saved
    TQelgScriptDataList Frames;
    bool MessageWait = false;
    bool EndOnEscape = false;
    bool RouteWait = false;
    bool KeyPending = false;
    int32_t KeyVariable = 0;
    bool AcceptArrows = false;
    bool AcceptDecision = false;
    bool AcceptCancel = false;
    int32_t WaitCount = 0;
    bool WaitForKey = false;
    bool KeyTimed = false;
    int32_t TimeVariable = 0;
    bool AcceptDigits = false;
    bool AcceptOperators = false;
    bool AcceptShift = false;
    bool AcceptDown = false;
    bool AcceptLeft = false;
    bool AcceptRight = false;
    bool AcceptUp = false;

    // -------------------------------------------------------- not saved
    int32_t ElapsedFrames = 0;
    // The battle result of the last Start Battle (read by the end-on-escape
    // check).
    TQelgBranchTarget BattleResult;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
    // Reset, then the chunks (when the save belongs to the map now loaded).
    void LoadFromStream(TReadStream& s) override;

    // Ends the top frame.
    virtual void EndFrame();
    // Parallel interpreters only queue teleports.
    virtual bool IsParallel() const { return false; }
    // After a teleport this interpreter carried out itself.
    virtual void TeleportDone() {}

    // Reset, then one frame running a copy of the script.
    void Start(int eventId, const TQelEventScriptList& script);
    bool IsRunning() const { return Frames.Count() > 0; }
    bool IsWaiting() const { return WaitCount > 0; }
    TQelgScriptData& TopFrame() const { return Frames.FrameAt(Frames.Count() - 1); }
    // The map character a command addresses (10001 party, 10002..10004 the
    // vehicles, 10005 the frame's own event, else the live event of that id).
    TQelgCharacter* GetCharacter(int target, const TQelgScriptData& frame);
    // The code of the accepted keys among this frame's presses (true) or the
    // keys held now (false).
    int GetKeyCode(bool fromPresses) const;
    // At most one command of the top frame; false: stop for this frame.
    bool ExecuteCommand();
    // Advances LineIndex to the next line whose indent equals the line's
    // (or to the end of the script).
    void SkipToSameIndent(TQelgScriptData& frame, const TQelEventScriptLine& line);
    // Every frame loses its event (the map it ran on has gone).
    void DetachFromMap();
    // The common event as a new frame, under the stack limit.
    void PushCommonEvent(int commonEventId);
    // A new frame on top with a copy of the script.
    TQelgScriptData& PushScript(const TQelEventScriptList& script, int eventId, bool byKey);

    // One command handler: the top frame and the command's line.
    using THandler = void (TQelgBaseScripter::*)(TQelgScriptData&, const TQelEventScriptLine&);
    struct TDispatchEntry {
        int32_t Code;
        THandler Handler;
    };
    // Every command code with its handler, ordered by code.
    static const std::array<TDispatchEntry, 115>& DispatchTable();
    // The handler of the code; nullptr for a code without one.
    static THandler HandlerOf(int code);

protected:
    // The raise of "Event call stack overflow." when the stack is full.
    void CheckStackLimit() const;
    // Variable `id` of the system record (0 outside).
    static int32_t Var(int id);
    static void SetVar(int id, int32_t value);
    // Value pair: mode 0 the value, 1 the variable, else 0.
    static int32_t ValueOf(int mode, int value);

    // ---------------------------------------------- messages and choices
    void ShowMessage(TQelgScriptData& f, const TQelEventScriptLine& l);
    void SetMessageOptions(TQelgScriptData& f, const TQelEventScriptLine& l);
    void SetFace(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ShowChoices(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChoiceCase(TQelgScriptData& f, const TQelEventScriptLine& l);
    void InputNumber(TQelgScriptData& f, const TQelEventScriptLine& l);
    // ---------------------------------------------- switches, variables
    void ControlSwitches(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ControlVariables(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ControlTimer(TQelgScriptData& f, const TQelEventScriptLine& l);
    int32_t VariableOperand(const TQelgScriptData& f, const TQelEventScriptLine& l);
    // ---------------------------------------------- gold, items, party, heroes
    // The action on each hero p0 picks (the party, hero p1, hero var[p1]),
    // then the field's defeat check.
    template <class F>
    void ForEachHero(const TQelEventScriptLine& l, F action);
    // The same for a two-way command: p2 0 the first action, 1 the second,
    // any other value neither.
    template <class G, class L>
    void ForEachHeroTwoWay(const TQelEventScriptLine& l, G first, L second);
    void ChangeGold(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeItems(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeParty(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeExp(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeLevel(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeParameter(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeSkills(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeEquipment(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeHp(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeSp(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeCondition(TQelgScriptData& f, const TQelEventScriptLine& l);
    void FullRecovery(TQelgScriptData& f, const TQelEventScriptLine& l);
    void SimulatedAttack(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeClass(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeBattleCommands(TQelgScriptData& f, const TQelEventScriptLine& l);
    void EnableCombo(TQelgScriptData& f, const TQelEventScriptLine& l);
    // ---------------------------------------------- names, looks, system
    void ChangeHeroName(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeHeroTitle(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeHeroGraphic(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeHeroFace(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeVehicleGraphic(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeSystemMusic(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeSystemSound(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeSystemGraphic(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeTransition(TQelgScriptData& f, const TQelEventScriptLine& l);
    // ---------------------------------------------- battle, shop, inn, name
    void StartBattle(TQelgScriptData& f, const TQelEventScriptLine& l);
    void OpenShop(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ShowInn(TQelgScriptData& f, const TQelEventScriptLine& l);
    void EnterName(TQelgScriptData& f, const TQelEventScriptLine& l);
    // ---------------------------------------------- places
    void Teleport(TQelgScriptData& f, const TQelEventScriptLine& l);
    void MemorizePlace(TQelgScriptData& f, const TQelEventScriptLine& l);
    void RecallPlace(TQelgScriptData& f, const TQelEventScriptLine& l);
    void RideVehicle(TQelgScriptData& f, const TQelEventScriptLine& l);
    void SetVehiclePosition(TQelgScriptData& f, const TQelEventScriptLine& l);
    void SetEventPosition(TQelgScriptData& f, const TQelEventScriptLine& l);
    void SwapEventPositions(TQelgScriptData& f, const TQelEventScriptLine& l);
    void GetTerrainId(TQelgScriptData& f, const TQelEventScriptLine& l);
    void GetEventId(TQelgScriptData& f, const TQelEventScriptLine& l);
    void TeleportTo(int mapId, int x, int y, int direction);
    // ---------------------------------------------- screen and pictures
    void EraseScreen(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ShowScreen(TQelgScriptData& f, const TQelEventScriptLine& l);
    void TintScreen(TQelgScriptData& f, const TQelEventScriptLine& l);
    void FlashScreen(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ShakeScreen(TQelgScriptData& f, const TQelEventScriptLine& l);
    void PanScreen(TQelgScriptData& f, const TQelEventScriptLine& l);
    void SetWeather(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ShowPicture(TQelgScriptData& f, const TQelEventScriptLine& l);
    void MovePicture(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ErasePicture(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ShowMapAnimation(TQelgScriptData& f, const TQelEventScriptLine& l);
    // ---------------------------------------------- characters, waits
    void SetHeroTransparency(TQelgScriptData& f, const TQelEventScriptLine& l);
    void FlashCharacter(TQelgScriptData& f, const TQelEventScriptLine& l);
    void SetMoveRoute(TQelgScriptData& f, const TQelEventScriptLine& l);
    void WaitForMoveRoutes(TQelgScriptData& f, const TQelEventScriptLine& l);
    void CancelMoveRoutes(TQelgScriptData& f, const TQelEventScriptLine& l);
    void Wait(TQelgScriptData& f, const TQelEventScriptLine& l);
    // ---------------------------------------------- music, sounds, movies
    void PlayMusic(TQelgScriptData& f, const TQelEventScriptLine& l);
    void FadeOutMusic(TQelgScriptData& f, const TQelEventScriptLine& l);
    void MemorizeMusic(TQelgScriptData& f, const TQelEventScriptLine& l);
    void PlayMemorizedMusic(TQelgScriptData& f, const TQelEventScriptLine& l);
    void PlaySound(TQelgScriptData& f, const TQelEventScriptLine& l);
    void PlayMovie(TQelgScriptData& f, const TQelEventScriptLine& l);
    // ---------------------------------------------- keys, map settings
    void InputKey(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeChipSet(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangePanorama(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeEncounterRate(TQelgScriptData& f, const TQelEventScriptLine& l);
    void SubstituteTile(TQelgScriptData& f, const TQelEventScriptLine& l);
    // ---------------------------------------------- destinations, permissions
    void ChangeTeleportTarget(TQelgScriptData& f, const TQelEventScriptLine& l);
    void AllowTeleport(TQelgScriptData& f, const TQelEventScriptLine& l);
    void SetEscapeTarget(TQelgScriptData& f, const TQelEventScriptLine& l);
    void AllowEscape(TQelgScriptData& f, const TQelEventScriptLine& l);
    void OpenSaveMenu(TQelgScriptData& f, const TQelEventScriptLine& l);
    void AllowSave(TQelgScriptData& f, const TQelEventScriptLine& l);
    void OpenMainMenu(TQelgScriptData& f, const TQelEventScriptLine& l);
    void AllowMenu(TQelgScriptData& f, const TQelEventScriptLine& l);
    // ---------------------------------------------- branches, loops, calls
    void ConditionalBranch(TQelgScriptData& f, const TQelEventScriptLine& l);
    bool ConditionHolds(const TQelgScriptData& f, const TQelEventScriptLine& l);
    // The case rule: enter when the byte of the line's indent equals value.
    void EnterCase(TQelgScriptData& f, const TQelEventScriptLine& l, int value);
    void ElseCase(TQelgScriptData& f, const TQelEventScriptLine& l);
    void VictoryCase(TQelgScriptData& f, const TQelEventScriptLine& l);
    void EscapeCase(TQelgScriptData& f, const TQelEventScriptLine& l);
    void DefeatCase(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ShopTradedCase(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ShopCancelCase(TQelgScriptData& f, const TQelEventScriptLine& l);
    void InnStayCase(TQelgScriptData& f, const TQelEventScriptLine& l);
    void InnCancelCase(TQelgScriptData& f, const TQelEventScriptLine& l);
    void Label(TQelgScriptData& f, const TQelEventScriptLine& l);
    void JumpToLabel(TQelgScriptData& f, const TQelEventScriptLine& l);
    void LoopHead(TQelgScriptData& f, const TQelEventScriptLine& l);
    void LoopEnd(TQelgScriptData& f, const TQelEventScriptLine& l);
    void BreakLoop(TQelgScriptData& f, const TQelEventScriptLine& l);
    void EndEventProcessing(TQelgScriptData& f, const TQelEventScriptLine& l);
    void EraseEvent(TQelgScriptData& f, const TQelEventScriptLine& l);
    void CallEvent(TQelgScriptData& f, const TQelEventScriptLine& l);
    void CallCommonEvent(TQelgScriptData& f, const TQelEventScriptLine& l);
    void Comment(TQelgScriptData& f, const TQelEventScriptLine& l);
    void GameOver(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ReturnToTitle(TQelgScriptData& f, const TQelEventScriptLine& l);
    void EndScript(TQelgScriptData& f, const TQelEventScriptLine& l);
    // ---------------------------------------------- battle commands
    void ForceFlee(TQelgScriptData& f, const TQelEventScriptLine& l);
    void EndBattle(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeMonsterHp(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeMonsterSp(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeMonsterCondition(TQelgScriptData& f, const TQelEventScriptLine& l);
    void RevealMonster(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ChangeBattleBackground(TQelgScriptData& f, const TQelEventScriptLine& l);
    void ShowBattleAnimation(TQelgScriptData& f, const TQelEventScriptLine& l);
    void BattleConditionalBranch(TQelgScriptData& f, const TQelEventScriptLine& l);
    bool BattleConditionHolds(const TQelEventScriptLine& l);
    // The head rule of a branch: the byte of the line's indent := 255 when
    // the condition holds (the body runs), else 1 and the body is skipped.
    void BranchOn(TQelgScriptData& f, const TQelEventScriptLine& l, bool holds);
    // var[p1] against p3 (p2 = 0) or var[p3] by the comparison p4.
    static bool VariableCompareHolds(const TQelEventScriptLine& l);
    // A command whose scene or battle rules come later: said once on
    // standard error, then nothing.
    void NotAvailable(TQelgScriptData& f, const TQelEventScriptLine& l);

    // Every live event chooses its page again.
    void RefreshPages();
    // The inn's stay: the price paid, the party rested.
    void RestAtInn(int price);

    // Set while a pass runs: a pass re-entered from inside a command (the
    // field's defeat check runs frames of its own) does nothing.
    bool InPass = false;
    // Runs `pass` unless a pass of this interpreter is already running.
    template <class F>
    void GuardedPass(F pass);

private:
    // Chunk 22 holds the key variable's id as a block: one byte for ids
    // 0..255 (as older saves have it), four little-endian bytes otherwise; a
    // load takes one, two or four bytes.
    std::vector<uint8_t> KeyVariableBlock;
};

class TQelgScripter : public TQelgBaseScripter {
public:
    // The main pass; the field scene calls it once per frame.
    void Update();

    void Reset() override;
    void LoadFromStream(TReadStream& s) override;

private:
    // The party's map when the pass last ran (-1: not known since a reset
    // or a load). A map change made elsewhere (the field carrying out a
    // teleport that a parallel process queued, the menu's teleport) detaches
    // every frame from the map the way a teleport command does.
    int32_t FramesMapId = -1;

    void TeleportDone() override;
    void MainPass();
    // Step 4 of the pass: an auto-start common event, then the first live
    // event with a start request.
    void StartScripts();
};

class TQelgRegularScripter : public TQelgBaseScripter {
public:
    // With one frame the script is rewound and kept.
    void EndFrame() override;
    bool IsParallel() const override { return true; }
    // The parallel pass; the owner calls it once per frame.
    void Update();

private:
    void ParallelPass();
};

class TQelgUnitItem;

class TQelgBattleScripter : public TQelgBaseScripter {
public:
    TQelgBattleScripter() { PageRun.fill(false); }
    // The troop pages already started in this battle (pages 1..100).
    std::array<bool, 100> PageRun{};

    void Reset() override;
    // The base, then the pending presses are dropped.
    void EndFrame() override;
    void ClearPageFlags();
    // Pushes the first troop page not yet started whose conditions hold at
    // this moment (1 before a unit's action, 2 after it, 3 when the party
    // command opens; unit none for 3); true when one started.
    bool StartTroopPage(int troopId, int moment, TQelgUnitItem* unit);
    // The battle pass; the battle scene runs it each frame while its
    // RunEvents is set.
    void Update();

private:
    void BattlePass();
};

template <class F>
void TQelgBaseScripter::GuardedPass(F pass)
{
    if (InPass) return;
    InPass = true;
    struct TPassEnd {
        bool& flag;
        ~TPassEnd() { flag = false; }
    } passEnd{InPass};
    pass();
}

// The main interpreter; owned by the save data.
extern TQelgScripter* QelgScripter;
