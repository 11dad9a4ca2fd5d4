#include "interpreter/QGD_Scripter.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "database/QD_Animation.h"
#include "database/QD_Database.h"
#include "database/QD_Resource.h"
#include "media/MultiInput.h"
#include "media/NimbraDraw.h"
#include "media/Sonovar.h"
#include "platform/IntMath.h"
#include "platform/Keys.h"
#include "platform/Random.h"
#include "platform/SysUtils.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Battle.h"
#include "scenes/QS_Field.h"
#include "database/QD_ChipSet.h"
#include "database/QD_Item.h"
#include "database/QD_Map.h"
#include "database/QD_Player.h"
#include "state/QGD_Character.h"
#include "state/QGD_CommonEvent.h"
#include "state/QGD_Event.h"
#include "state/QGD_Map.h"
#include "state/QGD_Monster.h"
#include "state/QGD_Party.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/QGD_Ship.h"
#include "state/QGD_Teleport.h"
#include "state/QGD_Picture.h"
#include "state/QGD_Screen.h"
#include "state/QGD_System.h"
#include "state/StartupFlags.h"

TQelgScripter* QelgScripter = nullptr;

namespace {

constexpr const char* kMissingEvent = "Event script referenced an event that does not exist.";
constexpr const char* kStackOverflow = "Event call stack overflow.";

// Indents past this share one scratch byte, so that a damaged script cannot
// make a frame's branch buffer huge.
constexpr int kMaxBranchBytes = 4096;

// Command codes the dispatcher and the scans look for.
enum : int32_t {
    cEnd = 0,
    cShowMessage = 10110,
    cMessageLine = 20110,
    cShowChoices = 10140,
    cChoice = 20140,
    cInputNumber = 10150,
    cLabel = 12110,
    cLoopHead = 12210,
    cLoopEnd = 22210,
    cCommentLine = 22410,
};

constexpr const char* kMissingHero = "Event script referenced a hero that does not exist.";

TQelMessageWindow* Window() { return MessageWindowInstance; }

// The live event of an id, or nullptr (no lookup error).
TQelgEventItem* FindEvent(int id) { return QelgMap && id != 0 ? QelgMap->Events.FindById(id) : nullptr; }
// The live event of an id; the missing-event message when there is none.
TQelgEventItem& RequireEvent(int id)
{
    if (!QelgMap) throw Exception(kMissingEvent);
    return *QelgMap->Events.EventById(id);
}
TQelgPlayerItem& RequireHero(int id)
{
    if (!QelgPlayer) throw Exception(kMissingHero);
    return *QelgPlayer->HeroById(id);
}
// Clears the message face.
void ClearFace()
{
    if (!QelgSystem) return;
    QelgSystem->FaceName.clear();
    QelgSystem->LoadFaceGraphic();
}
bool WindowVisible() { return MessageWindowInstance && MessageWindowInstance->IsVisible(); }
int SceneId() { return QelgSystem ? QelgSystem->SceneId : 0; }

// Frames of a duration in tenths of a second, kept in 32 bits.
int32_t TenthsToFrames(int32_t tenths)
{
    return int32_t(ClampLowWins<int64_t>(int64_t(tenths) * 6, INT32_MIN, INT32_MAX));
}

}  // namespace

// ============================================================ call frames

TQelgScriptData::TQelgScriptData(int id) : TCatalogItem(id) { Reset(); }

void TQelgScriptData::Reset()
{
    EncodedLength = 0;
    EncodedScript.clear();
    Script.Clear();
    LineIndex = 0;
    EventId = 0;
    ByKey = false;
    BranchCount = 0;
    // A new buffer: targets taken on the old one are dropped.
    BranchBytes = std::make_shared<std::vector<uint8_t>>();
}

void TQelgScriptData::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    switch (id) {
    case 1: d.SetInteger(EncodedLength, 0); break;
    case 2: d.SetSizedBlock(EncodedScript, reading ? 0 : uint32_t(EncodedScript.size())); break;
    case 11: d.SetInteger(LineIndex, 0); break;
    case 12: d.SetInteger(EventId, 0); break;
    case 13: d.SetBoolean(ByKey, false); break;
    case 21: d.SetInteger(BranchCount, 0); break;
    case 22: d.SetSizedBlock(*BranchBytes, reading ? 0 : uint32_t(BranchBytes->size())); break;
    }
}

void TQelgScriptData::BeforeSave()
{
    TWriteStream s;
    Script.SaveToStream(s);
    EncodedScript = s.Data();
    EncodedLength = int32_t(EncodedScript.size());
    BranchCount = int32_t(BranchBytes->size());
}

void TQelgScriptData::AfterLoad()
{
    if (EncodedLength < 0 || size_t(EncodedLength) != EncodedScript.size())
        throw EReadError("A saved event script does not match its length.");
    if (BranchCount < 0 || size_t(BranchCount) != BranchBytes->size())
        throw EReadError("Saved branch results do not match their count.");
    if (BranchBytes->size() > size_t(kMaxBranchBytes)) BranchBytes->resize(kMaxBranchBytes);
    TReadStream s(EncodedScript);
    Script.LoadFromStream(s);
    // The bytes are only the stream form for saving.
    EncodedScript.clear();
    EncodedScript.shrink_to_fit();
}

void TQelgScriptData::EnsureBranchBytes(int n)
{
    n = std::min(n, kMaxBranchBytes);
    if (n > 0 && BranchBytes->size() < size_t(n)) BranchBytes->resize(size_t(n), 0);
}

uint8_t& TQelgScriptData::Branch(int k)
{
    if (k >= 0 && size_t(k) < BranchBytes->size()) return (*BranchBytes)[size_t(k)];
    static uint8_t scratch;
    scratch = 0;
    return scratch;
}

TQelgBranchTarget TQelgScriptData::BranchTarget(int indent)
{
    EnsureBranchBytes(indent + 1);
    return TQelgBranchTarget(BranchBytes, indent);
}

TQelgScriptData& TQelgScriptDataList::FrameAt(int index) const
{
    return *RequireItem(ItemAt(index), kMissingEvent);
}

void TQelgScriptDataList::LoadFromStream(TReadStream& s)
{
    TCatalog::LoadFromStream(s);
    if (Count() > TQelgBaseScripter::MaxFrames + 1) {
        Clear();
        throw EReadError("A saved event call stack holds too many frames.");
    }
    for (int i = 0; i < Count(); ++i) ItemAt(i)->SetId(i + 1);
}

// ============================================================ interpreter

TQelgBaseScripter::TQelgBaseScripter() { TQelgBaseScripter::Reset(); }

TQelgBaseScripter::~TQelgBaseScripter() = default;

void TQelgBaseScripter::Reset()
{
    Frames.Clear();
    MessageWait = EndOnEscape = RouteWait = KeyPending = false;
    KeyVariable = 0;
    AcceptArrows = AcceptDecision = AcceptCancel = false;
    WaitCount = 0;
    WaitForKey = KeyTimed = false;
    TimeVariable = 0;
    ElapsedFrames = 0;
    AcceptDigits = AcceptOperators = AcceptShift = false;
    AcceptDown = AcceptLeft = AcceptRight = AcceptUp = false;
    BattleResult.Clear();
}

void TQelgBaseScripter::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    switch (id) {
    case 1: d.SetList(Frames); break;
    case 4: d.SetBoolean(MessageWait, false); break;
    case 11: d.SetBoolean(EndOnEscape, false); break;
    case 13: d.SetBoolean(RouteWait, false); break;
    case 21: d.SetBoolean(KeyPending, false); break;
    case 22:
        if (reading) {
            KeyVariableBlock.clear();
            d.SetSizedBlock(KeyVariableBlock, 0);
        } else if (KeyVariable != 0) {
            const uint32_t v = uint32_t(KeyVariable);
            if (KeyVariable > 0 && KeyVariable <= 255) KeyVariableBlock = {uint8_t(v)};
            else KeyVariableBlock = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
            d.SetSizedBlock(KeyVariableBlock);
        }
        break;
    case 23: d.SetBoolean(AcceptArrows, false); break;
    case 24: d.SetBoolean(AcceptDecision, false); break;
    case 25: d.SetBoolean(AcceptCancel, false); break;
    case 26: d.SetBoolean(AcceptDigits, false); break;
    case 27: d.SetBoolean(AcceptOperators, false); break;
    case 28: d.SetBoolean(AcceptShift, false); break;
    case 31: d.SetInteger(WaitCount, 0); break;
    case 32: d.SetInteger(TimeVariable, 0); break;
    case 35: d.SetBoolean(AcceptDown, false); break;
    case 36: d.SetBoolean(AcceptLeft, false); break;
    case 37: d.SetBoolean(AcceptRight, false); break;
    case 38: d.SetBoolean(AcceptUp, false); break;
    case 41: d.SetBoolean(KeyTimed, false); break;
    case 42: d.SetBoolean(WaitForKey, false); break;
    }
}

namespace {

// The live world the interpreter asks about before it runs a saved script.
bool SaveBelongsToLoadedMap() { return !QelgParty || !QelMap || QelgParty->MapSaveCounter == QelMap->MapSaveCount; }

}  // namespace

void TQelgBaseScripter::LoadFromStream(TReadStream& s)
{
    Reset();
    try {
        KeyVariableBlock.clear();
        ReadChunks(s);
        const std::vector<uint8_t> block = std::move(KeyVariableBlock);
        KeyVariableBlock.clear();
        switch (block.size()) {
        case 0: KeyVariable = 0; break;
        case 1: KeyVariable = block[0]; break;
        case 2: KeyVariable = int32_t(block[0] | (block[1] << 8)); break;
        case 4:
            KeyVariable = int32_t(uint32_t(block[0]) | (uint32_t(block[1]) << 8) | (uint32_t(block[2]) << 16) |
                                  (uint32_t(block[3]) << 24));
            break;
        default: throw EReadError("A saved key-input variable has a length of " + std::to_string(block.size()) + ".");
        }
        WaitCount = std::max(WaitCount, 0);
    } catch (...) {
        Reset();
        throw;
    }
    // A save from another state of the map runs nothing of it.
    if (!SaveBelongsToLoadedMap()) Reset();
}

void TQelgBaseScripter::Start(int eventId, const TQelEventScriptList& script)
{
    Reset();
    PushScript(script, eventId, false);
}

TQelgScriptData& TQelgBaseScripter::PushScript(const TQelEventScriptList& script, int eventId, bool byKey)
{
    TQelgScriptData& frame = *Frames.GetOrCreate(Frames.Count() + 1);
    frame.Script.Assign(script);
    frame.EventId = eventId;
    frame.ByKey = byKey;
    return frame;
}

void TQelgBaseScripter::CheckStackLimit() const
{
    if (Frames.Count() > MaxFrames) throw Exception(kStackOverflow);
}

void TQelgBaseScripter::PushCommonEvent(int commonEventId)
{
    CheckStackLimit();
    if (!QelCommonEvent) throw Exception("Event script referenced a common event that does not exist.");
    PushScript(QelCommonEvent->CommonEventById(commonEventId)->Script, 0, false);
}

int32_t TQelgBaseScripter::Var(int id) { return QelgSystem ? QelgSystem->GetVariable(id) : 0; }

void TQelgBaseScripter::SetVar(int id, int32_t value)
{
    if (QelgSystem) QelgSystem->SetVariable(id, value);
}

int32_t TQelgBaseScripter::ValueOf(int mode, int value)
{
    switch (mode) {
    case 0: return value;
    case 1: return Var(value);
    default: return 0;
    }
}

void TQelgBaseScripter::EndFrame()
{
    if (Frames.Count() == 0) return;
    if (Frames.Count() == 1 && TopFrame().EventId != 0) {
        // A damaged save may name an event the map lacks: nothing to turn.
        if (TQelgEventItem* e = FindEvent(TopFrame().EventId)) {
            e->UpdateFacing();
            e->Locked = false;
        }
        ClearFace();
    }
    Frames.Delete(Frames.Count());
    MessageWait = RouteWait = KeyPending = WaitForKey = KeyTimed = false;
    ElapsedFrames = 0;
    WaitCount = 0;
}

void TQelgBaseScripter::SkipToSameIndent(TQelgScriptData& frame, const TQelEventScriptLine& line)
{
    while (const TQelEventScriptLine* next = frame.LineAt(frame.LineIndex)) {
        if (next->Indent == line.Indent) break;
        ++frame.LineIndex;
    }
}

TQelgCharacter* TQelgBaseScripter::GetCharacter(int target, const TQelgScriptData& frame)
{
    TQelgCharacter* c = nullptr;
    switch (target) {
    case 10001: c = QelgParty; break;
    case 10002: c = QelgBoat; break;
    case 10003: c = QelgShip; break;
    case 10004: c = QelgAirship; break;
    case 10005: return &RequireEvent(frame.EventId);
    default: return &RequireEvent(target);
    }
    if (!c) throw Exception(kMissingEvent);
    return c;
}

void TQelgBaseScripter::DetachFromMap()
{
    for (TQelgScriptData& frame : Frames) frame.EventId = 0;
}

void TQelgScripter::TeleportDone() { FramesMapId = QelgParty ? QelgParty->MapId : 0; }

int TQelgBaseScripter::GetKeyCode(bool fromPresses) const
{
    const TMultiInput* input = MultiInputInstance;
    if (!input) return 0;
    const uint32_t keys = fromPresses ? input->Pressed : input->Held;
    int code = 0;
    if (AcceptArrows) {
        if (fromPresses) {
            if (keys & IB_UP) code = 4;
            else if (keys & IB_RIGHT) code = 3;
            else if (keys & IB_LEFT) code = 2;
            else if (keys & IB_DOWN) code = 1;
        } else if (input->Direction != 0) {
            code = input->Direction / 2;
        }
    }
    if (AcceptDecision && (keys & IB_DECISION)) code = 5;
    if (AcceptCancel && (keys & IB_CANCEL)) code = 6;
    if (AcceptDigits)
        for (int digit = 0; digit <= 9; ++digit)
            if (keys & (IB_DIGIT0 << digit)) code = 10 + digit;
    if (AcceptOperators)
        for (int button = 20; button <= 24; ++button)
            if (keys & (1u << button)) code = button;
    if (AcceptShift && (keys & IB_SHIFT)) code = 7;
    if (AcceptDown && (keys & IB_DOWN)) code = 1;
    if (AcceptLeft && (keys & IB_LEFT)) code = 2;
    if (AcceptRight && (keys & IB_RIGHT)) code = 3;
    if (AcceptUp && (keys & IB_UP)) return 4;
    return code;
}

void TQelgBaseScripter::RefreshPages()
{
    if (QelgMap) QelgMap->Events.RefreshPages();
}

namespace {

// Commands that wait until the message window is gone before they run.
bool WaitsForClosedWindow(int32_t code)
{
    switch (code) {
    case 10710: case 10720: case 10740: case 10810: case 10830: case 11010: case 11020: case 11110:
    case 11120: case 11130: case 11560: case 11910: case 11950: case 12420: case 12510:
        return true;
    default:
        return false;
    }
}

// Any forced move route on the map that has not yet come to its end.
bool AnyForcedRouteRunning()
{
    if (!QelgMap) return false;
    for (int i = 0; i < QelgMap->CharacterCount(); ++i)
        if (const TQelgCharacter* c = QelgMap->CharacterAt(i); c && c->ForcedActive && !c->RouteDone) return true;
    return false;
}

}  // namespace

bool TQelgBaseScripter::ExecuteCommand()
{
    // 1. The last battle ended in an escape that ends the event.
    if (EndOnEscape) {
        EndOnEscape = false;
        const std::optional<uint8_t> result = BattleResult.Read();
        if (result && *result == 1) {
            EndFrame();
            return false;
        }
    }
    // 2. The inn's answer, once the window has gone.
    if (TQelMessageWindow* w = Window(); w && w->InnMode) {
        if (w->IsVisible()) return false;
        w->InnMode = false;
        const std::optional<uint8_t> answer = w->ChoiceResult.Read();
        if (answer && *answer == 0) RestAtInn(w->InnPrice);
    }
    // 3. Forced move routes.
    if (RouteWait) {
        if (AnyForcedRouteRunning()) return false;
        RouteWait = false;
    }
    // 4. Key input.
    if (KeyPending) {
        if (WindowVisible()) return false;
        SetVar(KeyVariable, GetKeyCode(true));
        RefreshPages();
        if (Var(KeyVariable) == 0) return false;
        KeyPending = false;
        if (KeyTimed) SetVar(TimeVariable, ElapsedFrames / 6);
    }
    // 5. Wait for a key.
    if (WaitForKey) {
        if (WindowVisible()) return false;
        const bool decision = MultiInputInstance && (MultiInputInstance->Pressed & IB_DECISION);
        if (!decision && GetKeyCode(true) == 0) return false;
        WaitForKey = false;
    }
    // 6. The command.
    if (Frames.Count() == 0) return false;
    TQelgScriptData& frame = TopFrame();
    const TQelEventScriptLine* line = frame.LineAt(frame.LineIndex);
    if (!line) {
        // Past the end of the script: the end.
        ++frame.LineIndex;
        EndFrame();
        return true;
    }
    // 7. Message-window gates.
    const int32_t code = line->Code;
    if (code >= 10110 && code <= 10150 && code % 10 == 0) {
        if (TQelMessageWindow* w = Window(); w && w->IsVisible() && !(w->CloseStep != 0 && w->AlreadyOpen))
            return false;
    } else if (WaitsForClosedWindow(code) && WindowVisible()) {
        return false;
    }
    // 8. LineIndex moves on first; the handler sees the line after it.
    ++frame.LineIndex;
    if (THandler handler = HandlerOf(code)) (this->*handler)(frame, *line);
    return true;
}

// ============================================================ dispatch

using S = TQelgBaseScripter;

const std::array<S::TDispatchEntry, 115>& S::DispatchTable()
{
    static const std::array<TDispatchEntry, 115> table = [] {
        std::array<TDispatchEntry, 115> t{{
            {0, &S::EndScript},
            {1005, &S::CallCommonEvent},
            {1006, &S::ForceFlee},
            {1007, &S::EnableCombo},
            {1008, &S::ChangeClass},
            {1009, &S::ChangeBattleCommands},
            {10110, &S::ShowMessage},
            {10120, &S::SetMessageOptions},
            {10130, &S::SetFace},
            {10140, &S::ShowChoices},
            {10150, &S::InputNumber},
            {10210, &S::ControlSwitches},
            {10220, &S::ControlVariables},
            {10230, &S::ControlTimer},
            {10310, &S::ChangeGold},
            {10320, &S::ChangeItems},
            {10330, &S::ChangeParty},
            {10410, &S::ChangeExp},
            {10420, &S::ChangeLevel},
            {10430, &S::ChangeParameter},
            {10440, &S::ChangeSkills},
            {10450, &S::ChangeEquipment},
            {10460, &S::ChangeHp},
            {10470, &S::ChangeSp},
            {10480, &S::ChangeCondition},
            {10490, &S::FullRecovery},
            {10500, &S::SimulatedAttack},
            {10610, &S::ChangeHeroName},
            {10620, &S::ChangeHeroTitle},
            {10630, &S::ChangeHeroGraphic},
            {10640, &S::ChangeHeroFace},
            {10650, &S::ChangeVehicleGraphic},
            {10660, &S::ChangeSystemMusic},
            {10670, &S::ChangeSystemSound},
            {10680, &S::ChangeSystemGraphic},
            {10690, &S::ChangeTransition},
            {10710, &S::StartBattle},
            {10720, &S::OpenShop},
            {10730, &S::ShowInn},
            {10740, &S::EnterName},
            {10810, &S::Teleport},
            {10820, &S::MemorizePlace},
            {10830, &S::RecallPlace},
            {10840, &S::RideVehicle},
            {10850, &S::SetVehiclePosition},
            {10860, &S::SetEventPosition},
            {10870, &S::SwapEventPositions},
            {10910, &S::GetTerrainId},
            {10920, &S::GetEventId},
            {11010, &S::EraseScreen},
            {11020, &S::ShowScreen},
            {11030, &S::TintScreen},
            {11040, &S::FlashScreen},
            {11050, &S::ShakeScreen},
            {11060, &S::PanScreen},
            {11070, &S::SetWeather},
            {11110, &S::ShowPicture},
            {11120, &S::MovePicture},
            {11130, &S::ErasePicture},
            {11210, &S::ShowMapAnimation},
            {11310, &S::SetHeroTransparency},
            {11320, &S::FlashCharacter},
            {11330, &S::SetMoveRoute},
            {11340, &S::WaitForMoveRoutes},
            {11350, &S::CancelMoveRoutes},
            {11410, &S::Wait},
            {11510, &S::PlayMusic},
            {11520, &S::FadeOutMusic},
            {11530, &S::MemorizeMusic},
            {11540, &S::PlayMemorizedMusic},
            {11550, &S::PlaySound},
            {11560, &S::PlayMovie},
            {11610, &S::InputKey},
            {11710, &S::ChangeChipSet},
            {11720, &S::ChangePanorama},
            {11740, &S::ChangeEncounterRate},
            {11750, &S::SubstituteTile},
            {11810, &S::ChangeTeleportTarget},
            {11820, &S::AllowTeleport},
            {11830, &S::SetEscapeTarget},
            {11840, &S::AllowEscape},
            {11910, &S::OpenSaveMenu},
            {11930, &S::AllowSave},
            {11950, &S::OpenMainMenu},
            {11960, &S::AllowMenu},
            {12010, &S::ConditionalBranch},
            {12110, &S::Label},
            {12120, &S::JumpToLabel},
            {12210, &S::LoopHead},
            {12220, &S::BreakLoop},
            {12310, &S::EndEventProcessing},
            {12320, &S::EraseEvent},
            {12330, &S::CallEvent},
            {12410, &S::Comment},
            {12420, &S::GameOver},
            {12510, &S::ReturnToTitle},
            {13110, &S::ChangeMonsterHp},
            {13120, &S::ChangeMonsterSp},
            {13130, &S::ChangeMonsterCondition},
            {13150, &S::RevealMonster},
            {13210, &S::ChangeBattleBackground},
            {13260, &S::ShowBattleAnimation},
            {13310, &S::BattleConditionalBranch},
            {13410, &S::EndBattle},
            {20140, &S::ChoiceCase},
            {20710, &S::VictoryCase},
            {20711, &S::EscapeCase},
            {20712, &S::DefeatCase},
            {20720, &S::ShopTradedCase},
            {20721, &S::ShopCancelCase},
            {20730, &S::InnStayCase},
            {20731, &S::InnCancelCase},
            {22010, &S::ElseCase},
            {22210, &S::LoopEnd},
            {23310, &S::ElseCase},
        }};
        return t;
    }();
    return table;
}

S::THandler S::HandlerOf(int code)
{
    // Codes run from 0 to 23310: one byte per code (the table position + 1,
    // 0 for none) finds a handler without a search.
    static constexpr int kHighestCode = 23310;
    static const std::vector<uint8_t> slots = [] {
        std::vector<uint8_t> v(kHighestCode + 1, 0);
        const auto& table = DispatchTable();
        for (size_t i = 0; i < table.size(); ++i) v[size_t(table[i].Code)] = uint8_t(i + 1);
        return v;
    }();
    if (code < 0 || code > kHighestCode) return nullptr;
    const uint8_t slot = slots[size_t(code)];
    return slot ? DispatchTable()[slot - 1u].Handler : nullptr;
}

void S::NotAvailable(TQelgScriptData& /*f*/, const TQelEventScriptLine& l)
{
    static std::set<int32_t> reported;
    if (reported.insert(l.Code).second)
        std::fprintf(stderr, "Event command %d cannot run in this version of the player; it is skipped.\n",
                     int(l.Code));
}

void S::EndScript(TQelgScriptData&, const TQelEventScriptLine&) { EndFrame(); }

// ============================================================ messages

void S::ShowMessage(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    TQelMessageWindow* w = Window();
    if (!w) return;
    if (QelgSystem) QelgSystem->MessageFromEvent = true;
    w->Open();
    w->AddLine(l.Text);
    while (const TQelEventScriptLine* next = f.LineAt(f.LineIndex)) {
        if (next->Code != cMessageLine) break;
        w->AddLine(next->Text);
        ++f.LineIndex;
    }
    MessageWait = true;
    const TQelEventScriptLine* next = f.LineAt(f.LineIndex);
    if (!next) return;
    if (next->Code == cShowChoices) {
        int count = 0;
        for (int i = f.LineIndex + 1; const TQelEventScriptLine* c = f.LineAt(i); ++i) {
            if (c->Indent != next->Indent) continue;
            if (c->Code != cChoice) break;
            ++count;
        }
        if (next->Param(0) == 5) --count;
        if (count + w->LineCount() <= 4) {
            ++f.LineIndex;
            ShowChoices(f, *next);
        }
    } else if (next->Code == cInputNumber && w->LineCount() < 4) {
        ++f.LineIndex;
        InputNumber(f, *next);
    }
}

void S::SetMessageOptions(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (!QelgSystem) return;
    QelgSystem->MessageTransparent = l.Param(0);
    QelgSystem->MessagePosition = l.Param(1);
    QelgSystem->MessageAvoidHero = l.Param(2) != 0;
    QelgSystem->EventsMoveDuringMessage = l.Param(3) != 0;
}

void S::SetFace(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (!QelgSystem) return;
    QelgSystem->FaceName = l.Text;
    QelgSystem->FaceIndex = l.Param(0);
    QelgSystem->FaceOnRight = l.Param(1);
    QelgSystem->FaceMirrored = l.Param(2) != 0;
    QelgSystem->LoadFaceGraphic();
}

namespace {

// Opens the window for choices or a number unless a message has it open.
void OpenUnlessShowing(TQelMessageWindow& w)
{
    if (!w.IsVisible() || w.CloseStep > 0) {
        if (QelgSystem) QelgSystem->MessageFromEvent = true;
        w.Open();
    }
}

}  // namespace

void S::ShowChoices(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    TQelMessageWindow* w = Window();
    if (!w) return;
    OpenUnlessShowing(*w);
    w->CancelChoice = uint8_t(l.Param(0));
    for (int i = f.LineIndex; const TQelEventScriptLine* c = f.LineAt(i); ++i) {
        if (c->Indent != l.Indent) continue;
        if (c->Code != cChoice || c->Param(0) > 3) break;
        w->AddChoice(c->Text);
    }
    MessageWait = true;
    w->ChoiceResult = f.BranchTarget(l.Indent);
}

void S::ChoiceCase(TQelgScriptData& f, const TQelEventScriptLine& l) { EnterCase(f, l, l.Param(0)); }

void S::InputNumber(TQelgScriptData&, const TQelEventScriptLine& l)
{
    TQelMessageWindow* w = Window();
    if (!w) return;
    OpenUnlessShowing(*w);
    w->NumberDigits = l.Param(0);
    w->NumberVariable = l.Param(1);
    MessageWait = true;
}

// ============================================================ switches, variables

namespace {

// The ids a switch or variable command addresses: first..last, within the
// record's cap (ids below 1 are ignored by the record anyway).
struct TIdRange {
    int32_t First, Last;
};
TIdRange TargetIds(const TQelEventScriptLine& l, int32_t cap)
{
    const int32_t mode = l.Param(0);
    const int32_t first = mode == 2 ? (QelgSystem ? QelgSystem->GetVariable(l.Param(1)) : 0) : l.Param(1);
    const int32_t last = mode == 1 ? l.Param(2) : first;
    return {std::max(first, 1), std::min(last, cap)};
}

}  // namespace

void S::ControlSwitches(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (!QelgSystem) return;
    const TIdRange ids = TargetIds(l, TQelgSystem::MaxSwitchId);
    const int32_t op = l.Param(3);
    for (int32_t id = ids.First; id <= ids.Last; ++id) {
        switch (op) {
        case 0: QelgSystem->SetSwitch(id, true); break;
        case 1: QelgSystem->SetSwitch(id, false); break;
        case 2: QelgSystem->SetSwitch(id, !QelgSystem->GetSwitch(id)); break;
        default: break;
        }
    }
    RefreshPages();
}

int32_t S::VariableOperand(const TQelgScriptData& f, const TQelEventScriptLine& l)
{
    const int32_t a = l.Param(5), b = l.Param(6);
    switch (l.Param(4)) {
    case 0: return a;
    case 1: return Var(a);
    case 2: return Var(Var(a));
    case 3: {
        const int64_t low = std::min(a, b), high = std::max(a, b);
        const int64_t span = std::min<int64_t>(high - low + 1, INT32_MAX);
        return int32_t(low + Random(int(span)));
    }
    case 4:
        if (!QelgPartyInfo) return 0;
        switch (b) {
        case 0: return QelgPartyInfo->ItemCount(a);
        case 1: return QelgPartyInfo->EquippedCount(a);
        default: return 0;
        }
    case 5: {
        TQelgPlayerItem& hero = RequireHero(a);
        switch (b) {
        case 0: return hero.GetLevel();
        case 1: return hero.GetExp();
        case 2: return hero.Hp;
        case 3: return hero.Sp;
        case 4: return hero.GetMaxHp();
        case 5: return hero.GetMaxSp();
        case 6: return hero.GetAttack();
        case 7: return hero.GetDefense();
        case 8: return hero.GetSpirit();
        case 9: return hero.GetAgility();
        case 10: case 11: case 12: case 13: case 14: return hero.EquipmentAt(b - 10);
        default: return 0;
        }
    }
    case 6: {
        const TQelgCharacter* c = GetCharacter(a, f);
        switch (b) {
        case 0: return c->MapId;
        case 1: return c->X;
        case 2: return c->Y;
        case 3: {
            static constexpr int32_t kFacingKey[4] = {8, 6, 2, 4};
            return c->Facing < 4 ? kFacingKey[c->Facing] : 0;
        }
        case 4: return c->ScreenX();
        case 5: return c->ScreenY();
        default: return 0;
        }
    }
    case 7: {
        const TQelgPartyInfo* party = QelgPartyInfo;
        switch (a) {
        case 0: return party ? party->Gold : 0;
        case 1: return party ? party->GetTimer1Seconds() : 0;
        case 2: return party ? party->MemberCount() : 0;
        case 3: return QelgSystem ? QelgSystem->SaveCount : 0;
        case 4: return party ? party->Battles : 0;
        case 5: return party ? party->Victories : 0;
        case 6: return party ? party->Defeats : 0;
        case 7: return party ? party->Escapes : 0;
        case 8: return SonovarGetMusicPosition();
        case 9: return party ? party->GetTimer2Seconds() : 0;
        default: return 0;
        }
    }
    case 8: {
        // On the map there is no troop: no such member gives 0.
        TQelgMonsterItem* monster = QelgMonster ? QelgMonster->ItemAt(a) : nullptr;
        if (!monster || monster->MonsterId == 0) return 0;
        switch (b) {
        case 0: return monster->Hp;
        case 1: return monster->Sp;
        case 2: return monster->GetMaxHp();
        case 3: return monster->GetMaxSp();
        case 4: return monster->GetAttack();
        case 5: return monster->GetDefense();
        case 6: return monster->GetSpirit();
        case 7: return monster->GetAgility();
        default: return 0;
        }
    }
    default: return 0;
    }
}

void S::ControlVariables(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    if (!QelgSystem) return;
    const TIdRange ids = TargetIds(l, TQelgSystem::MaxVariableId);
    const int32_t op = l.Param(3);
    for (int32_t id = ids.First; id <= ids.Last; ++id) {
        int64_t o = VariableOperand(f, l);
        int64_t v = QelgSystem->GetVariable(id);
        if (op > 3 && o == 0) o = 1;
        switch (op) {
        case 0: v = o; break;
        case 1: v += o; break;
        case 2: v -= o; break;
        case 3: v *= o; break;
        case 4: v /= o; break;
        case 5: v %= o; break;
        default: break;
        }
        QelgSystem->SetVariable(id, int32_t(ClampLowWins<int64_t>(v, -9999999, 9999999)));
    }
    RefreshPages();
}

// ============================================================ system settings

void S::ChangeSystemMusic(TQelgScriptData&, const TQelEventScriptLine& l)
{
    const int32_t slot = l.Param(0);
    if (!QelgSystem || slot < 0 || slot > 6) return;
    TQelMusic music;
    music.FileName = l.Text;
    music.FadeIn = l.Param(1);
    music.Volume = l.Param(2);
    music.Tempo = l.Param(3);
    music.Balance = l.Param(4);
    QelgSystem->SetMusicOf(TQelgSystem::TMusicSlot(TQelgSystem::msBattle + slot), music);
}

void S::ChangeSystemSound(TQelgScriptData&, const TQelEventScriptLine& l)
{
    const int32_t slot = l.Param(0);
    if (!QelgSystem || slot < 0 || slot >= TQelgSystem::SoundSlots) return;
    TQelSound sound;
    sound.FileName = l.Text;
    sound.Volume = l.Param(1);
    sound.Tempo = l.Param(2);
    sound.Balance = l.Param(3);
    QelgSystem->SetSoundOf(TQelgSystem::TSoundSlot(slot), sound);
}

void S::ChangeSystemGraphic(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (QelgSystem) QelgSystem->SetSystemGraphic(l.Text, l.Param(0), l.Param(1));
}

void S::ChangeTransition(TQelgScriptData&, const TQelEventScriptLine& l)
{
    const int32_t slot = l.Param(0);
    if (!QelgSystem || slot < 0 || slot >= TQelgSystem::TransitionSlots) return;
    QelgSystem->SetTransitionOf(TQelgSystem::TTransitionSlot(slot), l.Param(1));
}

// ============================================================ timers, gold, items, party

void S::ControlTimer(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (!QelgPartyInfo) return;
    const int which = l.Param(5) == 0 ? 0 : 1;
    switch (l.Param(0)) {
    case 0: QelgPartyInfo->SetTimer(which, ValueOf(l.Param(1), l.Param(2))); break;
    case 1: QelgPartyInfo->StartTimer(which, l.Param(3) != 0, l.Param(4) != 0); break;
    case 2: QelgPartyInfo->StopTimer(which); break;
    default: break;
    }
    RefreshPages();
}

void S::ChangeGold(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (!QelgPartyInfo) return;
    const int32_t amount = ValueOf(l.Param(1), l.Param(2));
    if (l.Param(0) == 0) QelgPartyInfo->GainGold(amount);
    else if (l.Param(0) == 1) QelgPartyInfo->LoseGold(amount);
}

void S::ChangeItems(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (!QelgPartyInfo) return;
    const int32_t item = ValueOf(l.Param(1), l.Param(2));
    const int32_t count = ValueOf(l.Param(3), l.Param(4));
    if (l.Param(0) == 0) QelgPartyInfo->AddItems(item, count);
    else if (l.Param(0) == 1) QelgPartyInfo->RemoveItems(item, count);
    RefreshPages();
}

void S::ChangeParty(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (!QelgPartyInfo) return;
    const int32_t hero = ValueOf(l.Param(1), l.Param(2));
    if (l.Param(0) == 0) QelgPartyInfo->AddMember(hero);
    else if (l.Param(0) == 1) QelgPartyInfo->RemoveMember(hero);
    if (QelgParty) QelgParty->RefreshGraphic();
    RefreshPages();
    if (SceneId() == 0 && FieldScene) FieldScene->CheckPartyDefeated();
}

// ============================================================ heroes one by one

template <class F>
void S::ForEachHero(const TQelEventScriptLine& l, F action)
{
    switch (l.Param(0)) {
    case 0: {
        if (!QelgPartyInfo || QelgPartyInfo->MemberCount() == 0) return;
        const std::vector<int32_t> members = QelgPartyInfo->Members;
        for (int32_t id : members) action(RequireHero(id));
        break;
    }
    case 1: action(RequireHero(l.Param(1))); break;
    default: action(RequireHero(Var(l.Param(1)))); break;
    }
    if (SceneId() == 0 && FieldScene) FieldScene->CheckPartyDefeated();
}

template <class G, class L>
void S::ForEachHeroTwoWay(const TQelEventScriptLine& l, G first, L second)
{
    ForEachHero(l, [&](TQelgPlayerItem& h) {
        if (l.Param(2) == 0) first(h);
        else if (l.Param(2) == 1) second(h);
    });
}

void S::ChangeExp(TQelgScriptData&, const TQelEventScriptLine& l)
{
    const int32_t amount = ValueOf(l.Param(3), l.Param(4));
    ForEachHeroTwoWay(
        l, [&](TQelgPlayerItem& h) { h.GainExp(amount, l.Param(5) != 0); },
        [&](TQelgPlayerItem& h) { h.LoseExp(amount); });
}

void S::ChangeLevel(TQelgScriptData&, const TQelEventScriptLine& l)
{
    const int32_t levels = ValueOf(l.Param(3), l.Param(4));
    ForEachHeroTwoWay(
        l, [&](TQelgPlayerItem& h) { h.GainLevels(levels, l.Param(5) != 0); },
        [&](TQelgPlayerItem& h) { h.LoseLevels(levels); });
}

void S::ChangeParameter(TQelgScriptData&, const TQelEventScriptLine& l)
{
    const int32_t amount = ValueOf(l.Param(4), l.Param(5));
    ForEachHeroTwoWay(
        l, [&](TQelgPlayerItem& h) { h.AddStatBonus(l.Param(3), amount); },
        [&](TQelgPlayerItem& h) { h.SubtractStatBonus(l.Param(3), amount); });
}

void S::ChangeSkills(TQelgScriptData&, const TQelEventScriptLine& l)
{
    const int32_t skill = ValueOf(l.Param(3), l.Param(4));
    ForEachHeroTwoWay(
        l, [&](TQelgPlayerItem& h) { h.LearnSkill(skill); },
        [&](TQelgPlayerItem& h) { h.ForgetSkill(skill); });
}

void S::ChangeEquipment(TQelgScriptData&, const TQelEventScriptLine& l)
{
    const int32_t item = ValueOf(l.Param(3), l.Param(4));
    ForEachHero(l, [&](TQelgPlayerItem& h) {
        if (l.Param(2) == 0) {
            if (!QelItem) throw Exception("Event script referenced an item that does not exist.");
            const TQelItemItem& record = *QelItem->ItemById(item);
            int slot = record.EquipSlot();
            if (slot == 0 && h.TwoWeapons && h.EquipmentAt(0) != 0 && h.EquipmentAt(1) == 0 &&
                !record.IsTwoHanded()) {
                const TQelItemItem* held = QelItem->FindById(h.EquipmentAt(0));
                if (!held || !held->IsTwoHanded()) slot = 1;
            }
            h.Equip(slot, item);
        } else if (l.Param(2) == 1) {
            const int32_t slot = l.Param(3);
            if (slot == 5)
                for (int s = 0; s < 5; ++s) h.Unequip(s);
            else if (slot >= 0 && slot < 5)
                h.Unequip(slot);
        }
    });
}

void S::ChangeHp(TQelgScriptData&, const TQelEventScriptLine& l)
{
    const int32_t amount = ValueOf(l.Param(3), l.Param(4));
    ForEachHeroTwoWay(
        l, [&](TQelgPlayerItem& h) { h.HealHp(amount); },
        [&](TQelgPlayerItem& h) { h.ReduceHp(amount, l.Param(5) != 0); });
}

void S::ChangeSp(TQelgScriptData&, const TQelEventScriptLine& l)
{
    const int32_t amount = ValueOf(l.Param(3), l.Param(4));
    ForEachHeroTwoWay(
        l, [&](TQelgPlayerItem& h) { h.GainSp(amount); },
        [&](TQelgPlayerItem& h) { h.LoseSp(amount); });
}

void S::ChangeCondition(TQelgScriptData&, const TQelEventScriptLine& l)
{
    ForEachHeroTwoWay(
        l, [&](TQelgPlayerItem& h) { h.AddCondition(l.Param(3)); },
        [&](TQelgPlayerItem& h) { h.RemoveCondition(l.Param(3)); });
}

void S::FullRecovery(TQelgScriptData&, const TQelEventScriptLine& l)
{
    ForEachHero(l, [](TQelgPlayerItem& h) { h.RecoverAll(); });
}

void S::SimulatedAttack(TQelgScriptData&, const TQelEventScriptLine& l)
{
    ForEachHero(l, [&](TQelgPlayerItem& h) {
        // 32-bit arithmetic as the rules have it, done in 64 bits and
        // narrowed so that no product overflows.
        auto i32 = [](int64_t v) { return int32_t(uint32_t(uint64_t(v))); };
        int32_t damage = i32(int64_t(l.Param(2)) - i32(int64_t(l.Param(3)) * h.GetDefense()) / 400 -
                             i32(int64_t(l.Param(4)) * h.GetSpirit()) / 800);
        if (damage < 0) damage = 0;
        if (l.Param(5) > 0) {
            const int32_t spread = std::max(1, i32(int64_t(damage) * l.Param(5)) / 10);
            damage = i32(int64_t(damage) + Random(spread + 1) - spread / 2);
        }
        if (l.Param(6) != 0) SetVar(l.Param(7), damage);
        h.DamageHp(damage, true);
    });
}

void S::ChangeClass(TQelgScriptData&, const TQelEventScriptLine& l)
{
    ForEachHero(l, [&](TQelgPlayerItem& h) {
        h.ChangeClass(l.Param(2), l.Param(3), l.Param(4), l.Param(5), l.Param(6) != 0);
    });
}

void S::ChangeBattleCommands(TQelgScriptData&, const TQelEventScriptLine& l)
{
    ForEachHero(l, [&](TQelgPlayerItem& h) { h.ChangeBattleCommand(l.Param(2), l.Param(3) != 0); });
}

void S::EnableCombo(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    // Heroes beyond the database's table, and ids below 1, change nothing.
    if (!QelPlayer || l.Param(0) < 1 || l.Param(0) > QelPlayer->Count()) return;
    NotAvailable(f, l);
}

// ============================================================ names and looks

void S::ChangeHeroName(TQelgScriptData&, const TQelEventScriptLine& l) { RequireHero(l.Param(0)).SetName(l.Text); }

void S::ChangeHeroTitle(TQelgScriptData&, const TQelEventScriptLine& l) { RequireHero(l.Param(0)).SetTitle(l.Text); }

void S::ChangeHeroGraphic(TQelgScriptData&, const TQelEventScriptLine& l)
{
    RequireHero(l.Param(0)).SetCharSet(l.Text, l.Param(1), l.Param(2) != 0);
    if (QelgParty) QelgParty->RefreshGraphic();
}

void S::ChangeHeroFace(TQelgScriptData&, const TQelEventScriptLine& l)
{
    RequireHero(l.Param(0)).SetFace(l.Text, l.Param(1));
    if (!QelgPartyInfo) return;
    for (int i = 0; i < QelgPartyInfo->MemberCount(); ++i)
        if (QelgPartyInfo->Members[size_t(i)] == l.Param(0)) QelgPartyInfo->LoadMemberFace(i);
}

void S::ChangeVehicleGraphic(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (l.Param(0) < 0 || l.Param(0) > 2) return;
    if (TQelgShip* vehicle = VehicleOfKind(l.Param(0) + 1)) {
        vehicle->SetGraphic(l.Text, l.Param(1));
        vehicle->RefreshGraphic();
    }
}

// ============================================================ battle, shop, name entry: their scenes come later

void S::StartBattle(TQelgScriptData& f, const TQelEventScriptLine& l) { NotAvailable(f, l); }
void S::OpenShop(TQelgScriptData& f, const TQelEventScriptLine& l) { NotAvailable(f, l); }
void S::EnterName(TQelgScriptData& f, const TQelEventScriptLine& l) { NotAvailable(f, l); }

// ============================================================ inn

void S::ShowInn(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    TQelMessageWindow* w = Window();
    if (!w) return;
    const int32_t price = l.Param(1);
    if (price == 0) {
        w->InnMode = true;
        w->InnPrice = 0;
        w->ChoiceResult = f.BranchTarget(l.Indent);
        f.Branch(l.Indent) = 0;
        return;
    }
    // There are two term sets; any other style uses the first.
    TQelVocabularyInn* terms = QelVocabulary ? QelVocabulary->InnTerms(l.Param(0)) : nullptr;
    if (!terms && QelVocabulary) terms = QelVocabulary->InnTerms(0);
    const TQelVocabularyInn none;
    const TQelVocabularyInn& t = terms ? *terms : none;
    const std::string currency = QelVocabulary ? QelVocabulary->Currency : std::string();
    if (QelgSystem) QelgSystem->MessageFromEvent = true;
    w->Open();
    w->AddLine("\\$" + t.Offer + '\x01' + std::to_string(price) + currency + t.AfterPrice);
    if (!t.Question.empty()) w->AddLine(t.Question);
    const int32_t gold = QelgPartyInfo ? QelgPartyInfo->Gold : 0;
    w->AddChoice((gold < price ? "\\C[3]" : "\\C[0]") + t.Stay);
    w->AddChoice("\\C[0]" + t.Cancel);
    w->CancelChoice = 2;
    w->InnMode = true;
    w->InnPrice = price;
    MessageWait = true;
    w->ChoiceResult = f.BranchTarget(l.Indent);
}

void S::RestAtInn(int price)
{
    if (QelgPartyInfo) QelgPartyInfo->LoseGold(price);
    if (FieldScene) FieldScene->RestAtInn();
}

// ============================================================ places

void S::TeleportTo(int mapId, int x, int y, int direction)
{
    if (!FieldScene) return;
    FieldScene->QueueTeleport(mapId, x, y, direction);
    // A parallel process only queues it; the field carries it out.
    if (IsParallel()) return;
    const int before = QelgParty ? QelgParty->MapId : 0;
    FieldScene->PerformTeleport();
    if (mapId != before) DetachFromMap();
    TeleportDone();
}

void S::Teleport(TQelgScriptData&, const TQelEventScriptLine& l)
{
    TeleportTo(l.Param(0), l.Param(1), l.Param(2), l.ParamCount() >= 4 ? l.Param(3) : 0);
}

void S::RecallPlace(TQelgScriptData&, const TQelEventScriptLine& l)
{
    TeleportTo(Var(l.Param(0)), Var(l.Param(1)), Var(l.Param(2)), l.ParamCount() >= 4 ? l.Param(3) : 0);
}

void S::MemorizePlace(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (!QelgParty) return;
    SetVar(l.Param(0), QelgParty->MapId);
    SetVar(l.Param(1), QelgParty->X);
    SetVar(l.Param(2), QelgParty->Y);
}

void S::RideVehicle(TQelgScriptData&, const TQelEventScriptLine&)
{
    if (QelgParty) QelgParty->BoardOrLeaveVehicle();
}

void S::SetVehiclePosition(TQelgScriptData&, const TQelEventScriptLine& l)
{
    const int32_t kind = l.Param(0) + 1;
    if (kind < 1 || kind > 3) return;
    TQelgCharacter* c = QelgParty && QelgParty->VehicleKind == kind ? static_cast<TQelgCharacter*>(QelgParty)
                                                                    : VehicleOfKind(kind);
    if (!c) return;
    if (l.Param(1) != 0) {
        c->SetPosition(Var(l.Param(2)), Var(l.Param(3)), Var(l.Param(4)));
        return;
    }
    c->SetPosition(l.Param(2), l.Param(3), l.Param(4));
    if (l.ParamCount() >= 6 && l.Param(5) >= 1 && l.Param(5) <= 4) c->Direction = uint8_t(l.Param(5) - 1);
    c->UpdateFacing();
}

namespace {

int OwnOr(int id, const TQelgScriptData& f) { return id == 10005 ? f.EventId : id; }

}  // namespace

void S::SetEventPosition(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    TQelgEventItem& e = RequireEvent(OwnOr(l.Param(0), f));
    if (l.Param(1) != 0) {
        e.SetPosition(0, Var(l.Param(2)), Var(l.Param(3)));
        return;
    }
    e.SetPosition(0, l.Param(2), l.Param(3));
    if (l.ParamCount() >= 5 && l.Param(4) >= 1 && l.Param(4) <= 4) e.Direction = uint8_t(l.Param(4) - 1);
}

void S::SwapEventPositions(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    TQelgEventItem& a = RequireEvent(OwnOr(l.Param(0), f));
    TQelgEventItem& b = RequireEvent(OwnOr(l.Param(1), f));
    const int ax = a.X, ay = a.Y;
    a.SetPosition(0, b.X, b.Y);
    b.SetPosition(0, ax, ay);
}

void S::GetTerrainId(TQelgScriptData&, const TQelEventScriptLine& l)
{
    const bool byVariables = l.Param(0) != 0;
    const int x = byVariables ? Var(l.Param(1)) : l.Param(1);
    const int y = byVariables ? Var(l.Param(2)) : l.Param(2);
    const int terrain = QelgMap && QelgMap->ChipSet ? QelgMap->ChipSet->TerrainOf(QelgMap->LowerTileAt(x, y)) : 0;
    SetVar(l.Param(3), terrain);
}

void S::GetEventId(TQelgScriptData&, const TQelEventScriptLine& l)
{
    const bool byVariables = l.Param(0) != 0;
    const int x = byVariables ? Var(l.Param(1)) : l.Param(1);
    const int y = byVariables ? Var(l.Param(2)) : l.Param(2);
    SetVar(l.Param(3), QelgMap ? QelgMap->EventIdAt(x, y) : 0);
}

// ============================================================ screen

void S::EraseScreen(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (TQelMessageWindow* w = Window()) w->Close();
    if (!FieldScene || !NimbraDrawInstance || NimbraDrawInstance->Board()->Brightness <= 0) return;
    const int32_t type = l.Param(0);
    FieldScene->EraseScreen(uint8_t(type < 0 && QelgSystem ? QelgSystem->GetTeleportEraseTransition() : type));
}

void S::ShowScreen(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (TQelMessageWindow* w = Window()) w->Close();
    if (!FieldScene || !NimbraDrawInstance) return;
    const int32_t type = l.Param(0);
    FieldScene->ShowScreen(uint8_t(type < 0 && QelgSystem ? QelgSystem->GetTeleportShowTransition() : type));
}

namespace {

// The wait flag of an effect: at least one frame.
void WaitFor(int32_t& waitCount, int32_t flag, int32_t frames)
{
    if (flag != 0) waitCount = std::max(1, frames);
}

}  // namespace

void S::TintScreen(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (!QelgScreen) return;
    const int32_t frames = TenthsToFrames(l.Param(4));
    QelgScreen->StartTint(l.Param(0), l.Param(1), l.Param(2), l.Param(3), frames);
    WaitFor(WaitCount, l.Param(5), frames);
}

void S::FlashScreen(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (!QelgScreen) return;
    const int32_t mode = l.ParamCount() < 7 ? 0 : l.Param(6);
    const int32_t frames = TenthsToFrames(l.Param(4));
    switch (mode) {
    case 0:
        QelgScreen->StartFlash(l.Param(0), l.Param(1), l.Param(2), l.Param(3), frames, 0);
        WaitFor(WaitCount, l.Param(5), frames);
        break;
    case 1: QelgScreen->StartFlash(l.Param(0), l.Param(1), l.Param(2), l.Param(3), frames, 1); break;
    case 2: QelgScreen->StopFlash(); break;
    default: break;
    }
}

void S::ShakeScreen(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (!QelgScreen) return;
    const int32_t mode = l.ParamCount() < 5 ? 0 : l.Param(4);
    switch (mode) {
    case 0: {
        const int32_t frames = TenthsToFrames(l.Param(2));
        QelgScreen->StartShake(l.Param(0), l.Param(1), frames, 0);
        WaitFor(WaitCount, l.Param(3), frames);
        break;
    }
    case 1: QelgScreen->StartShake(l.Param(0), l.Param(1), 65535, 1); break;
    case 2: QelgScreen->StopShake(); break;
    default: break;
    }
}

void S::PanScreen(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (!QelgParty) return;
    switch (l.Param(0)) {
    case 0: QelgParty->CameraFollows = false; return;
    case 1: QelgParty->CameraFollows = true; return;
    case 2: QelgParty->StartPan(l.Param(1), l.Param(2), l.Param(3)); break;
    case 3: QelgParty->ReturnPan(l.Param(3)); break;
    default: return;
    }
    if (l.Param(4) != 0) WaitCount = QelgParty->PanFramesLeft();
}

void S::SetWeather(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (QelgScreen) QelgScreen->SetWeather(l.Param(0), l.Param(1));
}

// ============================================================ pictures

void S::ShowPicture(TQelgScriptData&, const TQelEventScriptLine& l)
{
    TQelgPictureItem* picture = QelgPicture ? QelgPicture->PictureById(l.Param(0)) : nullptr;
    if (!picture) return;
    const bool byVariables = l.Param(1) != 0;
    const double x = byVariables ? Var(l.Param(2)) : l.Param(2);
    const double y = byVariables ? Var(l.Param(3)) : l.Param(3);
    const int32_t bottom = l.ParamCount() >= 16 ? l.Param(14) : l.Param(6);
    picture->Show(l.Text, x, y, l.Param(4) != 0, l.Param(5), l.Param(6), bottom, l.Param(7) != 0, l.Param(8),
                  l.Param(9), l.Param(10), l.Param(11), l.Param(12), l.Param(13));
}

void S::MovePicture(TQelgScriptData&, const TQelEventScriptLine& l)
{
    TQelgPictureItem* picture = QelgPicture ? QelgPicture->PictureById(l.Param(0)) : nullptr;
    if (!picture) return;
    const bool byVariables = l.Param(1) != 0;
    const double x = byVariables ? Var(l.Param(2)) : l.Param(2);
    const double y = byVariables ? Var(l.Param(3)) : l.Param(3);
    const int32_t bottom = l.ParamCount() >= 17 ? l.Param(16) : l.Param(6);
    const int32_t frames = TenthsToFrames(l.Param(14));
    picture->Move(x, y, l.Param(5), l.Param(6), bottom, l.Param(8), l.Param(9), l.Param(10), l.Param(11),
                  l.Param(12), l.Param(13), frames);
    WaitFor(WaitCount, l.Param(15), frames);
}

void S::ErasePicture(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (TQelgPictureItem* picture = QelgPicture ? QelgPicture->PictureById(l.Param(0)) : nullptr) picture->Erase();
}

void S::ShowMapAnimation(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    if (!QelgScreen) return;
    int32_t target = l.Param(1);
    if (target == 10005) target = RequireEvent(f.EventId).Id;
    QelgScreen->PlayAnimation(l.Param(0), false, target, l.Param(3) != 0);
    if (l.Param(2) != 0) {
        if (!QelAnimation) throw Exception("Event script referenced an animation that does not exist.");
        WaitCount = QelAnimation->AnimationById(l.Param(0))->FrameCount() * 2;
    }
}

// ============================================================ characters, waits

void S::SetHeroTransparency(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (QelgParty) QelgParty->SetHidden(l.Param(0) == 0);
}

void S::FlashCharacter(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    TQelgCharacter* c = GetCharacter(l.Param(0), f);
    const int32_t frames = TenthsToFrames(l.Param(5));
    c->StartFlash(l.Param(1), l.Param(2), l.Param(3), l.Param(4), frames);
    WaitFor(WaitCount, l.Param(6), frames);
}

namespace {

// The commands of a move route given as integers: each code followed by
// its operands, a name as its length and then its characters (the route's
// byte stream, one integer a byte).
std::vector<TQelMoveRouteItem> RouteCommands(const TQelEventScriptLine& l, int first)
{
    std::vector<TQelMoveRouteItem> commands;
    int i = first;
    const int n = l.ParamCount();
    auto next = [&] { return i < n ? l.Param(i++) : 0; };
    auto name = [&] {
        std::string text;
        const int length = next();
        for (int k = 0; k < length && i < n; ++k) text.push_back(char(next()));
        return text;
    };
    while (i < n) {
        TQelMoveRouteItem& c = commands.emplace_back();
        c.Code = next();
        switch (c.Code) {
        case 32:
        case 33: c.Value = next(); break;
        case 34:
            c.GraphicName = name();
            c.GraphicIndex = next();
            break;
        case 35:
            c.SoundName = name();
            c.SoundVolume = next();
            c.SoundTempo = next();
            c.SoundBalance = next();
            break;
        default: break;
        }
    }
    return commands;
}

}  // namespace

void S::SetMoveRoute(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    const int32_t target = l.Param(0);
    TQelgCharacter* c = GetCharacter(target, f);
    // A vehicle the party rides: the party moves.
    if (QelgParty && target >= 10002 && target <= 10004 && QelgParty->VehicleKind == target - 10001) c = QelgParty;
    c->StartForcedRoute(RouteCommands(l, 4), l.Param(1), l.Param(2) != 0, l.Param(3) != 0);
}

void S::WaitForMoveRoutes(TQelgScriptData&, const TQelEventScriptLine&) { RouteWait = true; }

void S::CancelMoveRoutes(TQelgScriptData&, const TQelEventScriptLine&)
{
    if (!QelgMap) return;
    for (int i = 0; i < QelgMap->CharacterCount(); ++i)
        if (TQelgCharacter* c = QelgMap->CharacterAt(i)) c->EndForcedRoute();
}

void S::Wait(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (l.ParamCount() >= 2 && l.Param(1) != 0) {
        WaitForKey = true;
        if (MultiInputInstance) MultiInputInstance->Update();
    } else {
        WaitCount = std::max(1, TenthsToFrames(l.Param(0)));
    }
}

// ============================================================ music, sounds, movies

void S::PlayMusic(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (!QelgSystem) return;
    TQelMusic music;
    music.FileName = l.Text;
    music.FadeIn = l.Param(0);
    music.Volume = l.Param(1);
    music.Tempo = l.Param(2);
    music.Balance = l.Param(3);
    QelgSystem->PlayMusic(music, false);
}

void S::FadeOutMusic(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (QelgSystem) QelgSystem->FadeOutMusic(l.Param(0));
}

void S::MemorizeMusic(TQelgScriptData&, const TQelEventScriptLine&)
{
    if (QelgSystem) QelgSystem->MemorizedMusic.Assign(QelgSystem->CurrentMusic);
}

void S::PlayMemorizedMusic(TQelgScriptData&, const TQelEventScriptLine&)
{
    if (!QelgSystem) return;
    QelgSystem->MemorizedMusic.FadeIn = 0;
    TQelMusic music;
    music.Assign(QelgSystem->MemorizedMusic);
    QelgSystem->PlayMusic(music, false);
}

void S::PlaySound(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (l.Text == "(OFF)") {
        SonovarStopSounds();
        return;
    }
    if (!QelgSystem) return;
    TQelSound sound;
    sound.FileName = l.Text;
    sound.Volume = l.Param(0);
    sound.Tempo = l.Param(1);
    sound.Balance = l.Param(2);
    QelgSystem->PlaySound(sound);
}

void S::PlayMovie(TQelgScriptData&, const TQelEventScriptLine& l)
{
    const bool byVariables = l.Param(0) != 0;
    const int64_t x = byVariables ? Var(l.Param(1)) : l.Param(1);
    const int64_t y = byVariables ? Var(l.Param(2)) : l.Param(2);
    // The rectangle clamped to the screen; nothing to show plays nothing.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(x + l.Param(3), 320), bottom = std::min<int64_t>(y + l.Param(4), 240);
    if (l.Param(3) <= 0 || l.Param(4) <= 0 || right <= left || bottom <= top) return;

    if (QelgSystem && IsRiffFile(QelgSystem->FindMusicFile(QelgSystem->CurrentMusic.FileName)))
        QelgSystem->FadeOutMusic(0);
    SonovarCloseWave();
    auto reopen = [] {
        SonovarOpenWave();
        if (QelgSystem) QelgSystem->PreloadMenuSounds();
    };
    try {
        const std::string file = FindResourceFile(l.Text, "Movie", MovieExtensions);
        if (NimbraDrawInstance)
            NimbraDrawInstance->PlayMovie(file, int(left), int(top), int(right - left), int(bottom - top));
        if (MultiInputInstance) MultiInputInstance->Update();
    } catch (...) {
        reopen();
        throw;
    }
    reopen();
    if (QelgSystem) {
        TQelMusic music;
        music.Assign(QelgSystem->CurrentMusic);
        music.FadeIn = 0;
        QelgSystem->PlayMusic(music, false);
    }
}

// ============================================================ key input

void S::InputKey(TQelgScriptData&, const TQelEventScriptLine& l)
{
    const int n = l.ParamCount();
    KeyVariable = l.Param(0);
    const bool wait = l.Param(1) != 0;
    AcceptArrows = l.Param(2) != 0;
    AcceptDecision = l.Param(3) != 0;
    AcceptCancel = l.Param(4) != 0;
    AcceptDigits = AcceptOperators = AcceptShift = false;
    AcceptDown = AcceptLeft = AcceptRight = AcceptUp = false;
    KeyTimed = false;
    TimeVariable = 0;
    if (n >= 6 && n <= 9) {
        AcceptDigits = l.Param(5) != 0;
        AcceptOperators = l.Param(6) != 0;
        TimeVariable = l.Param(7);
        KeyTimed = l.Param(8) != 0;
    } else if (n == 10) {
        AcceptArrows = false;
        AcceptShift = l.Param(5) != 0;
        AcceptDown = l.Param(6) != 0;
        AcceptLeft = l.Param(7) != 0;
        AcceptRight = l.Param(8) != 0;
        AcceptUp = l.Param(9) != 0;
    } else if (n >= 11) {
        AcceptDigits = l.Param(5) != 0;
        AcceptOperators = l.Param(6) != 0;
        TimeVariable = l.Param(7);
        KeyTimed = l.Param(8) != 0;
        AcceptArrows = false;
        AcceptShift = l.Param(9) != 0;
        AcceptDown = l.Param(10) != 0;
        AcceptLeft = l.Param(11) != 0;
        AcceptRight = l.Param(12) != 0;
        AcceptUp = l.Param(13) != 0;
    }
    if (n > 5 && AcceptDown && AcceptLeft && AcceptRight && AcceptUp) {
        AcceptDown = AcceptLeft = AcceptRight = AcceptUp = false;
        AcceptArrows = true;
    }
    if (KeyTimed) ElapsedFrames = 0;
    if (wait) {
        KeyPending = true;
        if (MultiInputInstance) MultiInputInstance->Update();
    } else {
        SetVar(KeyVariable, GetKeyCode(false));
        RefreshPages();
    }
}

// ============================================================ map settings

void S::ChangeChipSet(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (QelgMap) QelgMap->SetChipSet(l.Param(0));
}

void S::ChangePanorama(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (!QelgMap) return;
    QelgMap->SetPanoramaHScroll(l.Param(0) != 0);
    QelgMap->SetPanoramaVScroll(l.Param(1) != 0);
    QelgMap->SetPanoramaHAutoScroll(l.Param(2) != 0);
    QelgMap->SetPanoramaHSpeed(l.Param(3));
    QelgMap->SetPanoramaVAutoScroll(l.Param(4) != 0);
    QelgMap->SetPanoramaVSpeed(l.Param(5));
    QelgMap->SetPanoramaName(l.Text);
}

void S::ChangeEncounterRate(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (QelgMap) QelgMap->SetEncounterSteps(l.Param(0));
}

void S::SubstituteTile(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (QelgMap) QelgMap->SubstituteTile(l.Param(0), l.Param(1), l.Param(2));
}

// ============================================================ destinations

void S::ChangeTeleportTarget(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (!QelgTeleport) return;
    if (l.Param(0) == 0) QelgTeleport->AddPoint(l.Param(1), l.Param(2), l.Param(3), l.Param(4) != 0, l.Param(5));
    else QelgTeleport->RemovePoint(l.Param(1));
}

void S::SetEscapeTarget(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (!QelgTeleport) return;
    TQelgTeleportItem& point = QelgTeleport->GetEscapePoint();
    point.MapId = l.Param(0);
    point.X = l.Param(1);
    point.Y = l.Param(2);
    point.SwitchOn = l.Param(3) != 0;
    point.SwitchId = l.Param(4);
}

// ============================================================ permissions, menus

void S::AllowTeleport(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (QelgSystem) QelgSystem->TeleportAllowed = l.Param(0) != 0;
}
void S::AllowEscape(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (QelgSystem) QelgSystem->EscapeAllowed = l.Param(0) != 0;
}
void S::AllowSave(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (QelgSystem) QelgSystem->SaveAllowed = l.Param(0) != 0;
}
void S::AllowMenu(TQelgScriptData&, const TQelEventScriptLine& l)
{
    if (QelgSystem) QelgSystem->MenuAllowed = l.Param(0) != 0;
}

void S::OpenSaveMenu(TQelgScriptData&, const TQelEventScriptLine&)
{
    if (QelgSystem) QelgSystem->SceneId = 5;
}

void S::OpenMainMenu(TQelgScriptData&, const TQelEventScriptLine&)
{
    if (QelgSystem) QelgSystem->SceneId = 1;
}

// ============================================================ branches

namespace {

// Timer 1 (0) or 2 (1) in whole seconds.
int PartyTimer(int which)
{
    if (!QelgPartyInfo) return 0;
    return which == 0 ? QelgPartyInfo->GetTimer1Seconds() : QelgPartyInfo->GetTimer2Seconds();
}

}  // namespace

bool S::VariableCompareHolds(const TQelEventScriptLine& l)
{
    const int32_t v = Var(l.Param(1));
    const int32_t w = l.Param(2) == 0 ? l.Param(3) : Var(l.Param(3));
    switch (l.Param(4)) {
    case 0: return v == w;
    case 1: return v >= w;
    case 2: return v <= w;
    case 3: return v > w;
    case 4: return v < w;
    case 5: return v != w;
    default: return false;
    }
}

bool S::ConditionHolds(const TQelgScriptData& f, const TQelEventScriptLine& l)
{
    const int32_t a = l.Param(1), b = l.Param(2);
    switch (l.Param(0)) {
    case 0: return (QelgSystem && QelgSystem->GetSwitch(a)) == (b == 0);
    case 1: return VariableCompareHolds(l);
    case 2: return b == 0 ? PartyTimer(0) >= a : PartyTimer(0) <= a;
    case 3: {
        const int32_t gold = QelgPartyInfo ? QelgPartyInfo->Gold : 0;
        return b == 0 ? gold >= a : gold <= a;
    }
    case 4: return (QelgPartyInfo && QelgPartyInfo->HasItem(a)) == (b == 0);
    case 5: {
        TQelgPlayerItem& hero = RequireHero(a);
        const int32_t c = l.Param(3);
        switch (b) {
        case 0: return QelgPartyInfo && QelgPartyInfo->HasMember(a);
        case 1: return hero.GetName() == l.Text;
        case 2: return hero.GetLevel() >= c;
        case 3: return hero.Hp >= c;
        case 4: return hero.HasSkill(c);
        case 5: return hero.IsEquipped(c);
        case 6: return hero.GetCondition(c) > 0;
        default: return false;
        }
    }
    case 6: {
        const TQelgCharacter* c = GetCharacter(a, f);
        return b >= 0 && b <= 3 && c->Facing == b;
    }
    case 7: return QelgParty && QelgParty->VehicleKind == a + 1;
    case 8: return f.ByKey;
    case 9: return SonovarHasMusicLooped();
    case 10: return b == 0 ? PartyTimer(1) >= a : PartyTimer(1) <= a;
    default: return false;
    }
}

void S::ConditionalBranch(TQelgScriptData& f, const TQelEventScriptLine& l) { BranchOn(f, l, ConditionHolds(f, l)); }

void S::BranchOn(TQelgScriptData& f, const TQelEventScriptLine& l, bool holds)
{
    f.EnsureBranchBytes(l.Indent + 1);
    uint8_t& result = f.Branch(l.Indent);
    result = holds ? 0 : 1;
    if (result != 0) SkipToSameIndent(f, l);
    else result = 255;
}

void S::EnterCase(TQelgScriptData& f, const TQelEventScriptLine& l, int value)
{
    f.EnsureBranchBytes(l.Indent + 1);
    uint8_t& result = f.Branch(l.Indent);
    if (result == value) result = 255;
    else SkipToSameIndent(f, l);
}

void S::ElseCase(TQelgScriptData& f, const TQelEventScriptLine& l) { EnterCase(f, l, 1); }
void S::VictoryCase(TQelgScriptData& f, const TQelEventScriptLine& l) { EnterCase(f, l, 0); }
void S::EscapeCase(TQelgScriptData& f, const TQelEventScriptLine& l) { EnterCase(f, l, 1); }
void S::DefeatCase(TQelgScriptData& f, const TQelEventScriptLine& l) { EnterCase(f, l, 2); }
void S::ShopTradedCase(TQelgScriptData& f, const TQelEventScriptLine& l) { EnterCase(f, l, 0); }
void S::ShopCancelCase(TQelgScriptData& f, const TQelEventScriptLine& l) { EnterCase(f, l, 1); }
void S::InnStayCase(TQelgScriptData& f, const TQelEventScriptLine& l) { EnterCase(f, l, 0); }
void S::InnCancelCase(TQelgScriptData& f, const TQelEventScriptLine& l) { EnterCase(f, l, 1); }

// ============================================================ labels, loops

void S::Label(TQelgScriptData&, const TQelEventScriptLine&) {}
void S::LoopHead(TQelgScriptData&, const TQelEventScriptLine&) {}

void S::JumpToLabel(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    const int32_t label = l.Param(0);
    for (int i = 0; const TQelEventScriptLine* c = f.LineAt(i); ++i)
        if (c->Code == cLabel && c->Param(0) == label) {
            f.LineIndex = i + 1;
            return;
        }
}

void S::LoopEnd(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    for (int i = std::min(f.LineIndex - 1, f.Script.Count() - 1); i >= 0; --i) {
        const TQelEventScriptLine* c = f.LineAt(i);
        if (c->Code == cLoopHead && c->Indent == l.Indent) {
            f.LineIndex = i + 1;
            return;
        }
    }
}

void S::BreakLoop(TQelgScriptData& f, const TQelEventScriptLine&)
{
    while (const TQelEventScriptLine* c = f.LineAt(f.LineIndex)) {
        if (c->Code == cEnd) return;
        ++f.LineIndex;
        if (c->Code == cLoopEnd) return;
    }
}

void S::Comment(TQelgScriptData& f, const TQelEventScriptLine&)
{
    while (const TQelEventScriptLine* c = f.LineAt(f.LineIndex)) {
        if (c->Code != cCommentLine) return;
        ++f.LineIndex;
    }
}

// ============================================================ ending and calling

void S::EndEventProcessing(TQelgScriptData&, const TQelEventScriptLine&) { EndFrame(); }

void S::CallEvent(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    CheckStackLimit();
    if (l.Param(0) == 0) {
        PushCommonEvent(l.Param(1));
        return;
    }
    const bool direct = l.Param(0) == 1;
    const int eventId = direct ? OwnOr(l.Param(1), f) : Var(l.Param(1));
    const int pageId = direct ? l.Param(2) : Var(l.Param(2));
    if (!QelMap) throw Exception(kMissingEvent);
    const TQelEventPageItem* page = QelMap->MapEvents.EventById(eventId)->Pages.PageById(pageId);
    PushScript(page->Script, eventId, false);
}

void S::EraseEvent(TQelgScriptData& f, const TQelEventScriptLine&)
{
    if (f.EventId != 0) RequireEvent(f.EventId).Active = false;
}

void S::CallCommonEvent(TQelgScriptData&, const TQelEventScriptLine& l) { PushCommonEvent(l.Param(0)); }

void S::GameOver(TQelgScriptData&, const TQelEventScriptLine&)
{
    if (!QelgSystem) return;
    QelgSystem->PlayMusic(QelgSystem->GetGameOverMusic(), false);
    TQelScene* scene = QelgSystem->SceneId == 2 ? static_cast<TQelScene*>(BattleScene) : FieldScene;
    if (scene && NimbraDrawInstance) scene->FadeOut(3);
    QelgSystem->SceneId = 7;
}

void S::ReturnToTitle(TQelgScriptData&, const TQelEventScriptLine&)
{
    SonovarStopMusic();
    SonovarStopSounds();
    if (NimbraDrawInstance) NimbraDrawInstance->Reset();
    throw ENimbraDrawReset();
}

// ============================================================ battle commands

void S::ForceFlee(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    if (SceneId() == 2) NotAvailable(f, l);
}

void S::EndBattle(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    if (SceneId() == 2) NotAvailable(f, l);
}

// ============================================================ main pass

namespace {

// The party walker is boarding or leaving a vehicle, or the airship rises
// or lands.
bool VehicleBusy()
{
    if (QelgParty && (QelgParty->Boarding || QelgParty->Leaving)) return true;
    return QelgAirship && (QelgAirship->Ascent > 0 || QelgAirship->Descent > 0);
}

}  // namespace

void TQelgScripter::Reset()
{
    TQelgBaseScripter::Reset();
    FramesMapId = -1;
}

void TQelgScripter::LoadFromStream(TReadStream& s)
{
    TQelgBaseScripter::LoadFromStream(s);
    FramesMapId = -1;
}

void TQelgScripter::Update()
{
    if (BattleScene && !BattleScene->MayAct) return;
    GuardedPass([this] { MainPass(); });
}

void TQelgScripter::MainPass()
{
    const int32_t mapId = QelgParty ? QelgParty->MapId : 0;
    if (FramesMapId >= 0 && mapId != FramesMapId) DetachFromMap();
    FramesMapId = mapId;
    TQelMessageWindow* w = Window();
    for (int budget = CommandBudget;;) {
        // 1. Waits count down one per frame.
        if (WaitCount > 0) {
            --WaitCount;
            return;
        }
        // 2. Test play: F10 ends one frame per frame.
        if (TestPlayMode && platform::keyDown(VK_F10)) {
            if (IsRunning()) {
                if (w) w->StartClosing();
                if (QelgParty) QelgParty->EndForcedRoute();
                EndFrame();
            }
            return;
        }
        // 3. Pooled messages between two commands.
        if (w && MessagePoolInstance && MessagePoolInstance->Count() > 0) {
            if (w->IsVisible() && w->CloseStep != 1) return;
            if (QelgSystem) QelgSystem->MessageFromEvent = false;
            w->Open();
            while (MessagePoolInstance->Count() > 0 && w->LineCount() < 4) {
                const std::string line = MessagePoolInstance->TakeFirst();
                if (line.empty()) {
                    if (w->LineCount() > 0) break;
                    continue;
                }
                w->AddLine(line);
            }
            if (w->LineCount() > 0) MessageWait = true;
            else w->StartClosing();
            return;
        }
        // 4. Scripts that start by themselves or on request.
        if (!IsRunning()) {
            StartScripts();
            if (!IsRunning()) return;
        }
        // 5. The message window and the vehicles hold the pass.
        if (w && w->IsVisible() && w->CloseStep == 0) return;
        if (VehicleBusy()) return;
        // 6..9.
        if (KeyTimed) ++ElapsedFrames;
        if (!ExecuteCommand()) return;
        if (SceneId() != 0) return;
        if (--budget == 0) return;
    }
}

void TQelgScripter::StartScripts()
{
    if (QelgCommonEvent)
        for (TQelgCommonEventItem& e : *QelgCommonEvent)
            if (e.IsAutoStartReady()) {
                if (TQelCommonEventItem* record = e.Record()) {
                    PushScript(record->Script, 0, false);
                    ClearFace();
                }
                break;
            }
    if (!QelgMap) return;
    for (TQelgEventItem& e : QelgMap->Events) {
        if (!e.StartRequest) continue;
        e.StartRequest = false;
        if (!e.Active) continue;
        if (e.Page) PushScript(e.Page->Script, e.Id, e.StartedByKey);
        ClearFace();
        break;
    }
}

// ============================================================ parallel pass

void TQelgRegularScripter::EndFrame()
{
    if (Frames.Count() < 2) {
        if (Frames.Count() == 1) TopFrame().LineIndex = 0;
        return;
    }
    TQelgBaseScripter::EndFrame();
}

void TQelgRegularScripter::Update()
{
    GuardedPass([this] { ParallelPass(); });
}

void TQelgRegularScripter::ParallelPass()
{
    for (int budget = CommandBudget;;) {
        if (!IsRunning()) return;
        if (WaitCount > 0) {
            --WaitCount;
            return;
        }
        if (MessageWait) {
            if (WindowVisible()) return;
            MessageWait = false;
        }
        if (KeyTimed) ++ElapsedFrames;
        if (!ExecuteCommand()) return;
        if (!IsRunning()) return;
        if (const TQelgEventItem* e = FindEvent(TopFrame().EventId); e && !e->Active) return;
        if (SceneId() != 0) return;
        if (Frames.Count() == 1 && TopFrame().LineIndex == 0) return;
        if (--budget == 0) return;
    }
}

// ============================================================ battle interpreter

void TQelgBattleScripter::Reset()
{
    TQelgBaseScripter::Reset();
    PageRun.fill(false);
}

void TQelgBattleScripter::EndFrame()
{
    TQelgBaseScripter::EndFrame();
    if (MultiInputInstance) MultiInputInstance->Flush();
}
